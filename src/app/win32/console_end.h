#pragma once

namespace olma {

class Firewall;

// A console that ends the program (Ctrl+C, its window closed, log-off, shut-down) gives the
// run no way out of its own: the firewall rule for the host answers is removed from the
// console's call instead, before the program ends. Until the returned object goes.
class RuleRemovalOnConsoleEnd {
 public:
  explicit RuleRemovalOnConsoleEnd(Firewall& firewall);
  ~RuleRemovalOnConsoleEnd();
  RuleRemovalOnConsoleEnd(const RuleRemovalOnConsoleEnd&) = delete;
  RuleRemovalOnConsoleEnd& operator=(const RuleRemovalOnConsoleEnd&) = delete;
};

}  // namespace olma
