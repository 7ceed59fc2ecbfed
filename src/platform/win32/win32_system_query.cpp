/*
 * Runs management-service queries through COM: the constructor starts COM on the thread and sets
 * process security, Connect builds a locator and opens the moniker's namespace with impersonation,
 * and ExecQuery runs WQL text and wraps every returned object. WmiObject reads properties into a
 * Variant and turns them into text or a whole number, throwing SystemQueryError for values of
 * other shapes, while missing properties read as empty or 0. Failed COM calls throw through Throw,
 * which names the step and the HRESULT.
 */
#include "platform/win32/win32_system_query.h"

#include "platform/win32/win32_api.h"
// The management service's interfaces need the basic types first.
#include <wbemidl.h>

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/win32/win32_text.h"

namespace olma {
namespace {

constexpr char kDefaultNamespace[] = "root\\cimv2";

[[noreturn]] void Throw(const std::string& what, HRESULT result) {
  char code[16];
  // The HRESULT is shown as eight hex digits; 16 bytes hold "0x", the eight digits and the NUL.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  throw SystemQueryError("WMI: " + what + " failed (" + code + ")");
}

// A BSTR for one call, freed with it.
class Bstr {
 public:
  // SysAllocString copies the wide text, so the temporary from Wide can go once the constructor
  // ends.
  explicit Bstr(std::string_view text) : text_(SysAllocString(Wide(text).c_str())) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// A property's value, cleared with it.
class Variant {
 public:
  // VariantInit gives an empty value, so clearing it is harmless when Get never filled it.
  Variant() { VariantInit(&value_); }
  // VariantClear frees what the value owns, such as a BSTR.
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &value_; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};

// Only spaces are trimmed: " 42 " becomes "42", and a text of spaces alone becomes empty.
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class WmiObject : public SystemObject {
 public:
  explicit WmiObject(ComRef<IWbemClassObject> object) : object_(std::move(object)) {}

  std::string Text(std::string_view property) const override {
    Variant value;
    if (!Read(property, value)) return {};
    const VARIANT& v = value.value();
    // Empty and null read as empty text, booleans as True or False, numbers in decimal; anything
    // else, such as an array, throws.
    switch (v.vt) {
      case VT_EMPTY:
      case VT_NULL:
        return {};
      case VT_BSTR:
        return v.bstrVal ? Utf8(v.bstrVal) : std::string();
      case VT_BOOL:
        return v.boolVal != VARIANT_FALSE ? "True" : "False";
      default:
        break;
    }
    if (const auto number = WholeNumber(v)) return std::to_string(*number);
    throw SystemQueryError("property " + std::string(property) + " is no single value");
  }

  std::int64_t Number(std::string_view property) const override {
    Variant value;
    // A missing property and an empty or null value both read as 0.
    if (!Read(property, value)) return 0;
    const VARIANT& v = value.value();
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return 0;
    if (const auto number = WholeNumber(v)) return *number;
    if (v.vt == VT_BSTR && v.bstrVal) {
      // 64-bit numbers come as text.
      const std::string digits = Trimmed(Utf8(v.bstrVal));
      std::int64_t number = 0;
      const auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), number);
      // The whole text must be digits with an optional leading minus: "12a" stops early and
      // throws, and an empty text throws too.
      if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
        return number;
      }
    }
    throw SystemQueryError("property " + std::string(property) + " is no whole number");
  }

 private:
  // False when the class has no such property.
  bool Read(std::string_view property, Variant& value) const {
    const HRESULT result = object_->Get(Wide(property).c_str(), 0, value.get(), nullptr, nullptr);
    // Only a missing property reads as absent; every other failure throws with the property's
    // name.
    if (result == static_cast<HRESULT>(WBEM_E_NOT_FOUND)) return false;
    if (FAILED(result)) Throw("reading " + std::string(property), result);
    return true;
  }

