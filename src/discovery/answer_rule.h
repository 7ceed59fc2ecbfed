#pragma once

namespace olma {

struct Launcher;

// The firewall rule that lets the hosts' answers in: they come to the answer port, not to
// the port the broadcast left from, so the firewall takes them for unasked traffic.
inline constexpr char kAnswerRuleName[] = "OLMA Setup - IPC host answers";

// Before a search that broadcasts: adds the rule once per run, while the launcher may
// change the firewall. A failure is traced and never stops the search.
void OpenAnswerPort(Launcher& launcher);

// When the launcher ends: removes the rule this run added; nothing otherwise.
void CloseAnswerPort(Launcher& launcher);

// Closes the answer port when it goes, however the scope that holds it is left.
class AnswerPortCloser {
 public:
  explicit AnswerPortCloser(Launcher& launcher) : launcher_(launcher) {}
  ~AnswerPortCloser() { CloseAnswerPort(launcher_); }
  AnswerPortCloser(const AnswerPortCloser&) = delete;
  AnswerPortCloser& operator=(const AnswerPortCloser&) = delete;

 private:
  Launcher& launcher_;
};

}  // namespace olma
