#pragma once

#include <string>
#include <vector>

namespace olma::testing {

// Network namespaces of a test's own, joined by veth pairs, so that broadcasts never reach
// the machine's own interfaces. Everything made is removed when the lab goes.
class NetnsLab {
 public:
  // Why namespaces cannot be made here (not root, no iproute2); empty when they can.
  static std::string Unavailable();
  // Set by CI, which runs as root: a lab that cannot be made is then a failure.
  static bool Required();

  NetnsLab();
  ~NetnsLab();
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  // A new namespace with its loopback up; returns its name.
  std::string AddNamespace(const std::string& role);
  // A veth pair between two namespaces, each end up with its address (/24). The ends are
  // made in the order of the calls, which is the order the namespace lists them.
  void Link(const std::string& ns_a, const std::string& address_a, const std::string& ns_b,
            const std::string& address_b);

  // The argument vector that runs argv inside a namespace.
  static std::vector<std::string> Inside(const std::string& ns, std::vector<std::string> argv);

  // Commands that failed while the lab was made, with their messages.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void Ip(const std::vector<std::string>& args);
  // Waits until the kernel reports the link end as running; false after ten seconds.
  static bool AwaitRunning(const std::string& ns, const std::string& end);

  std::string prefix_;
  int links_ = 0;
  std::vector<std::string> namespaces_;
  std::vector<std::string> problems_;
};

}  // namespace olma::testing
