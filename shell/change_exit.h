#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;

inline constexpr KeyCode CHANGE_EXIT_END = 13;       // end the program
inline constexpr KeyCode CHANGE_EXIT_RESTART = 27;   // run the disc start again
inline constexpr KeyCode CHANGE_EXIT_CANCELLED = 7;  // a dialog was cancelled

// The Change/Exit entry of the main bar: 13 ends the program, 27 restarts the disc loop,
// 7 after a cancelled dialog, or a key for the bar.
KeyCode run_change_exit_menu(Program& p);
// "Change the disc": 27 after Enter and a pause for the drive, 7 on Escape, or a key.
KeyCode change_disc_dialog(Program& p);
// "Enter the drive letter": 27 after a CD-ROM drive letter or Enter, 7 on Escape, or a key.
KeyCode change_drive_dialog(Program& p);
// "Are you sure you want to exit?": 1 yes, 0 no.
int confirm_exit(Program& p);
}  // namespace qf
