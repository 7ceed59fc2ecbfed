#pragma once

namespace olma {

struct Launcher;

// The start button: hands the computer over to the product's setup program.
void cmd1_Click(Launcher& launcher);

}  // namespace olma
