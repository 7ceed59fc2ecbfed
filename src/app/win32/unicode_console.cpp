#include "app/win32/unicode_console.h"

#include "platform/win32/win32_api.h"
// After the basic types.
#include <shellapi.h>

#include <iostream>
#include <streambuf>

#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// How many bytes at the end of text begin a UTF-8 sequence that is not complete yet.
std::size_t IncompleteTail(const std::string& text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// Collects the text and writes it to a standard handle at each line end and flush; the
// handle is looked up then, so that a console borrowed later is found.
class StandardHandleBuffer : public std::streambuf {
 public:
  explicit StandardHandleBuffer(DWORD which) : which_(which) {}

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    pending_ += traits_type::to_char_type(ch);
    if (ch == '\n') Flush();
    return ch;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.find('\n') != std::string::npos) Flush();
    return count;
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  void Flush() {
    const std::size_t tail = IncompleteTail(pending_);
    const std::string complete = pending_.substr(0, pending_.size() - tail);
    pending_.erase(0, complete.size());
    if (complete.empty()) return;
    const HANDLE handle = GetStdHandle(which_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
      const std::wstring wide = Wide(complete);
      WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      WriteFile(handle, complete.data(), static_cast<DWORD>(complete.size()), &written, nullptr);
    }
  }

  DWORD which_;
  std::string pending_;
};

}  // namespace

std::vector<std::string> WideCommandLine() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

void WriteStandardStreamsAsUnicode() {
  // Never freed: the streams flush them when the program ends.
  std::cout.rdbuf(new StandardHandleBuffer(STD_OUTPUT_HANDLE));
  std::cerr.rdbuf(new StandardHandleBuffer(STD_ERROR_HANDLE));
}

}  // namespace olma
