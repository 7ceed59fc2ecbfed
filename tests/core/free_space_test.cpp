/*
 * Checks CheckFreeSpace against the amount a previous step stored in launcher.checks.free_space.
 * More than 1,520,000,000 bytes passes silently. Anything less traces the amount, shows one
 * message box and hides frm2. Each case builds its own TestLauncher with frm2 shown, so the form's
 * visibility afterwards tells whether the check hid it. The amount is written with two decimals in
 * kB, MB or GB, the unit being chosen after rounding.
 */
#include <gtest/gtest.h>

#include "core/pass_steps.h"
#include "core/settings.h"
#include "fakes/box_log.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::BoxCaptions;
using testing::BoxesPrinted;
using testing::TestLauncher;

struct SpaceCase {
  std::optional<std::int64_t> free_bytes;
  bool enough;
  std::string traced;  // empty: no amount traced
  std::string amount;  // the box's last line after "Free Space is:"; empty: no such line
};

TEST(CheckFreeSpace, NeedsMoreThan152BillionBytesAndNamesTheAmount) {
  // 1,005,000,000 bytes are 1.005 GB and round up to 1.01; 999,999,999 bytes round to 1000.00 MB
  // and so are shown as 1.00 GB, while 994,999,999 round only to 995.00 MB; the trace writes MB
  // and kB, the box mB and a blank before kB.
  const SpaceCase cases[] = {
      {1'520'000'001, true, "", ""},
      {100'000'000'000, true, "", ""},
      {1'520'000'000, false, "free Space=1.52 GB", "1.52 GB"},
      {1'234'567'890, false, "free Space=1.23 GB", "1.23 GB"},
      {1'005'000'000, false, "free Space=1.01 GB", "1.01 GB"},  // half rounds up
      {999'999'999, false, "free Space=1.00 GB", "1.00 GB"},    // rounded before the comparison
      {994'999'999, false, "free Space=995.00 MB", "995.00 mB"},
      {987'654'321, false, "free Space=987.65 MB", "987.65 mB"},
      {1'000'000, false, "free Space=1.00 MB", "1.00 mB"},
      {654'321, false, "free Space=654.32kB", "654.32 kB"},
      {999, false, "free Space=1.00kB", "1.00 kB"},
      {0, false, "free Space=0.00kB", "0.00 kB"},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(c.free_bytes ? std::to_string(*c.free_bytes) : "not measured");
    TestLauncher t;
    InitSettings(t.launcher);
    t.toolkit.ShowForm(t.launcher.forms.frm2);
    t.launcher.checks.free_space = c.free_bytes;
    EXPECT_EQ(CheckFreeSpace(t.launcher), c.enough);

    // Exactly one box when the space is short, none when it is enough.
    EXPECT_EQ(BoxCaptions(t.err.str()).size(), c.enough ? 0u : 1u);
    EXPECT_EQ(t.launcher.forms.frm2.visible, c.enough);
    const bool amount_traced =
        std::any_of(t.trace().begin(), t.trace().end(),
                    [](const std::string& line) { return line.rfind("free Space=", 0) == 0; });
    EXPECT_EQ(amount_traced, !c.traced.empty());
    if (!c.traced.empty()) {
      EXPECT_TRUE(t.Traced(c.traced));
    }
    // Only a short space leaves box text to compare.
    if (c.enough) continue;
    // Every case here has an amount; the empty branch stands for a box without the Free Space
    // line.
    const std::string amount_line = c.amount.empty() ? "" : "  Free Space is:" + c.amount + "\n";
    EXPECT_EQ(BoxesPrinted(t.err.str()),
              "[message box] Disk Space too small\n"
              "  Free Disk space is less then 1.5 gByte\n"
              "  OLMA needs 1.52 GB free space on HardDisk,\n"
              "  and additional free space of 2.2GB to \n"
              "  install all testmaterial.\n" +
                  amount_line + "  -> OK\n");
  }
}

}  // namespace
}  // namespace olma
