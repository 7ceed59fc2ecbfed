/*
 * Builds one launcher run from the platform services and binds each form event to its handler
 * function, every binding capturing this run's address.
 */
#include "core/launcher.h"

#include "handoff/handoff.h"
#include "net/socket_notifications.h"
#include "ui/form_handlers.h"

namespace olma {

Launcher::Launcher(Platform services) : platform(services), trace(services.toolkit) {
  MainForm& frm1 = forms.frm1;
  // These lambdas hold the this pointer, which is why a Launcher cannot be copied or assigned.
  frm1.Load = [this] { frm1_Load(*this); };
  frm1.Close = [this] { frm1_Close(*this); };
  frm1.ReSize = [this] { frm1_ReSize(*this); };
  frm1.cb1.Click = [this] { cb1_Click(*this); };
  frm1.chk1.Click = [this] { chk1_Click(*this); };
  frm1.cmd1.Click = [this] { cmd1_Click(*this); };
  frm1.Message = [this](WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam) {
    frm1_Message(*this, window, message, wparam, lparam);
  };
  forms.frm5.tmr2.Tick = [this] { tmr2_Timer(*this); };
}

}  // namespace olma
