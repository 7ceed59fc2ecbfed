#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "core/package_header.h"
#include "core/settings.h"
#include "net/net_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/sockets.h"
#include "platform/system_query.h"
#include "platform/toolkit.h"
#include "platform/window_list.h"
#include "ui/forms.h"
#include "ui/trace.h"

namespace olma {

// The services of the computer the launcher runs on.
struct Platform {
  Registry& registry;
  Files& files;
  Clock& clock;
  Shell& shell;
  Toolkit& toolkit;
  Sockets& sockets;
  Processes& processes;
  SystemQuery& system_query;
  WindowList& window_list;
};

inline constexpr int kTextCount = 101;

struct UiState {
  std::array<std::string, kTextCount> texts;  // the texts of the chosen language
};

// What the last validation of Data.dat found, and how far unpacking has read it.
struct PackageState {
  std::int64_t file_length = 0;
  PackageHeader header;
  std::int64_t read_position = 0;
};

struct SearchState {
  int ipc_type = 0;  // 0 none identified, 1 SC12, 2 SC13, 3 W5100
};

// What the command line gives the setup program, and how it ended.
struct HandoffState {
  std::vector<std::string> setup_arguments;      // appended after the language option
  std::optional<std::uint32_t> setup_exit_code;  // once the setup program has ended
};

struct CheckState {
  std::string ip_copy;  // the host settings as the pass started, for the messages
  std::uint16_t port_copy = 0;
  std::optional<std::int64_t> free_space;  // bytes, measured before the host search
  int guide_counter = 0;
};

// One launcher run: everything the procedures and handlers share.
struct Launcher {
  explicit Launcher(Platform services);
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  Platform platform;
  Trace trace;
  Settings settings;
  Forms forms;
  UiState ui;
  PackageState package;
  SearchState search;
  NetState net;
  CheckState checks;
  HandoffState handoff;
  ExitStatus exit_status = kExitClosedWithoutStart;
  // Nobody can act on a message box (an unattended run without a screen).
  bool nobody_at_screen = false;
};

}  // namespace olma
