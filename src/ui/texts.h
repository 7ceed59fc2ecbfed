#pragma once

#include <string>
#include <string_view>

namespace olma {

struct Launcher;

inline constexpr int kRevision = 4435;
inline constexpr std::string_view kRevisionText = "4435";
inline constexpr std::string_view kBuildDate = "03.01.2020";

// Text table indexes the main form uses.
inline constexpr int kTextRevision = 0;
inline constexpr int kTextBuilt = 1;
inline constexpr int kTextLanguage = 15;
inline constexpr int kTextStartButton = 16;

// Loads the block of the language selected in cb1, sets the language code and applies
// the texts to the main form.
void LoadTexts(Launcher& launcher);

// The revision line of lbl1 from the loaded texts.
std::string RevisionLine(const Launcher& launcher);

}  // namespace olma
