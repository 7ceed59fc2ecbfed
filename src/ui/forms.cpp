#include "ui/forms.h"

namespace olma {
namespace {

template <typename C>
void Place(Form& form, C& control, const char* name, const char* caption) {
  control.name = name;
  control.caption = caption;
  form.controls.push_back(&control);
}

}  // namespace

MainForm::MainForm() {
  name = "frm1";
  Place(*this, lbl1, "lbl1", "");
  Place(*this, lbl4, "lbl4", "");
  Place(*this, cb1, "cb1", "");
  Place(*this, cmd1, "cmd1", "");
  Place(*this, lbl_ret, "lbl_ret", "");
  Place(*this, chk1, "chk1", "Trace");
}

WaitForm::WaitForm() {
  name = "frm2";
  width_twips = 1995;
  height_twips = 600;
  font = "MS Shell Dlg";
  Place(*this, lbl5, "lbl5", "Please wait....");
  lbl5.left_twips = 75;
  lbl5.top_twips = 60;
  lbl5.width_twips = 1755;
  lbl5.height_twips = 375;
  lbl5.font = "Arial";
}

ProgressForm::ProgressForm() {
  name = "frm5";
  Place(*this, lbl5, "lbl5", "");
  Place(*this, lbl8, "lbl8", "");
  Place(*this, lbl6, "lbl6", "");
  Place(*this, pro1, "pro1", "");
  tmr2.name = "tmr2";
  timers.push_back(&tmr2);
  RestoreDesign();
}

void ProgressForm::RestoreDesign() {
  caption = "Setup";
  lbl5.caption = "Unpacking the setup program";
  lbl8.caption.clear();
  lbl6.caption = "0%";
  pro1.min = 0;
  pro1.max = 100;
  pro1.value = 0;
  tmr2.interval_ms = 0;
  tmr2.enabled = false;
}

}  // namespace olma
