#pragma once
#include "ui/keys.h"

namespace qf {
struct Program;

// How the Change/Exit menu, or one of its dialogs, was left: the program is to end, the disc
// start is to run again (after a change of disc or drive), a dialog was cancelled (the bar
// beeps and opens the menu again), or with a key for the bar: Left, Right, an accelerator, or
// a key a dialog had no use for.
enum class ChangeExitResult { end_program, restart_disc, cancelled, key };
struct ChangeExitOutcome {
  ChangeExitResult result = ChangeExitResult::cancelled;
  KeyCode key = 0;  // with ChangeExitResult::key
};

// The Change/Exit entry of the main bar.
ChangeExitOutcome run_change_exit_menu(Program& p);
// "Change the disc": the disc start again after Enter and a pause for the drive, cancelled on
// Escape, or a key.
ChangeExitOutcome change_disc_dialog(Program& p);
// "Enter the drive letter": the disc start again after a CD-ROM drive letter or Enter,
// cancelled on Escape, or a key.
ChangeExitOutcome change_drive_dialog(Program& p);
// "Are you sure you want to exit?"
enum class ExitAnswer { yes, no };
ExitAnswer confirm_exit(Program& p);
// The window's close button, wherever the program stands: the same question over the screen,
// which is left as it was on No; Yes ends the run (RunEnded closed), for run_program to end it
// as Change/Exit does.
void ask_before_closing(Program& p);
}  // namespace qf
