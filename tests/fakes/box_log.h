#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace olma::testing {

// The captions of the message boxes that a headless toolkit printed, in order.
inline std::vector<std::string> BoxCaptions(const std::string& printed) {
  std::vector<std::string> captions;
  std::istringstream lines(printed);
  const std::string mark = "[message box] ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(mark, 0) == 0) captions.push_back(line.substr(mark.size()));
  }
  return captions;
}

// What a headless toolkit printed about its message boxes, without the trace lines.
inline std::string BoxesPrinted(const std::string& printed) {
  std::string boxes;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("trace: ", 0) != 0) boxes += line + "\n";
  }
  return boxes;
}

}  // namespace olma::testing
