/*
 * Checks how frm1's Message handler turns socket notifications into state and trace lines. Only
 * message 1025 is acted on. The FD_READ bit in the low half of lparam sets data_arrived, and each
 * of FD_CLOSE, FD_OOB, FD_ACCEPT and FD_Connect writes its own line. With those bits, or with no
 * bit at all, a general "Message 1025 kam" line follows; with FD_READ or FD_WRITE it does not. The
 * first test calls the handler directly; the others let real loopback traffic reach it through the
 * event loop.
 */
#include "net/socket_notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/net_test_launcher.h"
#include "platform/loopback.h"

namespace olma {
namespace {

using namespace std::chrono_literals;
using testing::AcceptWithin;
using testing::Fd;
using testing::ListenOnLoopback;
using testing::NetTestLauncher;
using testing::SendAll;

// Both values reappear verbatim in the expected general lines, as in "Message 1025 kam 4660 1025
// 352 32".
constexpr WindowHandle kWindow = 4660;
constexpr std::uintptr_t kSocket = 352;

// MakeSelectReply puts the error code in lparam's high 16 bits: 10054 * 65536 = 658898944, plus
// kFdClose's 32 gives the 658898976 that the general line prints, while the handler still acts on
// the low bits alone.
TEST(frm1_Message, EachEventBitActsOnItsOwn) {
  struct Case {
    std::uint32_t message;
    std::intptr_t lparam;
    bool data_arrived;
    std::vector<std::string> lines;
  } cases[] = {
      {1025, kFdRead, true, {}},
      {1025, kFdWrite, false, {}},
      {1025,
       kFdClose,
       false,
       {"Auf sockel: 352 wurde FD_CLOSE gesendet", "Message 1025 kam 4660 1025 352 32"}},
      {1025,
       kFdOob,
       false,
       {"Auf sockel: 352 wurde FD_OOB gesendet", "Message 1025 kam 4660 1025 352 4"}},
      {1025,
       kFdAccept,
       false,
       {"Auf sockel: 352 wurde FD_ACCEPT gesendet", "Message 1025 kam 4660 1025 352 8"}},
      {1025,
       kFdConnect,
       false,
       {"Auf sockel: 352 wurde FD_Connect gesendet", "Message 1025 kam 4660 1025 352 16"}},
      // The error in the high half changes nothing.
      {1025, MakeSelectReply(kFdRead, 10048), true, {}},
      {1025,
       MakeSelectReply(kFdClose, 10054),
       false,
       {"Auf sockel: 352 wurde FD_CLOSE gesendet", "Message 1025 kam 4660 1025 352 658898976"}},
      // FD_READ together with FD_CLOSE: both handled, no general line.
      {1025, kFdRead | kFdClose, true, {"Auf sockel: 352 wurde FD_CLOSE gesendet"}},
      {1025, 0, false, {"Message 1025 kam 4660 1025 352 0"}},
      {1024, kFdRead, false, {}},
      {1026, kFdClose, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.lparam));
    NetTestLauncher t;
    // Through the form, as the toolkit delivers it.
    t.launcher.forms.frm1.Message(kWindow, c.message, kSocket, c.lparam);
    EXPECT_EQ(t.net().data_arrived, c.data_arrived);
    EXPECT_EQ(t.NewTrace(), c.lines);
  }
}

TEST(frm1_Message, FdReadFromTheHostSetsDataArrivedOnlyForFrm1sSockets) {
  // When frm2's window is the target, data_arrived must stay false even though data does arrive.
  for (const bool on_frm1 : {true, false}) {
    SCOPED_TRACE(on_frm1 ? "frm1" : "frm2");
    NetTestLauncher t;
    std::uint16_t port = 0;
    Fd listener = ListenOnLoopback(port);
    ASSERT_TRUE(OpenWinsock(t.launcher));
    const WindowHandle window = on_frm1 ? t.Frm1Window() : t.toolkit.Handle(t.launcher.forms.frm2);
    const SocketHandle socket =
        ConnectToHost(t.launcher, "127.0.0.1", port, window, ConnectMode::kSynchronous);
    ASSERT_GT(socket, 0);
    Fd peer = AcceptWithin(listener);
    t.ClearTrace();
    // The explicit length 2 keeps the NUL byte; the plain literal alone would make a one-byte
    // string.
    SendAll(peer, std::string("\x04\x00", 2));
    // Three seconds are allowed for the flag to rise, but only 300 ms are spent showing that it
    // stays down.
    EXPECT_EQ(t.RunEventsUntil([&] { return t.net().data_arrived; }, on_frm1 ? 3s : 300ms),
              on_frm1);
    EXPECT_EQ(t.CountTraced("Message 1025 kam"), 0);
  }
}

TEST(frm1_Message, ClosedPeerIsTracedOnce) {
  NetTestLauncher t;
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket = t.Connect(port);
  ASSERT_GT(socket, 0);
  Fd peer = AcceptWithin(listener);
  // Closing the accepted end lets the host report FD_CLOSE on the launcher's socket.
  peer.reset();
  const std::string closed = "Auf sockel: " + std::to_string(socket) + " wurde FD_CLOSE gesendet";
  ASSERT_TRUE(t.RunEventsUntil([&] { return t.CountTraced(closed) > 0; }));
  // The predicate never holds, so events run the full 200 ms and a repeated FD_CLOSE would show in
  // the counts below.
  t.RunEventsUntil([] { return false; }, 200ms);
  EXPECT_EQ(t.CountTraced(closed), 1);
  EXPECT_EQ(t.CountTraced("Message 1025 kam"), 1);
  EXPECT_FALSE(t.net().data_arrived);
}

}  // namespace
}  // namespace olma
