#pragma once

#include <string>

#include "platform/processes.h"

namespace olma {

// Writes the batch line that opens a document under the command interpreter's rules: the
// path in double quotes, so that "&", "^", "(" and blanks in it stay part of it, and every
// "%" doubled, since the interpreter expands variables even inside quotes. The file is in
// the OEM code page, the one the interpreter reads batch files in; kNotCarried when that
// code page lacks a character of the path.
DocumentBatch WriteOemDocumentBatch(const std::string& batch_path, const std::string& document);

}  // namespace olma
