/*
 * Builds the three forms in their constructors. Place names each control, gives it its caption and
 * registers it in the form's control list; Design then sets its position and size in twips. The
 * progress form also registers its timer and ends with RestoreDesign, so a newly built form starts
 * with the same captions and values as one reset later.
 */
#include "ui/forms.h"

namespace olma {
namespace {

template <typename C>
void Place(Form& form, C& control, const char* name, const char* caption) {
  control.name = name;
  control.caption = caption;
  // The order of the Place calls sets the order of the controls in form.controls.
  form.controls.push_back(&control);
}

void Design(Control& control, int left, int top, int width, int height) {
  control.left_twips = left;
  control.top_twips = top;
  control.width_twips = width;
  control.height_twips = height;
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
  // Read from top to bottom: which revision, which language, start; then what the search
  // found (four lines) and the trace switch.
  width_twips = 6300;
  height_twips = 3720;
  Design(lbl1, 180, 180, 5940, 300);
  Design(lbl4, 180, 720, 1500, 330);
  Design(cb1, 1740, 660, 2550, 390);
  Design(cmd1, 180, 1260, 5940, 480);
  Design(lbl_ret, 180, 1920, 5940, 1140);
  Design(chk1, 180, 3180, 3000, 360);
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
  width_twips = 5400;
  height_twips = 1620;
  Design(lbl5, 180, 180, 5040, 300);
  Design(lbl8, 180, 540, 5040, 300);
  Design(pro1, 180, 1020, 4140, 330);
  Design(lbl6, 4440, 1020, 780, 330);
  tmr2.name = "tmr2";
  timers.push_back(&tmr2);
  // Called last, after the timer is registered, since it also configures tmr2.
  RestoreDesign();
}

void ProgressForm::RestoreDesign() {
  SetCaption("Setup");
  lbl5.SetCaption("Unpacking the setup program");
  lbl8.SetCaption("");
  lbl6.SetCaption("0%");
  pro1.SetRange(0, 100);
  pro1.SetValue(0);
  // Interval 0 and disabled leave the progress timer stopped until it is set up again.
  tmr2.SetInterval(0);
  tmr2.SetEnabled(false);
}

}  // namespace olma
