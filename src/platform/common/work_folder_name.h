#pragma once

#include <cstddef>
#include <string_view>

namespace olma {

// Work folders are named olma-setup.PID-RANDOM, so a later start can tell them (and their
// process) apart from every other folder in the temporary folder.
inline constexpr std::string_view kWorkFolderPrefix = "olma-setup.";

// Whether a folder name is one that MakeWorkFolder gives: the prefix, a process number, a
// dash and a random part of random_size characters, each one of alphabet.
bool IsWorkFolderName(std::string_view name, std::size_t random_size, std::string_view alphabet);

}  // namespace olma
