#include "platform/win32/win32_document_batch.h"

#include "platform/win32/win32_api.h"

#include <optional>

#include "platform/win32/win32_files.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// The text in the code page; nullopt when a character has no exact counterpart there (a
// best-fit stand-in such as "u" for "ü" would name another path).
std::optional<std::string> InCodePage(const std::wstring& text, UINT code_page) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  // The UTF-8 code page takes every character and refuses the flags below.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  const int size = WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, nullptr,
                                       utf8 ? nullptr : &used_default);
  if (size <= 0 || used_default) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size, nullptr, nullptr);
  // Read back, the bytes must give the same text.
  const int back_size = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring back(static_cast<std::size_t>(back_size > 0 ? back_size : 0), L'\0');
  if (back_size > 0) MultiByteToWideChar(code_page, 0, bytes.data(), size, back.data(), back_size);
  if (back != text) return std::nullopt;
  return bytes;
}

std::string DocumentBatchLine(const std::string& document) {
  std::string line = "\"";
  for (const char c : document) {
    line += c;
    if (c == '%') line += '%';
  }
  return line + '"';
}

}  // namespace

DocumentBatch WriteOemDocumentBatch(const std::string& batch_path, const std::string& document) {
  // No quoting carries a quote or a line break through the interpreter.
  if (document.find_first_of("\"\r\n") != std::string::npos) return DocumentBatch::kNotCarried;
  const auto line = InCodePage(Wide(DocumentBatchLine(document)), GetOEMCP());
  if (!line) return DocumentBatch::kNotCarried;
  Win32Files files;
  auto writer = files.OpenWrite(batch_path);
  if (!writer) return DocumentBatch::kFailed;
  const std::string content = *line + "\r\n";
  if (!writer->Write(content.data(), content.size()) || !writer->Close()) {
    writer.reset();
    files.RemoveFile(batch_path);
    return DocumentBatch::kFailed;
  }
  return DocumentBatch::kWritten;
}

}  // namespace olma
