/*
 * Shows the toolkit-independent forms as Win32 windows and runs the launcher's event loop. Each
 * loaded Form gets a FormWindow, owned by forms_ and reachable from its window through
 * GWLP_USERDATA, so FormProc routes messages to FormMessage, which turns commands and timer ticks
 * into the controls' handlers. Handlers change only the model: Sync compares what each FormWindow
 * last showed with the form and sends just the differences, and SyncAll runs after handlers, boxes
 * and waits. DoEvents runs posted actions, window messages and event sources in turn; WaitEvents
 * first sleeps on handles and the queue.
 */
#include "platform/win32/win32_toolkit.h"

#include "platform/win32/win32_api.h"
// The common controls need the basic types first.
#include <commctrl.h>

#include <algorithm>
#include <string_view>

#include "platform/common/label_text.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_program_icon.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// RaiseIfMainForm knows forms by this class name among all top-level windows that EnumWindows
// lists.
constexpr wchar_t kFormWindowClass[] = L"OlmaForm";
// Keyboard, mouse, posted and sent messages, timers, painting and hot keys end a wait.
constexpr DWORD kWakeMask = 0xFF;
// The first message number that belongs to the form's Message handler (WM_USER + 1).
constexpr UINT kFirstFormMessage = WM_USER + 1;

// The frame is centred in the work area, which leaves out the taskbar: an area 1920 wide and a
// frame 800 wide put the left edge at 560.
void CentreOnScreen(HWND window) {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetText(HWND window, const std::string& text) {
  SetWindowTextW(window, Wide(text).c_str());
}

}  // namespace

namespace {

// The main form is the one form of the launcher that the person can close. While a box of
// its own is open, the form is disabled and the box is what the person must answer: the box
// comes to the front.
BOOL CALLBACK RaiseIfMainForm(HWND window, LPARAM) {
  wchar_t window_class[32] = {};
  // A class name longer than the buffer comes back cut short and so never matches.
  GetClassNameW(window, window_class, 32);
  // Only a visible form with a system menu qualifies, and LoadForm gives one only to forms with a
  // Close handler.
  if (std::wstring_view(window_class) != kFormWindowClass || !IsWindowVisible(window) ||
      (GetWindowLongPtrW(window, GWL_STYLE) & WS_SYSMENU) == 0) {
    return TRUE;
  }
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  // GetLastActivePopup gives the form's open box if there is one, else the form itself.
  SetForegroundWindow(GetLastActivePopup(window));
  // FALSE ends the enumeration, so only the first such form is raised.
  return FALSE;
}

}  // namespace

void BringRunningMainFormToFront() {
  EnumWindows(RaiseIfMainForm, 0);
}

Win32Toolkit::Win32Toolkit() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  // Registers the standard control classes and the progress bar for this process.
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);

  WNDCLASSEXW form_class{};
  form_class.cbSize = sizeof form_class;
  form_class.lpfnWndProc = &Win32Toolkit::FormProc;
  form_class.hInstance = GetModuleHandleW(nullptr);
  form_class.hIcon = ProgramIcon(false);
  form_class.hIconSm = ProgramIcon(true);
  form_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour index plus one is how a window class names that colour's brush.
  form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form_class.lpszClassName = kFormWindowClass;
  // A second toolkit in the process finds the class already there.
  RegisterClassExW(&form_class);
}

// Unlike CloseForm, no Close handler runs; the user data is cleared first so messages sent during
// destruction reach DefWindowProc, and fonts are deleted only once the window and its controls are
// gone.
Win32Toolkit::~Win32Toolkit() {
  for (auto& [form, form_window] : forms_) {
    SetWindowLongPtrW(form_window->window, GWLP_USERDATA, 0);
    DestroyWindow(form_window->window);
    for (HFONT font : form_window->fonts) DeleteObject(font);
  }
}

Win32Toolkit::FormWindow* Win32Toolkit::Find(const Form& form) const {
  const auto found = forms_.find(&form);
  return found == forms_.end() ? nullptr : found->second.get();
}

