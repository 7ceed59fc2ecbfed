#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace olma::testing {

// A private X server for the tests of this process, on a display number that the server
// picks itself; DISPLAY names it while it runs.
class XvfbDisplay {
 public:
  // The server shared by the tests of this process, started on first use; nullptr and a
  // reason when Xvfb is missing or does not come up.
  static XvfbDisplay* Shared(std::string& reason);

  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  const std::string& name() const { return name_; }

 private:
  XvfbDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  static std::unique_ptr<XvfbDisplay> Start(std::string& reason);

  pid_t pid_;
  std::string name_;
};

// Whether a missing display must fail the test instead of skipping it (CI sets it).
bool GuiRequired();

}  // namespace olma::testing

// Skips the test, or fails it where the GUI is required, when no X server can be had.
#define OLMA_NEED_DISPLAY()                                                           \
  do {                                                                                \
    std::string olma_no_display;                                                      \
    if (!::olma::testing::XvfbDisplay::Shared(olma_no_display)) {                     \
      if (::olma::testing::GuiRequired()) FAIL() << olma_no_display;                  \
      GTEST_SKIP() << olma_no_display << " (set OLMA_REQUIRE_GUI=1 to fail instead)"; \
    }                                                                                 \
  } while (false)
