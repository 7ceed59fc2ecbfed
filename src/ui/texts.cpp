#include "ui/texts.h"

#include <array>

#include "core/launcher.h"

namespace olma {
namespace {

constexpr std::string_view kEndMarker = "EOF";

// Both blocks have the same layout; entries the main form does not show stay empty.
// The German block is followed directly by the English one.
constexpr std::array<std::string_view, 48> kTextBlocks = {
    // German
    "Program Revisionsnummer: ", " Erstellt am:", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "Sprache:", "Installation jetzt starten...", "", "", "", "", "", "", kEndMarker,
    // English
    "Program Revision is: ", " Built date:", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "Language:", "Start installation now...", "", "", "", "", "", "", kEndMarker};

constexpr std::size_t kEnglishBlockStart = 24;

}  // namespace

std::string RevisionLine(const Launcher& launcher) {
  const auto& texts = launcher.ui.texts;
  return texts[kTextRevision] + std::string(kRevisionText) + texts[kTextBuilt] +
         std::string(kBuildDate) + "\n";
}

void LoadTexts(Launcher& launcher) {
  MainForm& frm1 = launcher.forms.frm1;
  std::size_t position;
  if (frm1.cb1.list_index == 0) {
    position = 0;
    launcher.settings.language = "GE";
  } else if (frm1.cb1.list_index == 1) {
    position = kEnglishBlockStart;
    launcher.settings.language = "EN";
  } else {
    return;  // nothing selected: the texts stay as they are
  }
  for (std::size_t index = 0;; ++index, ++position) {
    launcher.ui.texts[index] = std::string(kTextBlocks[position]);
    if (kTextBlocks[position] == kEndMarker) break;
  }
  frm1.lbl1.SetCaption(RevisionLine(launcher));
  frm1.lbl4.SetCaption(launcher.ui.texts[kTextLanguage]);
  frm1.cmd1.SetCaption(launcher.ui.texts[kTextStartButton]);
}

}  // namespace olma
