/*
 * A WindowList fake over the windows vector, whose order is the z-order. FindWindow can be made to
 * miss a set number of times before it searches, which imitates a window that appears late. Next
 * and previous walk that vector by index. Title reads are counted, and close and bring-to-top
 * requests are only recorded, so the windows never change.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window_list.h"

namespace olma::testing {

// A desktop of windows the test lays out, top of the z-order first.
class FakeWindowList : public WindowList {
 public:
  struct Window {
    WindowHandle handle;
    std::string window_class;
    std::string title;
  };

  WindowHandle FindWindow(std::string_view window_class, std::string_view title) override {
    ++find_calls;
    // With misses_before_found at 2, the first two calls return 0 and the third searches. Every
    // call is counted in find_calls.
    if (misses_before_found > 0) {
      --misses_before_found;
      return 0;
    }
    for (const Window& window : windows) {
      // Class and title must match exactly, case included, and the first match in the list wins.
      if (window.window_class == window_class && window.title == title) return window.handle;
    }
    return 0;
  }
  // Returned as set, even if no window has that handle.
  WindowHandle StartWindow() override { return start_window; }
  WindowHandle NextWindow(WindowHandle window) override { return Neighbour(window, +1); }
  WindowHandle PreviousWindow(WindowHandle window) override { return Neighbour(window, -1); }
  std::string Title(WindowHandle window, std::size_t max_chars) override {
    ++title_reads;
    auto found = Find(window);
    // An unknown handle reads as an empty title but is still counted. A title longer than
    // max_chars is cut to that length.
    return found == windows.end() ? std::string() : found->title.substr(0, max_chars);
  }
  void SendCloseRequest(WindowHandle window) override { close_requests.push_back(window); }
  void BringToTop(WindowHandle window) override { brought_to_top.push_back(window); }

  std::vector<Window> windows;
  WindowHandle start_window = 0;
  int misses_before_found = 0;  // FindWindow calls that find nothing before the window is there
  int find_calls = 0;
  int title_reads = 0;
  std::vector<WindowHandle> close_requests;
  std::vector<WindowHandle> brought_to_top;

 private:
  std::vector<Window>::iterator Find(WindowHandle handle) {
    return std::find_if(windows.begin(), windows.end(),
                        [&](const Window& w) { return handle != 0 && w.handle == handle; });
  }
  WindowHandle Neighbour(WindowHandle window, int direction) {
    auto at = Find(window);
    if (at == windows.end()) return 0;
    const auto index = (at - windows.begin()) + direction;
    // Stepping past either end gives 0. With three windows, NextWindow of the third computes index
    // 3 and returns 0.
    if (index < 0 || index >= static_cast<long>(windows.size())) return 0;
    return windows[static_cast<std::size_t>(index)].handle;
  }
};

}  // namespace olma::testing
