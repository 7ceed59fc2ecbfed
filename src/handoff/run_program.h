#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace olma {

struct Form;
struct Launcher;

// Starts a command line (program path and arguments, or a batch file) as it stands and
// returns when the program has ended, processing events all the while. With hide_flag 1 the
// form is hidden two seconds after a successful start. A failed start is shown to the
// person. The program's exit code, or nullopt when it could not be started.
std::optional<std::uint32_t> RunProgram(Launcher& launcher, const std::string& command_line,
                                        int hide_flag, Form& form);

}  // namespace olma
