// ipc-host-sim: an IPC host for the launcher to find and ask, misbehaving on request.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "sim_options.h"
#include "sim_service.h"
#include "tcp_status_server.h"
#include "udp_discovery_server.h"

// Runs the simulated host: it parses the options, listens on TCP, then optionally on UDP for
// discovery, and runs every service until a stop or the optional deadline.
int main(int argc, char** argv) {
  using namespace hostsim;
  // The program name is skipped. The result holds either an error text or the parsed options.
  const auto parsed = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* reason = std::get_if<std::string>(&parsed)) {
    std::cerr << "ipc-host-sim: " << *reason << " (ipc-host-sim --help shows the options)\n";
    // 64 is the usual exit status for a usage error; a failure to listen exits with 1.
    return 64;
  }
  const SimOptions& options = std::get<SimOptions>(parsed);
  if (options.help) {
    std::cout << SimUsage();
    return 0;
  }

  SimLog log(std::cout);
  TcpStatusServer tcp(options.tcp, log);
  std::string error;
  if (!tcp.Listen(error)) {
    std::cerr << "ipc-host-sim: " << error << "\n";
    return 1;
  }
  log.Line("listening on " + options.tcp.address + ":" + std::to_string(tcp.port()));
  // The services are raw pointers to objects in this scope, which stay alive through RunServices.
  std::vector<SimService*> services = {&tcp};
  std::optional<UdpDiscoveryServer> udp;
  if (options.udp.enabled) {
    // The discovery answers report the TCP server's port, so TCP has to be listening before the
    // UDP server is built.
    udp.emplace(options.udp, tcp.port(), log);
    if (!udp->Listen(error)) {
      std::cerr << "ipc-host-sim: " << error << "\n";
      return 1;
    }
    log.Line("udp: listening on port " + std::to_string(kDiscoveryPort));
    services.push_back(&*udp);
  }

  // With no exit_after_s, end stays empty and the host runs until it is asked to stop.
  std::optional<SteadyTime> end;
  if (options.exit_after_s) {
    // Fractional seconds are allowed; for example, 2.5 becomes two and a half seconds of
    // steady-clock time.
    end = std::chrono::steady_clock::now() +
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(*options.exit_after_s));
  }
  return RunServices(services, end, log);
}
