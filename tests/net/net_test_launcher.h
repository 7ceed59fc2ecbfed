#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "fakes/test_launcher.h"
#include "net/socket_session.h"

namespace olma::testing {

// A launcher on the system's tick, with its settings made and its forms loaded, as the host
// search finds it.
struct NetTestLauncher : TestLauncher {
  NetTestLauncher() : TestLauncher({}, Ticks::kLive) { InitSettings(launcher); }

  WindowHandle Frm1Window() const { return toolkit.Handle(launcher.forms.frm1); }
  NetState& net() { return launcher.net; }

  // Windows Sockets started and the host connection made as the search makes it; the
  // trace starts empty after it.
  SocketHandle Connect(std::uint16_t port) {
    OpenWinsock(launcher);
    net().connection_socket =
        ConnectToHost(launcher, "127.0.0.1", port, Frm1Window(), ConnectMode::kSynchronous);
    ClearTrace();
    return net().connection_socket;
  }

  // Lets the toolkit wait and deliver until done() or the limit.
  bool RunEventsUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= give_up) return false;
      toolkit.WaitEvents(20);
    }
    return true;
  }

  int CountTraced(std::string_view part) const {
    return static_cast<int>(std::count_if(
        trace().begin() + trace_start, trace().end(),
        [&](const std::string& line) { return line.find(part) != std::string::npos; }));
  }
  std::vector<std::string> NewTrace() const {
    return std::vector<std::string>(trace().begin() + trace_start, trace().end());
  }
  void ClearTrace() { trace_start = static_cast<std::ptrdiff_t>(trace().size()); }

  std::ptrdiff_t trace_start = 0;
};

}  // namespace olma::testing
