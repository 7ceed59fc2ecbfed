#pragma once

#include <cstdint>

#include "platform/toolkit.h"

namespace olma {

struct Launcher;

// The main form's window messages: the host connection's notifications turn FD_READ into
// DataArrived and trace the other events.
void frm1_Message(Launcher& launcher, WindowHandle window, std::uint32_t message,
                  std::uintptr_t wparam, std::intptr_t lparam);

}  // namespace olma
