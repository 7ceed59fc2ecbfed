#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace olma {

// The rest of the file as lines with LF or CRLF ends; the line end is not part of a line.
std::vector<std::string> ReadLines(FileReader& reader);

}  // namespace olma