void Win32Toolkit::LoadForm(Form& form) {
  // Loading a loaded form does nothing, so ShowForm can always call it.
  if (form.loaded) return;
  auto form_window = std::make_unique<FormWindow>();
  form_window->toolkit = this;
  form_window->form = &form;
  // The person closes only forms that have a Close handler.
  const DWORD style = form.Close ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
                                 : WS_OVERLAPPED | WS_CAPTION;
  // Created hidden and at zero size.
  form_window->window =
      CreateWindowExW(WS_EX_CONTROLPARENT, kFormWindowClass, L"", style, CW_USEDEFAULT,
                      CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // If creation fails the form stays unloaded and ShowForm finds no window to show.
  if (!form_window->window) return;
  // Until this is set, FormProc finds no user data and hands the first messages, such as those of
  // creation, to DefWindowProc.
  SetWindowLongPtrW(form_window->window, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(form_window.get()));
  form_window->dpi = WindowDpi(form_window->window);
  form_window->design_width_twips = form.width_twips;
  form_window->design_height_twips = form.height_twips;
  CreateControls(*form_window);
  ApplyFonts(*form_window);
  Layout(*form_window);
  // Everything is marked changed so that the first Sync sends the whole model to the new controls.
  form.MarkAllChanged();

  // A reference kept because form_window is moved into the map next.
  FormWindow& loaded = *form_window;
  forms_[&form] = std::move(form_window);
  form.loaded = true;
  // The form is loaded but hidden while its Load handler runs.
  form.SetVisible(false);
  if (form.Load) form.Load();
  // Load may have closed the form, destroying this FormWindow, so it is synced only if the map
  // still holds the same one.
  if (FormWindow* still = Find(form); still == &loaded) Sync(loaded);
}

void Win32Toolkit::ShowForm(Form& form) {
  LoadForm(form);
  FormWindow* form_window = Find(form);
  // No window when creation failed or the Load handler closed the form.
  if (!form_window) return;
  form.SetVisible(true);
  Sync(*form_window);
  // Centred on the first show only; later shows keep wherever the form was moved.
  if (!form_window->placed) {
    CentreOnScreen(form_window->window);
    form_window->placed = true;
  }
  ShowWindow(form_window->window, SW_SHOW);
  SetForegroundWindow(form_window->window);
  FocusFirstControl(*form_window);
  UpdateWindow(form_window->window);
  // Activate runs only once the window is shown, in front and focused.
  if (form.Activate) form.Activate();
}

void Win32Toolkit::HideForm(Form& form) {
  // The model turns hidden even for a form that has no window.
  form.SetVisible(false);
  if (FormWindow* form_window = Find(form)) ShowWindow(form_window->window, SW_HIDE);
}

void Win32Toolkit::CloseForm(Form& form) {
  if (!form.loaded) return;
  // The Close handler runs while the window still exists; loaded turns false only after it.
  if (form.Close) form.Close();
  form.SetVisible(false);
  form.loaded = false;
  const auto found = forms_.find(&form);
  if (found == forms_.end()) return;
  // The window may be the one whose message is being handled: nothing of it is used after.
  std::unique_ptr<FormWindow> form_window = std::move(found->second);
  forms_.erase(found);
  for (const TimerWindow& timer : form_window->timers) {
    KillTimer(form_window->window, timer.id);
    // The Timer objects turn disabled along with their system timers.
    timer.timer->SetEnabled(false);
  }
  // Cleared before DestroyWindow, so the messages of destruction never reach the FormWindow about
  // to be freed.
  SetWindowLongPtrW(form_window->window, GWLP_USERDATA, 0);
  DestroyWindow(form_window->window);
  for (HFONT font : form_window->fonts) DeleteObject(font);
}

WindowHandle Win32Toolkit::Handle(const Form& form) const {
  const FormWindow* form_window = Find(form);
  // 0 stands for a form without a window.
  return form_window ? reinterpret_cast<WindowHandle>(form_window->window) : 0;
}

bool Win32Toolkit::HasCurrentForm() const {
  // Judged by the forms' visible flags, not by their windows.
  return std::any_of(forms_.begin(), forms_.end(),
                     [](const auto& entry) { return entry.second->form->visible; });
}

MessageBoxAnswer Win32Toolkit::MessageBox(const std::string& text, const std::string& caption,
                                          MessageBoxButtons buttons) {
  // Brought up to date first, so the forms show their current state behind the box.
  SyncAll();
  // Without an owner; task-modal, so that no form takes a click while the box waits.
  const UINT type = MB_ICONEXCLAMATION | MB_TASKMODAL | MB_SETFOREGROUND |
                    (buttons == MessageBoxButtons::kOk ? MB_OK : MB_YESNO);
  // MessageBoxW gives 0 when it fails, which lands in the default case below.
  const int answer = MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), type);
  // As on a dialogue: the form on top takes the keys again, from its first control.
  if (FormWindow* top = TopVisibleForm()) {
    SetForegroundWindow(top->window);
    FocusFirstControl(*top);
  }
  switch (answer) {
    case IDYES:
      return MessageBoxAnswer::kYes;
    case IDNO:
      return MessageBoxAnswer::kNo;
    case IDOK:
      return MessageBoxAnswer::kOk;
    default:
      // The box could not be shown: its default answer.
      return buttons == MessageBoxButtons::kOk ? MessageBoxAnswer::kOk : MessageBoxAnswer::kNo;
  }
}

