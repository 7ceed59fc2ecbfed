/*
 * Adds and removes one inbound UDP firewall rule for the discovery answer port; answer_rule_added
 * in the search state records that this run added it, so it is added once and removed only then.
 */
#include "discovery/answer_rule.h"

#include <string>

#include "core/launcher.h"
#include "core/text.h"
#include "discovery/broadcast_query.h"

namespace olma {

void OpenAnswerPort(Launcher& launcher) {
  Firewall* firewall = launcher.platform.firewall;
  if (firewall == nullptr || launcher.search.answer_rule_added) return;
  Trace& trace = launcher.trace;
  // Without permission only a trace line is written and the flag stays false, so a later search
  // tries again.
  if (!firewall->MayChangeRules()) {
    trace.Line("Firewall rule not added (not elevated): " + std::string(kAnswerRuleName));
    return;
  }
  std::string reason;
  if (!firewall->AddInboundUdpRule(kAnswerRuleName, kDiscoveryAnswerPort, reason)) {
    trace.Line("Firewall rule not added: " + std::string(kAnswerRuleName) + ": " + reason);
    return;
  }
  launcher.search.answer_rule_added = true;
  trace.Line("Firewall rule added: " + std::string(kAnswerRuleName) + ", UDP port" +
             NumberText(kDiscoveryAnswerPort) + " in from the local subnet");
}

void CloseAnswerPort(Launcher& launcher) {
  Firewall* firewall = launcher.platform.firewall;
  if (firewall == nullptr || !launcher.search.answer_rule_added) return;
  // Cleared before the removal, so a failed removal is traced once and never tried again.
  launcher.search.answer_rule_added = false;
  std::string reason;
  if (firewall->RemoveRule(kAnswerRuleName, reason)) {
    launcher.trace.Line("Firewall rule removed: " + std::string(kAnswerRuleName));
  } else {
    launcher.trace.Line("Firewall rule not removed: " + std::string(kAnswerRuleName) + ": " +
                        reason);
  }
}

}  // namespace olma
