#include "app/win32/console_end.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "discovery/answer_rule.h"
#include "platform/firewall.h"

namespace olma {
namespace {

// The console calls its handlers without a context of ours.
std::atomic<Firewall*> g_firewall{nullptr};

BOOL WINAPI OnConsoleEnd(DWORD) {
  // Runs on a thread of the console's own; the launcher's thread may be anywhere. Removing
  // a rule that was never added does no harm.
  if (Firewall* firewall = g_firewall.load()) {
    std::string reason;
    if (firewall->MayChangeRules()) firewall->RemoveRule(kAnswerRuleName, reason);
  }
  // The default handling ends the program.
  return FALSE;
}

}  // namespace

RuleRemovalOnConsoleEnd::RuleRemovalOnConsoleEnd(Firewall& firewall) {
  g_firewall.store(&firewall);
  SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
}

RuleRemovalOnConsoleEnd::~RuleRemovalOnConsoleEnd() {
  SetConsoleCtrlHandler(OnConsoleEnd, FALSE);
  g_firewall.store(nullptr);
}

}  // namespace olma
