#pragma once
// The notices that frame a run: welcome, extension missing, publisher, disclaimer, update
// notice and exit notice.
namespace qf {

struct Program;

// Draws the welcome screen (message block 0, or the built-in one); the caller reads the keys.
void show_welcome_screen(Program& p);
// The CD-ROM extension is missing or too old: a dialog that waits for Escape.
void show_extension_missing_dialog(Program& p);
// The disc's publisher screen (\publish.txt), shown for a moment; nothing without the file.
void show_publisher_screen(Program& p);
// The disc's disclaimer (\disclaim.txt), accepted with Enter (a disc without one needs no
// answer) or refused with Escape.
enum class DisclaimerAnswer { accepted, refused };
DisclaimerAnswer show_disclaimer(Program& p);
// The disc carries a newer copy of the program; waits for a key.
void show_update_notice(Program& p);
// The last screen of a run (message block 2, or the built-in one).
void show_exit_notice(Program& p);

}  // namespace qf