void Win32Toolkit::SetBusyCursor(bool busy) {
  // Kept for WM_SETCURSOR, which would otherwise put the class's arrow back at the next mouse move
  // over a form.
  busy_ = busy;
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(busy ? IDC_WAIT : IDC_ARROW)));
}

void Win32Toolkit::PostUserAction(std::function<void()> action) {
  user_actions_.Post(std::move(action));
}

void Win32Toolkit::AddEventSource(EventSource& source) {
  sources_.Add(source);
}

void Win32Toolkit::RemoveEventSource(EventSource& source) {
  sources_.Remove(source);
}

void Win32Toolkit::DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) {
  // Only the first form with that window is considered; without a Message handler the message is
  // dropped, and unlike FormMessage no SyncAll follows.
  for (const auto& [form, form_window] : forms_) {
    if (reinterpret_cast<WindowHandle>(form_window->window) != window) continue;
    if (form_window->form->Message) form_window->form->Message(window, message, wparam, lparam);
    return;
  }
}

// Event processing -------------------------------------------------------------------

void Win32Toolkit::PumpMessages() {
  // At most one look per millisecond, unless WaitEvents forced it.
  if (!look_.Due()) return;
  // One look at the queue when nothing waits: taking a message costs far more.
  if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) return;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // The keys of a dialogue on the forms: Tab, Shift+Tab, Enter for the default button.
    const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    const bool on_form =
        root && std::any_of(forms_.begin(), forms_.end(),
                            [root](const auto& entry) { return entry.second->window == root; });
    // IsDialogMessage handles and dispatches the message itself, so it must not be dispatched
    // again.
    if (on_form && IsDialogMessageW(root, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Toolkit::FocusFirstControl(FormWindow& form_window) {
  // With no start window, GetNextDlgTabItem gives the first tab stop; a form with none, or an
  // answer outside it, focuses the form itself.
  const HWND first = GetNextDlgTabItem(form_window.window, nullptr, FALSE);
  SetFocus(first && IsChild(form_window.window, first) ? first : form_window.window);
}

Win32Toolkit::FormWindow* Win32Toolkit::TopVisibleForm() const {
  // Walks the top-level windows from the top of the z-order down; the first visible window that is
  // a form wins.
  for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
    if (!IsWindowVisible(window)) continue;
    for (const auto& [form, form_window] : forms_) {
      if (form_window->window == window) return form_window.get();
    }
  }
  return nullptr;
}

void Win32Toolkit::DoEvents() {
  // Posted actions run first, then window messages, then the event sources, and the sync last
  // shows what all of them changed.
  user_actions_.RunQueued();
  PumpMessages();
  sources_.DispatchAll();
  SyncAll();
}

void Win32Toolkit::WaitEvents(int timeout_ms) {
  SyncAll();
  const WaitList waits = sources_.CollectWaits();
  std::vector<HANDLE> handles;
  for (std::intptr_t object : waits.signalled) {
    // MsgWaitForMultipleObjectsEx takes at most MAXIMUM_WAIT_OBJECTS - 1 handles; handles past
    // that are not waited on, but their sources are still dispatched in DoEvents after the wait.
    if (handles.size() < MAXIMUM_WAIT_OBJECTS - 1)
      handles.push_back(reinterpret_cast<HANDLE>(object));
  }
  // Queued user actions mean no sleep at all; a negative timeout also becomes 0, so -5 gives an
  // immediate return.
  const DWORD wait_ms = user_actions_.empty() ? static_cast<DWORD>(std::max(0, timeout_ms)) : 0;
  // Messages already in the queue also end the wait, not only those that arrive now.
  MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(), wait_ms,
                              kWakeMask, MWMO_INPUTAVAILABLE);
  // Whatever ended the wait, the pump then looks at the queue.
  look_.Force();
  DoEvents();
}

