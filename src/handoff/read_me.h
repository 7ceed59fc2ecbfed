#pragma once

#include <string>

namespace olma {

struct Launcher;

// Opens the read-me of the chosen language from the start folder akt_path through a
// one-line batch file st.bat in the work folder, run in the start folder; a path that the
// batch file cannot carry is opened directly with the shell instead.
void OpenReadMe(Launcher& launcher, const std::string& work_folder, const std::string& akt_path);

}  // namespace olma
