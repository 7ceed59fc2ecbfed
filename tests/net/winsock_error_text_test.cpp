/*
 * Checks WinsockErrorText and SendErrorExplanation. WinsockErrorText gives the listed text for
 * known codes and otherwise "Error not found" followed directly by the decimal code.
 * SendErrorExplanation's smaller table leaves codes such as 10060 and 10061 without a value.
 */
#include "net/winsock_error_text.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

TEST(WinsockErrorText, ListedCodesHaveTheirTextOthersTheDefault) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {0, "No Error"},
      {10004, "Interrupted system call."},
      {10049, "Can't assign requested address."},
      {10061, "Connection refused."},
      {10093, "Winsock not initialized."},
      {10101, "Disconnect."},
      {11004, "Valid name, no data record of requested type."},
      {12345, "Error not found12345"},
      {10000, "Error not found10000"},
      {-1, "Error not found-1"},
      // Out of 16 bits: no wrap-around onto 10004.
      {10004 + 65536, "Error not found75540"},
  };
  // Streaming c.code names the failing case in the report.
  for (const auto& c : cases) EXPECT_EQ(WinsockErrorText(c.code), c.text) << c.code;
}

TEST(SendErrorExplanation, OnlyCodesOfTheSendTableHaveOne) {
  EXPECT_EQ(SendErrorExplanation(10054), "The virtual circuit was reset by the remote side.");
  EXPECT_EQ(SendErrorExplanation(10052),
            "The connection has been broken due to 'keep - alive' activity detecting a failure "
            "while the operation was in progress.");
  // 10061 has a WinsockErrorText entry but still no explanation here, since the two tables are
  // separate.
  for (int code : {0, 10060, 10061, 10048, 12345}) {
    EXPECT_FALSE(SendErrorExplanation(code).has_value()) << code;
  }
}

}  // namespace
}  // namespace olma
