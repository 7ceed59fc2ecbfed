#pragma once

#include <string>

#include "platform/posix/system_answers.h"

namespace olma {

// What Linux tells about itself, as read from the running system.
struct LiveSystemFacts {
  std::string os_release;  // the text of /etc/os-release
  std::string cpuinfo;     // the text of /proc/cpuinfo
  std::string machine;     // the machine type, as uname gives it ("x86_64")
  std::string kernel_release;
  std::string host_name;
  std::string locale;  // the locale of messages ("de_DE.UTF-8")
};

// Reads the facts; what cannot be read stays empty.
LiveSystemFacts GatherLiveSystemFacts();

// The answers of the three classes the launcher asks for, built from the facts: the
// caption from PRETTY_NAME, the architecture as "64-Bit" or "32-Bit", the language
// identifier from the locale, one processor object per physical package.
SystemAnswers AnswersFromLiveSystem(const LiveSystemFacts& facts);

}  // namespace olma
