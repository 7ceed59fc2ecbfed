/*
 * Checks two text helpers. NumberText puts a blank before non-negative numbers. NormaliseFolder
 * cuts a path at its first NUL, trims blanks and ends it in exactly one of the given separator.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

TEST(NumberText, BlankBeforeNonNegativeMinusBeforeNegative) {
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(1909), " 1909");
  EXPECT_EQ(NumberText(-1), "-1");
}

TEST(NormaliseFolder, CutsTrimsAndEndsInSeparator) {
  struct Case {
    std::string_view in;
    std::string out;
  } cases[] = {
      {"", "\\"},
      {"C:\\OLMA", "C:\\OLMA\\"},
      {"C:\\OLMA\\", "C:\\OLMA\\"},
      {"  D:\\  ", "D:\\"},
      {std::string_view("E:\\x\0garbage", 12), "E:\\x\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseFolder(c.in, '\\'), c.out) << c.in;
}

}  // namespace
}  // namespace olma
