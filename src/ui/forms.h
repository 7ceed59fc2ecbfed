#pragma once

#include "platform/toolkit.h"

namespace olma {

// Forms own their controls; controls point back into the form, so forms stay in place.
struct FormBase : Form {
  FormBase() = default;
  FormBase(const FormBase&) = delete;
  FormBase& operator=(const FormBase&) = delete;
};

// The main form: language choice, start button, search result and the trace check box.
struct MainForm : FormBase {
  MainForm();
  Label lbl1;  // revision line
  Label lbl4;  // beside the language box
  ComboBox cb1;
  CommandButton cmd1;
  Label lbl_ret;  // result of the host search
  CheckBox chk1;  // ticked: the trace window is shown
};

// "Please wait...."; carries the run flag in its tag.
struct WaitForm : FormBase {
  WaitForm();
  Label lbl5;
};

// Shown while the setup program is produced and while the package list runs.
struct ProgressForm : FormBase {
  ProgressForm();
  // The captions and values it has when it is loaded anew.
  void RestoreDesign();
  Label lbl5;  // heading
  Label lbl8;  // package being run
  Label lbl6;  // percentage
  ProgressBar pro1;
  Timer tmr2;
};

struct Forms {
  MainForm frm1;
  WaitForm frm2;
  ProgressForm frm5;
};

}  // namespace olma