  static std::optional<std::int64_t> WholeNumber(const VARIANT& v) {
    switch (v.vt) {
      case VT_I1:
        return v.cVal;
      case VT_UI1:
        return v.bVal;
      case VT_I2:
        return v.iVal;
      case VT_UI2:
        return v.uiVal;
      case VT_I4:
        return v.lVal;
      case VT_UI4:
        return v.ulVal;
      case VT_INT:
        return v.intVal;
      case VT_UINT:
        return v.uintVal;
      case VT_I8:
        return v.llVal;
      case VT_UI8:
        return static_cast<std::int64_t>(v.ullVal);
      default:
        return std::nullopt;
    }
  }

  ComRef<IWbemClassObject> object_;
};

// The namespace that a moniker ("winmgmts:{...}!\\.\root\cimv2") names: the part after
// "!", or root\cimv2 when it names none.
std::string MonikerNamespace(std::string_view moniker) {
  const auto bang = moniker.find('!');
  // A moniker without "!" or ending in it names the default namespace: "winmgmts:" and
  // "winmgmts:!" both give root\cimv2.
  if (bang == std::string_view::npos || bang + 1 == moniker.size()) return kDefaultNamespace;
  return std::string(moniker.substr(bang + 1));
}

}  // namespace

Win32SystemQuery::Win32SystemQuery() {
  const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, when the thread already had COM, still counts as started and still needs its
  // CoUninitialize; a failed start, such as under another threading model, is not undone.
  com_started_ = SUCCEEDED(started);
  // Once per process; a second query object finds it done (RPC_E_TOO_LATE).
  CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                       RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
}

Win32SystemQuery::~Win32SystemQuery() {
  // The connection is released while COM still runs on the thread, before CoUninitialize.
  services_.Reset();
  if (com_started_) CoUninitialize();
}

void Win32SystemQuery::Connect(std::string_view moniker) {
  // Dropped first, so a Connect that throws leaves no connection and ExecQuery then refuses.
  services_.Reset();
  ComRef<IWbemLocator> locator;
  HRESULT result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWbemLocator, reinterpret_cast<void**>(locator.Out()));
  if (FAILED(result)) Throw("creating the locator", result);
  const Bstr name(MonikerNamespace(moniker));
  ComRef<IWbemServices> services;
  result = locator->ConnectServer(name.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                  services.Out());
  // The namespace is worked out again only for the message.
  if (FAILED(result)) Throw("connecting to " + MonikerNamespace(moniker), result);
  // The moniker asks for impersonation: the service acts with the launcher's rights.
  result =
      CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                        RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  if (FAILED(result)) Throw("setting impersonation", result);
  // Kept only once the proxy has its impersonation.
  services_ = std::move(services);
}

std::vector<std::unique_ptr<SystemObject>> Win32SystemQuery::ExecQuery(std::string_view query) {
  if (!services_) throw SystemQueryError("no connection to the management service");
  const Bstr language("WQL");
  const Bstr text(query);
  ComRef<IEnumWbemClassObject> answers;
  // Forward-only and return-immediately: objects come as the service finds them and cannot be read
  // twice.
  HRESULT result = services_->ExecQuery(language.get(), text.get(),
                                        WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                        nullptr, answers.Out());
  if (FAILED(result)) Throw("query \"" + std::string(query) + "\"", result);

  std::vector<std::unique_ptr<SystemObject>> objects;
  while (true) {
    ComRef<IWbemClassObject> object;
    ULONG returned = 0;
    // One object per Next, waiting as long as it takes; the end comes as success with none
    // returned, while a failure part-way throws and drops the objects already collected.
    result = answers->Next(WBEM_INFINITE, 1, object.Out(), &returned);
    if (FAILED(result)) Throw("query \"" + std::string(query) + "\"", result);
    if (returned == 0) break;
    objects.push_back(std::make_unique<WmiObject>(std::move(object)));
  }
  return objects;
}

}  // namespace olma
