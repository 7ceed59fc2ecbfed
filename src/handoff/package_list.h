#pragma once

#include <string>
#include <vector>

namespace olma {

struct Launcher;

// One extra setup program of the package list.
struct PackageRecord {
  std::string program;        // file name, relative to the program folder
  std::string language_flag;  // "1": the program takes the language option

  bool operator==(const PackageRecord&) const = default;
};

// The records of the package list's lines: items separated by commas or line ends, blanks
// and tabs around each item trimmed, taken two at a time. Blank lines hold no item; an odd
// last item gives a record without a language flag.
std::vector<PackageRecord> ReadPackageRecords(std::vector<std::string> lines);

// Runs the programs of FullInst.dat in the program folder one after the other, in file
// order, while the progress form shows which one runs. Without the file nothing happens.
void RunPackageList(Launcher& launcher);

}  // namespace olma
