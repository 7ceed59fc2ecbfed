#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_api.h"

#include <algorithm>
#include <string>

#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// An open key, closed with its owner.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* Out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool Open(std::string_view path, REGSAM access, Key& key) {
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, access, key.Out()) ==
         ERROR_SUCCESS;
}

// The subkey names of an open key; empty when it cannot be listed.
std::vector<std::string> SubkeysOf(HKEY key) {
  std::vector<std::string> names;
  // A key name is at most 255 characters.
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    const LONG result =
        RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) break;
    names.push_back(Utf8(std::wstring_view(name, length)));
  }
  return names;
}

// RegDeleteKeyEx removes only a key without subkeys: the deepest go first.
bool DeleteTree(const std::string& path, REGSAM view) {
  {
    Key key;
    if (!Open(path, KEY_READ | view, key)) return false;
    for (const std::string& subkey : SubkeysOf(key.get())) DeleteTree(path + "\\" + subkey, view);
  }
  return RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), view, 0) == ERROR_SUCCESS;
}

// 64-bit Windows keeps a 32-bit and a 64-bit view; 32-bit Windows has one, which the view
// flags name both, so a second view there would only list every key again.
bool HasTwoViews() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace

Win32Registry::Win32Registry() : view_(KEY_WOW64_32KEY) {
  if (HasTwoViews()) other_view_.reset(new Win32Registry(KEY_WOW64_64KEY));
}

Win32Registry::Win32Registry(unsigned long view) : view_(view) {}

Win32Registry::~Win32Registry() = default;

std::optional<std::string> Win32Registry::ReadText(std::string_view key, std::string_view name) {
  Key open;
  if (!Open(key, KEY_QUERY_VALUE | view_, open)) return std::nullopt;
  const std::wstring value_name = Wide(name);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(open.get(), value_name.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type == REG_DWORD) {
    DWORD number = 0;
    size = sizeof number;
    if (RegQueryValueExW(open.get(), value_name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
      return std::nullopt;
    }
    return std::to_string(number);
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // The value may grow between the two calls: read again with the new size.
  std::wstring text;
  LONG result = ERROR_MORE_DATA;
  while (result == ERROR_MORE_DATA) {
    text.assign(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    result = RegQueryValueExW(open.get(), value_name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(text.data()), &size);
  }
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // A stored text need not end in NUL, and may hold one early: it ends at the first.
  text.resize(std::min<std::size_t>(size / sizeof(wchar_t), text.size()));
  text.resize(std::min(text.find(L'\0'), text.size()));
  return Utf8(text);
}

bool Win32Registry::WriteValue(std::string_view key, std::string_view name, unsigned long type,
                               const void* data, unsigned long size) {
  Key open;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | view_, nullptr, open.Out(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(open.get(), Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                        size) == ERROR_SUCCESS;
}

bool Win32Registry::WriteText(std::string_view key, std::string_view name, std::string_view value) {
  // Stored with its terminating NUL; a NUL inside would cut it short.
  const std::wstring text = Wide(value.substr(0, value.find('\0')));
  return WriteValue(key, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool Win32Registry::WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) {
  const DWORD number = value;
  return WriteValue(key, name, REG_DWORD, &number, sizeof number);
}

std::vector<std::string> Win32Registry::ListSubkeys(std::string_view key) {
  Key open;
  if (!Open(key, KEY_ENUMERATE_SUB_KEYS | view_, open)) return {};
  return SubkeysOf(open.get());
}

bool Win32Registry::DeleteKey(std::string_view key) {
  if (key.empty()) return false;
  return DeleteTree(std::string(key), view_);
}

}  // namespace olma
