/*
 * Runs one status check against the host named or addressed by settings.ip: a text with a dot is
 * used as a fixed address, any other is searched for first and replaced by the address found. It
 * then connects, asks for the status until a positive word comes, and writes the report to lbl_ret
 * and the trace. Every path after Windows Sockets has started ends in CloseConnection; only a
 * failed start returns without it.
 */
#include "discovery/search_host.h"

#include <cstdio>

#include "core/launcher.h"
#include "core/text.h"
#include "discovery/find_host.h"
#include "discovery/status_word.h"
#include "net/request_transfer.h"
#include "net/socket_session.h"

namespace olma {
namespace {

// The report's line separator: a backslash and an n, shown as they are.
constexpr std::string_view kReportBreak = "\\n";
constexpr int kMaxStatusRequests = 11;

std::string Hexadecimal(std::uint32_t value) {
  // Eleven characters hold "0x", up to eight digits and the NUL; 255 gives "0xFF".
  char text[11];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// The host's name as the report shows it: control characters as "?".
std::string ShownName(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters and DEL become "?": "A\tB" shows as "A?B".
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return name;
}

// Takes the address and port that the search finds in place of the name in IP.
void SearchForHost(Launcher& launcher) {
  Settings& settings = launcher.settings;
  Trace& trace = launcher.trace;
  const std::int64_t start = launcher.platform.clock.TickMs();
  trace.Line("Search for:" + settings.ip + ";");
  const IPC_Address found = FindHost(launcher, settings.ip);
  // Taken even when nothing usable came, which leaves settings.ip empty and lets SearchHost stop
  // before connecting.
  settings.ip = found.IP;
  launcher.search.host_name = found.Name;
  // The port changes only when the answer carried one; otherwise the configured port stays.
  if (found.Valid == 2) settings.port = found.Port;
  trace.Line(" ==> found on:" + settings.ip + ",");
  trace.Line(" with Port" + NumberText(settings.port) + ",");
  trace.Line(" .Valid=" + NumberText(found.Valid) + ",");
  trace.Line("Time needed:" + NumberText(launcher.platform.clock.TickMs() - start) + " ms");
}

void SetConnectionOptions(Sockets& sockets, SocketHandle socket) {
  const std::int32_t on = 1;
  sockets.setsockopt(socket, SocketLevel::kTcp, SocketOption::kTcpNoDelay, &on, sizeof on);
  sockets.setsockopt(socket, SocketLevel::kSocket, SocketOption::kDontRoute, &on, sizeof on);
  sockets.setsockopt(socket, SocketLevel::kSocket, SocketOption::kKeepAlive, &on, sizeof on);
  sockets.setsockopt(socket, SocketLevel::kSocket, SocketOption::kDebug, &on, sizeof on);
}

// Asks for the status until a positive word comes, at most kMaxStatusRequests times.
void PollStatus(Launcher& launcher) {
  NetState& net = launcher.net;
  int attempts = 0;
  // At least one request is made; transfer_done is cleared before each request.
  do {
    net.transfer_done = false;
    TransferRequest(launcher, net.connection_socket);
    launcher.platform.toolkit.DoEvents();
    ++attempts;
  } while (static_cast<std::int32_t>(net.status_record.IpcStatus()) <= 0 &&
           attempts < kMaxStatusRequests);
}

// The report on the status word; sets IPC_Type when the word names a type.
std::string StatusReport(Launcher& launcher, std::uint32_t status) {
  const StatusReading reading = ReadStatusWord(status);
  const std::string& name = launcher.search.host_name;
  // A name from the search adds it and the allocated address; a fixed address shows only the
  // address.
  std::string report = name.empty()
                           ? "Results for:" + launcher.settings.ip + std::string(kReportBreak)
                           : "DHCP Name:" + ShownName(name) + std::string(kReportBreak) +
                                 "Allocated IP:" + launcher.settings.ip + std::string(kReportBreak);
  report += "IPC_Status=" + Hexadecimal(status) + "  " + std::string(kReportBreak);
  report += reading.type_line;
  if (reading.ipc_type) launcher.search.ipc_type = *reading.ipc_type;
  report += kReportBreak;
  report += reading.uplink_line;
  return report;
}

}  // namespace

void SearchHost(Launcher& launcher) {
  Settings& settings = launcher.settings;
  Label& lbl_ret = launcher.forms.frm1.lbl_ret;
  Toolkit& toolkit = launcher.platform.toolkit;
  lbl_ret.SetCaption("No status requested" + std::string(kReportBreak) + settings.ip);
  // Cleared so a fixed-address check never reports a name from an earlier search.
  launcher.search.host_name.clear();

  if (Contains(settings.ip, ".")) {
    launcher.trace.Line("Fixed_IP_ADRESS:::" + settings.ip);
  } else {
    SearchForHost(launcher);
  }

  if (!OpenWinsock(launcher)) return;
  // An empty or one-character address, as a failed search leaves, stops here with the connection
  // closed.
  if (settings.ip.size() < 2) {
    CloseConnection(launcher);
    return;
  }

  NetState& net = launcher.net;
  net.connection_socket =
      ConnectToHost(launcher, settings.ip, settings.port, toolkit.Handle(launcher.forms.frm1),
                    ConnectMode::kSynchronous);
  // A handle of 0 or less counts as failed.
  if (net.connection_socket <= 0) {
    lbl_ret.SetCaption("Could not connect to:" + settings.ip);
    CloseConnection(launcher);
    return;
  }
  SetConnectionOptions(launcher.platform.sockets, net.connection_socket);
  // Three rounds of events run before the first status request.
  for (int i = 0; i < 3; ++i) toolkit.DoEvents();
  launcher.trace.Line("Check settings OLMA <> registy --" + settings.ip + "--");

  PollStatus(launcher);
  const std::string report = StatusReport(launcher, net.status_record.IpcStatus());
  lbl_ret.SetCaption(report);
  launcher.trace.Line(report);
  CloseConnection(launcher);
}

}  // namespace olma
