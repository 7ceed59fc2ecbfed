/*
 * Checks the language handling of the main form and two form handlers. The language comes from the
 * registry value "Sprache" when settings are initialised, and picking an entry in cb1 relabels
 * every caption at once. tmr2_Timer turns the read position and file length into a percent label
 * and a bar value. Ticking chk1 shows the trace window and unticking it hides it.
 */
#include <gtest/gtest.h>

#include "core/settings.h"
#include "fakes/test_launcher.h"
#include "ui/form_handlers.h"
#include "ui/texts.h"

namespace olma {
namespace {

using testing::TestLauncher;

TEST(Language, MainFormOpensInTheStoredLanguage) {
  struct Case {
    const char* stored;  // nullptr: no value
    int index;
    const char* code;
  } cases[] = {
      {nullptr, 0, "GE"}, {"GE", 0, "GE"}, {"EN", 1, "EN"}, {"", 0, "GE"}, {"FR", 0, "GE"}};
  for (const auto& c : cases) {
    TestLauncher t;
    if (c.stored) t.registry.WriteText(kProductKey, "Sprache", c.stored);
    InitSettings(t.launcher);
    const MainForm& frm1 = t.launcher.forms.frm1;
    ASSERT_EQ(frm1.cb1.items, (std::vector<std::string>{"Deutsch", "English"}));
    EXPECT_EQ(frm1.cb1.list_index, c.index) << (c.stored ? c.stored : "none");
    EXPECT_EQ(t.launcher.settings.language, c.code) << (c.stored ? c.stored : "none");
  }
}

TEST(Language, SwitchingChangesEveryTextAtOnce) {
  TestLauncher t;
  InitSettings(t.launcher);
  MainForm& frm1 = t.launcher.forms.frm1;
  EXPECT_EQ(frm1.lbl1.caption, "Program Revisionsnummer: 4435 Erstellt am:03.01.2020\n");
  EXPECT_EQ(frm1.lbl4.caption, "Sprache:");
  EXPECT_EQ(frm1.cmd1.caption, "Installation jetzt starten...");

  // Setting the list index fires the change handler, which switches the stored code and the
  // captions together.
  frm1.cb1.SetListIndex(1);
  EXPECT_EQ(t.launcher.settings.language, "EN");
  EXPECT_EQ(frm1.lbl1.caption, "Program Revision is: 4435 Built date:03.01.2020\n");
  EXPECT_EQ(frm1.lbl4.caption, "Language:");
  EXPECT_EQ(frm1.cmd1.caption, "Start installation now...");
  EXPECT_EQ(t.launcher.ui.texts[23], "EOF");

  frm1.cb1.SetListIndex(0);
  EXPECT_EQ(t.launcher.settings.language, "GE");
  EXPECT_EQ(frm1.lbl4.caption, "Sprache:");
}

TEST(ProgressTimer, ShowsTheWholePercentAndKeepsTheBarInRange) {
  struct Case {
    std::int64_t position, length;
    const char* percent;
    int bar;
  } cases[] = {{512, 1024, "50%", 512},
               {1023, 1024, "99%", 1014},
               {0, 1024, "0%", 0},
               {1024, 1024, "100%", 1014},
               {0, 0, "0%", 0}};
  for (const auto& c : cases) {
    TestLauncher t;
    ProgressForm& frm5 = t.launcher.forms.frm5;
    // The bar maximum is the file length less 10 and never below zero, so a zero length gives a
    // maximum of 0.
    frm5.pro1.max = static_cast<int>(c.length) - 10;
    if (frm5.pro1.max < 0) frm5.pro1.max = 0;
    t.launcher.package.read_position = c.position;
    t.launcher.package.file_length = c.length;
    tmr2_Timer(t.launcher);
    EXPECT_EQ(frm5.lbl6.caption, c.percent) << c.position << "/" << c.length;
    EXPECT_EQ(frm5.pro1.value, c.bar) << c.position << "/" << c.length;
  }
}

TEST(TraceCheckBox, TickingShowsAndUntickingHidesTheTraceWindow) {
  TestLauncher t;
  InitSettings(t.launcher);
  CheckBox& chk1 = t.launcher.forms.frm1.chk1;
  chk1.Toggle();
  EXPECT_TRUE(t.toolkit.TraceWindowShown());
  chk1.Toggle();
  EXPECT_FALSE(t.toolkit.TraceWindowShown());
  EXPECT_NE(t.launcher.forms.frm2.tag, "1");
}

}  // namespace
}  // namespace olma
