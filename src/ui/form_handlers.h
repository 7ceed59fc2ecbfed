/*
 * Main and progress form event handlers; each receives the whole launcher state.
 */
#pragma once

namespace olma {

struct Launcher;

void frm1_Load(Launcher& launcher);
void cb1_Click(Launcher& launcher);
void chk1_Click(Launcher& launcher);
void frm1_Close(Launcher& launcher);
void frm1_ReSize(Launcher& launcher);
void tmr2_Timer(Launcher& launcher);

}  // namespace olma
