#pragma once

#include <string_view>

namespace olma {

// The judgement of the operating system by its caption and architecture text.
struct OsVerdict {
  bool windows = false;  // a Microsoft Windows caption: the code is recorded
  int code = 0;          // 0, 5, 6, 7, 8 or 10
  bool acceptable = false;
};

// The tests run in a fixed order and a later one overrides an earlier one; all are
// substring tests that respect letter case.
OsVerdict JudgeOperatingSystem(std::string_view caption, std::string_view architecture);

}  // namespace olma
