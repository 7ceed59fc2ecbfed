/*
 * Builds throwaway network namespaces for tests by running the ip command through RunToEnd. A
 * lab's prefix joins a fixed tag, the process id and a clock stamp, and each namespace it adds is
 * named that prefix plus a role. The destructor deletes every namespace the lab recorded.
 * Construction first deletes tagged namespaces whose owning process no longer exists. A failing
 * command does not stop the lab: Ip and Link append its message to problems_, which callers check
 * once setup is done.
 */
#include "netns/netns_lab.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "netns/child_process.h"

namespace olma::testing {
namespace {

constexpr std::string_view kLabPrefix = "olmat-";
constexpr std::string_view kNetnsFolder = "/run/netns";

// Signal 0 sends nothing and only checks the pid. Only ESRCH means the process is gone, so EPERM
// (the process exists but is not ours) counts as alive.
bool ProcessIsGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Namespaces left by a test process that died before it could remove them.
void RemoveLeftovers() {
  std::error_code error;
  // With the error_code overload, a missing folder makes the loop run zero times instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(kNetnsFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kLabPrefix, 0) != 0) continue;
    // atol stops at the first non-digit, so "olmat-1234-5678-s" gives owner 1234. A name with no
    // digits there gives 0, which is skipped.
    const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + kLabPrefix.size()));
    if (owner > 0 && ProcessIsGone(owner)) RunToEnd({"ip", "netns", "delete", name});
  }
}

// Tells labs of one process apart.
std::string LabStamp() {
  // The modulo keeps the stamp to at most eight digits, which keeps the namespace names short.
  return std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
}

}  // namespace

std::string NetnsLab::Unavailable() {
  // The process id in the name keeps probes of test processes running side by side apart.
  const std::string probe = std::string(kLabPrefix) + std::to_string(::getpid()) + "-check";
  const Finished added = RunToEnd({"ip", "netns", "add", probe});
  if (added.exit_status != 0) {
    // An empty err is reported as ip not being found.
    return "network namespaces cannot be made here (needs root and iproute2): " +
           (added.err.empty() ? std::string("ip not found") : added.err);
  }
  // The result of the delete is ignored: availability depends only on whether the add worked.
  RunToEnd({"ip", "netns", "delete", probe});
  return {};
}

bool NetnsLab::Required() {
  const char* value = std::getenv("OLMA_REQUIRE_NETNS");
  return value != nullptr && std::string(value) == "1";
}

NetnsLab::NetnsLab()
    : prefix_(std::string(kLabPrefix) + std::to_string(::getpid()) + "-" + LabStamp() + "-") {
  // Only namespaces of dead processes are removed, so labs of running processes, including this
  // one, stay.
  RemoveLeftovers();
}

NetnsLab::~NetnsLab() {
  // Failures here are ignored; each recorded name gets one delete attempt.
  for (const std::string& ns : namespaces_) RunToEnd({"ip", "netns", "delete", ns});
}

void NetnsLab::Ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  const Finished done = RunToEnd(argv);
  if (done.exit_status != 0) {
    std::string command;
    // The joined command keeps a trailing space before the colon.
    for (const std::string& arg : argv) command += arg + " ";
    problems_.push_back(command + ": " + done.err);
  }
}

std::string NetnsLab::AddNamespace(const std::string& role) {
  const std::string ns = prefix_ + role;
  Ip({"netns", "add", ns});
  // The name is recorded even when the add failed, so the destructor still tries to delete it.
  namespaces_.push_back(ns);
  Ip({"-n", ns, "link", "set", "lo", "up"});
  return ns;
}

void NetnsLab::Link(const std::string& ns_a, const std::string& address_a, const std::string& ns_b,
                    const std::string& address_b) {
  // Pre-increment numbers the first link 1, giving ends va1 and vb1. The count is per lab, so the
  // end names never repeat within one lab.
  const std::string number = std::to_string(++links_);
  const std::string end_a = "va" + number;
  const std::string end_b = "vb" + number;
  // Both ends are made in ns_a and end_b is moved into ns_b by the same command.
  Ip({"-n", ns_a, "link", "add", end_a, "type", "veth", "peer", "name", end_b, "netns", ns_b});
  Ip({"-n", ns_a, "addr", "add", address_a + "/24", "dev", end_a});
  Ip({"-n", ns_b, "addr", "add", address_b + "/24", "dev", end_b});
  Ip({"-n", ns_a, "link", "set", end_a, "up"});
  Ip({"-n", ns_b, "link", "set", end_b, "up"});
  // The kernel reports a link as running a little after it is set up, later on a busy
  // machine; a search lists only running interfaces.
  for (const auto& [ns, end] : {std::pair{ns_a, end_a}, std::pair{ns_b, end_b}}) {
    // Each end is waited for on its own, up to ten seconds apiece.
    if (!AwaitRunning(ns, end)) problems_.push_back(end + " in " + ns + " is not running");
  }
}

bool NetnsLab::AwaitRunning(const std::string& ns, const std::string& end) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    // With -o, ip prints the link on one line, and "state UP" is searched for in it. A failing
    // command has empty output, so the loop keeps polling until the deadline.
    if (RunToEnd({"ip", "-n", ns, "-o", "link", "show", "dev", end}).out.find("state UP") !=
        std::string::npos) {
      return true;
    }
    // The 20 ms pause allows about 500 checks before giving up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<std::string> NetnsLab::Inside(const std::string& ns, std::vector<std::string> argv) {
  // Only builds the argument vector; the caller runs it, and ip netns exec runs argv inside the
  // namespace.
  std::vector<std::string> inside = {"ip", "netns", "exec", ns};
  inside.insert(inside.end(), argv.begin(), argv.end());
  return inside;
}

}  // namespace olma::testing
