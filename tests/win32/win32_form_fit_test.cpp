// The launcher's three forms on the screen at the display's DPI: every control lies wholly
// inside its form's client area and its text fits it. scripts/test-windows.sh runs this at
// 96 and at 192 dots per inch (OLMA_EXPECT_DPI says which, so that a setting that did not
// take fails instead of passing at 96); with OLMA_SCREENSHOT_DIR each form is also kept
// there as a picture of the screen.
#include "platform/win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_text.h"
#include "ui/forms.h"

namespace olma::testing {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The window's client area on the screen as a 24-bit bitmap file. The frame is left out:
// on a display without a window manager nobody draws it.
void KeepScreenshot(HWND window, const std::string& path) {
  RECT frame{};
  GetClientRect(window, &frame);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&frame), 2);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  GdiFlush();
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + row * static_cast<DWORD>(height);
  if (FILE* out = _wfopen(Wide(path).c_str(), L"wb")) {
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    std::fwrite(bits, row, static_cast<std::size_t>(height), out);
    std::fclose(out);
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

class Win32FormFit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolkit_.usable()) {
      if (Environment("OLMA_REQUIRE_GUI") == "1") {
        FAIL() << "no desktop to make windows on, and OLMA_REQUIRE_GUI=1";
      }
      GTEST_SKIP() << "no desktop to make windows on (set OLMA_REQUIRE_GUI=1 to fail instead)";
    }
    // The longest texts the launcher puts on them.
    MainForm& frm1 = forms_.frm1;
    frm1.caption = "Install OLMA 5 Version 5.0.4435";
    frm1.lbl1.caption = "Program Revisionsnummer: 4435 Erstellt am:03.01.2020";
    frm1.lbl4.caption = "Sprache:";
    frm1.cb1.AddItem("Deutsch");
    frm1.cb1.AddItem("English");
    frm1.cb1.list_index = 0;
    frm1.cmd1.caption = "Installation jetzt starten...";
    frm1.lbl_ret.caption = "Results for:192.168.100.200\\nIPC_Status= 1024  \\nIPC is W5100";
    frm1.Close = [] {};
    forms_.frm2.caption = "Setup";
    forms_.frm5.lbl8.caption = "Setup_Driver_Package_x64.exe";
    forms_.frm5.lbl6.caption = "42%";
    forms_.frm5.pro1.value = 42;
  }

  // Shows the form, checks its controls and keeps its picture.
  void Check(Form& form) {
    toolkit_.ShowForm(form);
    const HWND window = reinterpret_cast<HWND>(toolkit_.Handle(form));
    ASSERT_NE(window, nullptr);
    // Drawn completely before anything is measured or kept.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    do {
      toolkit_.DoEvents();
    } while (GetQueueStatus(QS_ALLINPUT) != 0);
    const UINT dpi = WindowDpi(window);
    if (const std::string expected = Environment("OLMA_EXPECT_DPI"); !expected.empty()) {
      EXPECT_EQ(dpi, static_cast<UINT>(std::stoi(expected))) << form.name;
    }
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The client area is the design's size, frame and caption outside it.
    EXPECT_EQ(client.right - client.left, MulDiv(form.width_twips, static_cast<int>(dpi), 1440))
        << form.name;
    EXPECT_EQ(client.bottom - client.top, MulDiv(form.height_twips, static_cast<int>(dpi), 1440))
        << form.name;

    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t text[256] = {};
      GetWindowTextW(child, text, 256);
      wchar_t kind[64] = {};
      GetClassNameW(child, kind, 64);
      const std::string what = form.name + " " + Utf8(kind) + " \"" + Utf8(text) + "\"";
      RECT place{};
      GetWindowRect(child, &place);
      EXPECT_GE(place.left, client.left) << what;
      EXPECT_GE(place.top, client.top) << what;
      EXPECT_LE(place.right, client.right) << what;
      EXPECT_LE(place.bottom, client.bottom) << what;
      if (text[0] == 0) continue;
      // The text fits its control, in the control's font: labels wrap, buttons do not.
      const HDC dc = GetDC(child);
      const HGDIOBJ old =
          SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
      const int width = place.right - place.left;
      RECT needed{0, 0, width, 0};
      const bool label = std::wstring(kind) == L"Static";
      DrawTextW(dc, text, -1, &needed, DT_CALCRECT | (label ? DT_WORDBREAK : DT_SINGLELINE));
      SelectObject(dc, old);
      ReleaseDC(child, dc);
      if (label) {
        EXPECT_LE(needed.bottom, place.bottom - place.top) << what;
      } else {
        // Beside a check box's text is its box; a button's text has its edges.
        const int beside = ScaledToDpi(std::wstring(text) == L"Trace" ? 20 : 8, dpi);
        EXPECT_LE(needed.right + beside, width) << what;
      }
    }
    if (const std::string folder = Environment("OLMA_SCREENSHOT_DIR"); !folder.empty()) {
      KeepScreenshot(window, folder + "\\" + form.name + "-" + std::to_string(dpi) + "dpi.bmp");
    }
    toolkit_.HideForm(form);
  }

  Win32Toolkit toolkit_;
  Forms forms_;
};

TEST_F(Win32FormFit, TheMainFormsControlsLieInsideItsClientArea) {
  Check(forms_.frm1);
}

// The hand-off sets a height of the main form while it hides and shows it again: the
// person sees it at the size it first had.
TEST_F(Win32FormFit, TheMainFormIsShownAgainAtTheSizeItFirstHad) {
  MainForm& frm1 = forms_.frm1;
  toolkit_.ShowForm(frm1);
  const HWND window = reinterpret_cast<HWND>(toolkit_.Handle(frm1));
  RECT first{};
  GetWindowRect(window, &first);
  frm1.height_twips = 4875;
  toolkit_.DoEvents();
  toolkit_.HideForm(frm1);
  toolkit_.DoEvents();
  toolkit_.ShowForm(frm1);
  toolkit_.DoEvents();
  RECT again{};
  GetWindowRect(window, &again);
  EXPECT_EQ(again.right - again.left, first.right - first.left);
  EXPECT_EQ(again.bottom - again.top, first.bottom - first.top);
}

TEST_F(Win32FormFit, TheWaitFormsLabelLiesInsideItsClientArea) {
  Check(forms_.frm2);
}

TEST_F(Win32FormFit, TheProgressFormsControlsLieInsideItsClientArea) {
  Check(forms_.frm5);
}

}  // namespace
}  // namespace olma::testing
