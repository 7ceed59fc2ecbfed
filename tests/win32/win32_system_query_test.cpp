/*
 * Checks, against the live Windows management service, that a connection through kMoniker returns
 * one operating system whose caption contains "Windows" and whose language number is above zero,
 * plus at least one processor. It then checks that querying before Connect, connecting to a
 * missing namespace and sending incomplete query text each throw SystemQueryError.
 */
#include "platform/win32/win32_system_query.h"

#include <gtest/gtest.h>

#include <string>

namespace olma::testing {
namespace {

// The local machine's root\cimv2 namespace, with impersonation. The failure test swaps only the
// last path part to get a namespace that does not exist.
constexpr char kMoniker[] = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";

TEST(Win32SystemQuery, TheOperatingSystemNamesItselfAndItsLanguage) {
  Win32SystemQuery query;
  ASSERT_NO_THROW(query.Connect(kMoniker));
  const auto systems = query.ExecQuery("Select * from Win32_OperatingSystem");
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_NE(systems[0]->Text("Caption").find("Windows"), std::string::npos)
      << systems[0]->Text("Caption");
  EXPECT_GT(systems[0]->Number("OSLanguage"), 0);
  const auto processors = query.ExecQuery("Select * from Win32_Processor");
  EXPECT_FALSE(processors.empty());
}

TEST(Win32SystemQuery, FailuresAreReportedAsErrorsOfTheService) {
  Win32SystemQuery unconnected;
  EXPECT_THROW(unconnected.ExecQuery("Select * from Win32_OperatingSystem"), SystemQueryError);

  Win32SystemQuery query;
  EXPECT_THROW(query.Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\nothing"),
               SystemQueryError);
  // Not wrapped in an assertion, so a throw here fails the test; it also shows that an object
  // whose first Connect threw can still connect.
  query.Connect(kMoniker);
  EXPECT_THROW(query.ExecQuery("Select * from"), SystemQueryError);
  const auto systems = query.ExecQuery("Select * from Win32_OperatingSystem");
  ASSERT_FALSE(systems.empty());
  // A property the class does not have reads as empty, as the launcher expects of it.
  EXPECT_EQ(systems[0]->Text("NoSuchProperty"), "");
  // A missing property read as a number gives zero, in the same way that reading it as text gives
  // an empty string.
  EXPECT_EQ(systems[0]->Number("NoSuchProperty"), 0);
}

}  // namespace
}  // namespace olma::testing