// Window messages ----------------------------------------------------------------------

LRESULT CALLBACK Win32Toolkit::FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* form_window = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Windows without user data, before LoadForm sets it and after the form is closed, get the
  // default handling.
  if (!form_window) return DefWindowProcW(window, message, wparam, lparam);
  return form_window->toolkit->FormMessage(*form_window, message, wparam, lparam);
}

LRESULT Win32Toolkit::FormMessage(FormWindow& form_window, UINT message, WPARAM wparam,
                                  LPARAM lparam) {
  const HWND window = form_window.window;
  Form& form = *form_window.form;
  // From WM_USER + 1 up to 0xBFFF the message goes to the form's handler, followed by a sync;
  // 0xC000 and above are registered messages and take the normal path.
  if (message >= kFirstFormMessage && message < 0xC000) {
    if (form.Message) {
      form.Message(reinterpret_cast<WindowHandle>(window), message, wparam, lparam);
      SyncAll();
    }
    return 0;
  }
  switch (message) {
    case WM_COMMAND:
      Command(form_window, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_TIMER:
      TimerTick(form_window, wparam);
      return 0;
    case DM_GETDEFID:
      // IsDialogMessage asks for the default button when Enter is pressed; 0 means none, otherwise
      // the id comes with DC_HASDEFID in the high word.
      return form_window.default_button_id == 0
                 ? 0
                 : MAKELRESULT(form_window.default_button_id, DC_HASDEFID);
    case DM_SETDEFID:
      // Stored so that DM_GETDEFID answers with it.
      form_window.default_button_id = static_cast<int>(wparam);
      return TRUE;
    case WM_ACTIVATE:
      // Leaving the form keeps its focused control; coming back gives it the focus again.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        // Only a focused control of this form is remembered.
        form_window.focus = focus && IsChild(window, focus) ? focus : nullptr;
      } else if (form_window.focus && IsWindowEnabled(form_window.focus) &&
                 IsWindowVisible(form_window.focus)) {
        SetFocus(form_window.focus);
      } else {
        FocusFirstControl(form_window);
      }
      return 0;
    case WM_CLOSE:
      // Not passed to DefWindowProc, which would destroy the window; PersonMayClose decides, and
      // CloseForm then tears it down.
      if (PersonMayClose(form)) CloseForm(form);
      return 0;
    case WM_SIZE:
      if (form.ReSize) form.ReSize();
      return 0;
    case WM_SETCURSOR:
      if (busy_) {
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        // TRUE stops the default handling, which would set the class cursor.
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      // The high word holds the new vertical DPI; only the suggested position is taken, not the
      // suggested size.
      form_window.dpi = HIWORD(wparam);
      ApplyFonts(form_window);
      Layout(form_window);
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Win32Toolkit::Command(FormWindow& form_window, int id, int code) {
  const auto found =
      std::find_if(form_window.controls.begin(), form_window.controls.end(),
                   [id](const ControlWindow& control_window) { return control_window.id == id; });
  // A command whose id matches no listed control is ignored.
  if (found == form_window.controls.end()) return;
  Control* control = found->control;
  const HWND control_window = found->window;
  // A handler may close the form: nothing of form_window is used after it ran.
  if (auto* button = dynamic_cast<CommandButton*>(control)) {
    if (code == BN_CLICKED && button->Click) button->Click();
  } else if (auto* check = dynamic_cast<CheckBox*>(control)) {
    // The check box changes its model value; Sync then sets the shown check.
    if (code == BN_CLICKED) check->Toggle();
  } else if (auto* combo = dynamic_cast<ComboBox*>(control)) {
    if (code == CBN_SELCHANGE) {
      const LRESULT index = SendMessageW(control_window, CB_GETCURSEL, 0, 0);
      // CB_ERR means no item is selected, and the model keeps its index.
      if (index != CB_ERR) combo->SetListIndex(static_cast<int>(index));
    }
  }
  // Syncs every form, not only this one, since a handler may change any.
  SyncAll();
}

void Win32Toolkit::TimerTick(FormWindow& form_window, UINT_PTR id) {
  const auto found = std::find_if(form_window.timers.begin(), form_window.timers.end(),
                                  [id](const TimerWindow& timer) { return timer.id == id; });
  // A tick of a timer whose handler is still running, for instance because it runs DoEvents, is
  // dropped.
  if (found == form_window.timers.end() || found->ticking) return;
  Timer* timer = found->timer;
  // A WM_TIMER already queued when the timer was disabled is ignored.
  if (!timer->enabled || !timer->Tick) return;
  // Kept apart because form_window may be freed by the tick.
  const Form* form = form_window.form;
  found->ticking = true;
  timer->Tick();
  // The tick may have closed the form.
  if (FormWindow* still = Find(*form); still == &form_window) {
    for (TimerWindow& entry : form_window.timers) {
      // Cleared only while the FormWindow still exists; a closed form's entries went with it.
      if (entry.timer == timer) entry.ticking = false;
    }
  }
  SyncAll();
}

// Bringing the windows up to date ------------------------------------------------------

void Win32Toolkit::SyncAll() {
  for (const auto& [form, form_window] : forms_) Sync(*form_window);
}

void Win32Toolkit::Sync(FormWindow& form_window) {
  Form& form = *form_window.form;
  // Forms without a change are skipped whole.
  if (!form.HasChanges()) return;
  // Cleared first: what the windows' messages change on the way is marked anew.
  form.ClearChanges();
  if (form_window.caption != form.caption) {
    form_window.caption = form.caption;
    SetText(form_window.window, form.caption);
  }
  for (ControlWindow& shown : form_window.controls) {
    const Control& control = *shown.control;
    if (auto* combo = dynamic_cast<const ComboBox*>(&control)) {
      // A new item list refills the box; list_index becomes -2 so the selection is always sent
      // again, as -1 is the index that clears it.
      if (shown.items != combo->items) {
        SendMessageW(shown.window, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : combo->items) {
          SendMessageW(shown.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
        }
        shown.items = combo->items;
        shown.list_index = -2;
      }
      if (shown.list_index != combo->list_index) {
        SendMessageW(shown.window, CB_SETCURSEL, static_cast<WPARAM>(combo->list_index), 0);
        shown.list_index = combo->list_index;
      }
    } else if (auto* check = dynamic_cast<const CheckBox*>(&control)) {
      if (shown.check != check->value) {
        // Only the value 1 shows a check; 0 and any other value show none.
        SendMessageW(shown.window, BM_SETCHECK, check->value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
        shown.check = check->value;
      }
    } else if (auto* bar = dynamic_cast<const ProgressBar*>(&control)) {
      if (shown.min != bar->min || shown.max != bar->max) {
        // The range goes as low in wparam and high in lparam; the shown value is set below min so
        // the position is sent again, so a range of 0 to 100 leaves it at -1.
        SendMessageW(shown.window, PBM_SETRANGE32, static_cast<WPARAM>(bar->min), bar->max);
        shown.min = bar->min;
        shown.max = bar->max;
        shown.value = bar->min - 1;
      }
      if (shown.value != bar->value) {
        SendMessageW(shown.window, PBM_SETPOS, static_cast<WPARAM>(bar->value), 0);
        shown.value = bar->value;
      }
    }
    // Combo boxes and progress bars get no window text; labels get their caption through
    // LabelLines with CRLF line breaks.
    if (shown.caption != control.caption && !dynamic_cast<const ComboBox*>(&control) &&
        !dynamic_cast<const ProgressBar*>(&control)) {
      SetText(shown.window, dynamic_cast<const Label*>(&control)
                                ? LabelLines(control.caption, "\r\n")
                                : control.caption);
      shown.caption = control.caption;
    }
    if (shown.enabled != control.enabled) {
      EnableWindow(shown.window, control.enabled);
      shown.enabled = control.enabled;
    }
    if (shown.visible != control.visible) {
      ShowWindow(shown.window, control.visible ? SW_SHOW : SW_HIDE);
      shown.visible = control.visible;
    }
  }
  for (TimerWindow& timer : form_window.timers) {
    // A disabled timer or one with an interval of 0 or less wants no timer: enabled with -10 gives
    // 0, and the timer is killed.
    const int wanted = timer.timer->enabled ? std::max(0, timer.timer->interval_ms) : 0;
    if (wanted == timer.running_interval) continue;
    if (wanted == 0) {
      KillTimer(form_window.window, timer.id);
    } else {
      // SetTimer with the same id replaces a running timer with the new interval.
      SetTimer(form_window.window, timer.id, static_cast<UINT>(wanted), nullptr);
    }
    timer.running_interval = wanted;
  }
}

}  // namespace olma
