#pragma once
// What the user is shown when the disc, or a file on it, cannot be opened.
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct Screen;

// Waits for one key press and consumes all of it (an extended key included), so that nothing
// of it reaches the next screen.
void wait_any_key(Screen& s);

// The disc in the drive carries no MENUTEXT.IDX: a full-screen notice and one key. `reason`,
// when the disc could not be read at all (a damaged image, a BIN file missing), is shown below
// the notice with what to do, and below it the notes of what was read otherwise than the image
// says (a BIN found in another case), so that the user learns what to mend.
void show_not_a_disc_screen(Screen& s, std::string_view reason = {}, const std::vector<std::string>& notes = {});
// A document, table or figure file that cannot be opened or read; written over the current
// screen. `reason`, when one is known (UTF-8, as the document store gives it), is written on
// the lines below the dialog's own, in its colours, broken at blanks.
void show_cannot_open_file(Screen& s, std::string_view path, std::string_view reason = {});
// A reason (UTF-8) in the screen's characters, broken at blanks into at most `most` lines of at
// most `width` characters; what does not fit is cut.
std::vector<std::string> reason_lines(std::string_view reason, std::size_t width, std::size_t most);
// MENUTEXT.DAT cannot be opened, or the catalogue cannot be read whole. `reason`, when one is
// known (UTF-8), is written on the lines between the dialog's questions and its farewell, in
// its colours, broken at blanks.
void show_cannot_find_database(Screen& s, std::string_view reason = {});

}  // namespace qf
