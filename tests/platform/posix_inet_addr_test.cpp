#include "platform/posix/posix_inet_addr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/sockets.h"

namespace olma {
namespace {

// The four bytes in network order, as the dotted text names them.
std::uint32_t Bytes(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  const std::array<unsigned char, 4> bytes = {a, b, c, d};
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data(), 4);
  return value;
}

TEST(ParseInetAddr, ReadsDottedTextAsTheClassicParserDoes) {
  struct Case {
    std::string text;
    std::uint32_t address;
  } cases[] = {
      {"192.168.1.20", Bytes(192, 168, 1, 20)},
      {"0.0.0.0", Bytes(0, 0, 0, 0)},
      {"127.0.0.1", Bytes(127, 0, 0, 1)},
      // Fewer parts: the last one fills the remaining bytes.
      {"10.1", Bytes(10, 0, 0, 1)},
      {"10.1.258", Bytes(10, 1, 1, 2)},
      {"172.16.65535", Bytes(172, 16, 255, 255)},
      {"10.16777215", Bytes(10, 255, 255, 255)},
      {"3232235777", Bytes(192, 168, 1, 1)},
      // Octal and hexadecimal parts.
      {"0300.0250.01.024", Bytes(192, 168, 1, 20)},
      {"0xC0.0xa8.0X1.0x14", Bytes(192, 168, 1, 20)},
      {"0xC0A80114", Bytes(192, 168, 1, 20)},
      {"00.0.0.00", Bytes(0, 0, 0, 0)},
      // Anything after white space is left alone.
      {"192.168.1.20 trailing words", Bytes(192, 168, 1, 20)},
      {"192.168.1.20\t", Bytes(192, 168, 1, 20)},
      // The text ends at a NUL, as a C string does.
      {std::string("1.2.3.4\0junk", 12), Bytes(1, 2, 3, 4)},
      {std::string(1, '\0') + "1.2.3.4", kInaddrNone},
      // The all-ones address cannot be told from a failure.
      {"255.255.255.255", kInaddrNone},
      {"0xffffffff", kInaddrNone},
      // Not addresses.
      {"", kInaddrNone},
      {" 192.168.1.20", kInaddrNone},
      {"256.1.1.1", kInaddrNone},
      {"1.2.3.256", kInaddrNone},
      {"1.2.65536", kInaddrNone},
      {"1.16777216", kInaddrNone},
      {"4294967296", kInaddrNone},
      {"1.2.3.4.5", kInaddrNone},
      {"1.2.3.", kInaddrNone},
      {"1..2.3", kInaddrNone},
      {".1.2.3", kInaddrNone},
      {"08.1.1.1", kInaddrNone},
      {"0x.1.1.1", kInaddrNone},
      {"1.2.3.4x", kInaddrNone},
      {"-1.2.3.4", kInaddrNone},
      {"+1.2.3.4", kInaddrNone},
      {"IPC-HOST", kInaddrNone},
      {"99999999999999999999", kInaddrNone},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInetAddr(c.text), c.address) << c.text;
}

}  // namespace
}  // namespace olma
