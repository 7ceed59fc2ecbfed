/*
 * Adds and removes inbound UDP allow rules for the running program in the Windows firewall. Each
 * public call starts COM for its own length with ComScope and opens the policy's rule collection
 * with OpenRules. It then clears every rule of the given name with RemoveAll. Adding goes on to
 * create a new rule, fill it with FillRule and add it. A failure returns false with a reason built
 * by HresultText from the failing call and its HRESULT.
 */
#include "platform/win32/win32_firewall.h"

#include "platform/win32/win32_api.h"
// The firewall's COM interfaces need the basic types first.
#include <netfw.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "platform/win32/win32_com.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// More rules of one name than this are not the leftovers of killed runs.
constexpr int kMostRulesOfOneName = 64;

// For example, "Add" with 0x80004005 gives "Add failed (0x80004005)". The 64-byte buffer cuts a
// longer text short, and snprintf still ends it with a terminator.
std::string HresultText(const char* what, HRESULT result) {
  char text[64];
  std::snprintf(text, sizeof text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(result));
  return text;
}

// COM on this thread for the length of one call; a thread that has it already keeps it.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // RPC_E_CHANGED_MODE means the thread already runs COM in another concurrency model. Calls still
  // work, but that start was not this object's, so the destructor undoes only a successful start
  // (S_FALSE included).
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

class Bstr {
 public:
  // Each object frees its string once; copying is deleted so that no two objects free the same
  // BSTR.
  explicit Bstr(const std::wstring& text) : text_(SysAllocString(text.c_str())) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// On success, rules holds the policy's rule collection. A get_Rules that succeeds but hands back
// null also counts as a failure.
bool OpenRules(ComRef<INetFwRules>& rules, std::string& reason) {
  ComRef<INetFwPolicy2> policy;
  HRESULT result =
      CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER,
                       __uuidof(INetFwPolicy2), reinterpret_cast<void**>(policy.Out()));
  if (FAILED(result)) {
    reason = HresultText("NetFwPolicy2", result);
    return false;
  }
  result = policy->get_Rules(rules.Out());
  if (FAILED(result) || !rules) {
    reason = HresultText("INetFwPolicy2::get_Rules", result);
    return false;
  }
  return true;
}

// Removes every rule of the name; false with the reason when one stays.
bool RemoveAll(INetFwRules& rules, const Bstr& name, std::string& reason) {
  // Each pass removes the name once, until Item no longer finds it. An Item failure is taken to
  // mean that none is left.
  for (int i = 0; i < kMostRulesOfOneName; ++i) {
    ComRef<INetFwRule> found;
    if (FAILED(rules.Item(name.get(), found.Out())) || !found) return true;
    const HRESULT result = rules.Remove(name.get());
    if (FAILED(result)) {
      reason = HresultText("INetFwRules::Remove", result);
      return false;
    }
  }
  // Reached only after 64 removals with the name still found.
  reason = "more than " + std::to_string(kMostRulesOfOneName) + " rules of that name";
  return false;
}

// The running executable's path, used as the rule's application. GetModuleFileNameW returns the
// full buffer size when it cuts the path short, so the buffer doubles (260, 520, ...) until the
// length fits below it. A zero return gives an empty string.
std::wstring OwnProgram() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

// The rule's fields, in order; the first that fails names the reason.
bool FillRule(INetFwRule& rule, const Bstr& name, std::uint16_t local_port, std::string& reason) {
  const Bstr program(OwnProgram());
  const Bstr port(std::to_wstring(local_port));
  const Bstr subnet(L"LocalSubnet");
  const Bstr description(L"Answers of the IPC hosts to the setup launcher's search");
  // Every put call runs while the array is built, in the listed order, before any result is
  // checked. The loop then reports only the first failure.
  const struct {
    const char* what;
    HRESULT result;
  } steps[] = {
      {"put_Name", rule.put_Name(name.get())},
      {"put_Description", rule.put_Description(description.get())},
      {"put_ApplicationName", rule.put_ApplicationName(program.get())},
      {"put_Protocol", rule.put_Protocol(NET_FW_IP_PROTOCOL_UDP)},
      {"put_LocalPorts", rule.put_LocalPorts(port.get())},
      {"put_RemoteAddresses", rule.put_RemoteAddresses(subnet.get())},
      {"put_Direction", rule.put_Direction(NET_FW_RULE_DIR_IN)},
      {"put_Profiles", rule.put_Profiles(NET_FW_PROFILE2_ALL)},
      {"put_Action", rule.put_Action(NET_FW_ACTION_ALLOW)},
      {"put_Enabled", rule.put_Enabled(VARIANT_TRUE)},
  };
  for (const auto& step : steps) {
    if (FAILED(step.result)) {
      reason = HresultText(step.what, step.result);
      return false;
    }
  }
  return true;
}

}  // namespace

bool Win32Firewall::MayChangeRules() {
  HANDLE token = nullptr;
  // Not elevated when the token cannot be opened.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
      elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

bool Win32Firewall::AddInboundUdpRule(const std::string& name, std::uint16_t local_port,
                                      std::string& reason) {
  // Declared before rules and rule, com is destroyed after them, so their COM references are
  // released before CoUninitialize.
  const ComScope com;
  if (!com.usable()) {
    reason = "COM cannot be started";
    return false;
  }
  ComRef<INetFwRules> rules;
  if (!OpenRules(rules, reason)) return false;
  const Bstr rule_name(Wide(name));
  // A rule left by a run that was killed gives way to the new one.
  if (!RemoveAll(*rules.get(), rule_name, reason)) return false;
  ComRef<INetFwRule> rule;
  const HRESULT made = CoCreateInstance(__uuidof(NetFwRule), nullptr, CLSCTX_INPROC_SERVER,
                                        __uuidof(INetFwRule), reinterpret_cast<void**>(rule.Out()));
  if (FAILED(made)) {
    reason = HresultText("NetFwRule", made);
    return false;
  }
  if (!FillRule(*rule.get(), rule_name, local_port, reason)) return false;
  // If Add fails, no rule of this name is left, since RemoveAll cleared them first.
  const HRESULT added = rules->Add(rule.get());
  if (FAILED(added)) {
    reason = HresultText("INetFwRules::Add", added);
    return false;
  }
  return true;
}

bool Win32Firewall::RemoveRule(const std::string& name, std::string& reason) {
  const ComScope com;
  if (!com.usable()) {
    reason = "COM cannot be started";
    return false;
  }
  ComRef<INetFwRules> rules;
  if (!OpenRules(rules, reason)) return false;
  // Succeeds also when no rule of that name exists.
  return RemoveAll(*rules.get(), Bstr(Wide(name)), reason);
}

}  // namespace olma
