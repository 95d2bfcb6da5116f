/*
 * Asks for a target name in a window, then copies one document there beneath a short header of
 * banner, path, date and titles. The key loop edits the name, and Enter creates the target, writes
 * header and document through one handle, and commits only if both went out in full. A bad name or
 * a failed write returns to the prompt with the name kept, while an unreadable source ends the
 * dialog, since another name would not help.
 */
#include "output/copy_to_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "disc/disc_dialogs.h"
#include "documents/document_store.h"
#include "output/print.h"
#include "output/print_layout.h"
#include "ui/messages.h"
#include "ui/help.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int NAME_ROW = 10;
constexpr int NAME_COLUMN = 28;
constexpr int TARGET_NAME_MAX = 40;
constexpr long COPY_BUFFER = 512;
constexpr std::string_view CANNOT_OPEN_TARGET = " Cannot open output file -- any key to resume ";

// "/tmp/a" and "~/a" go to the host's file system, while "C:\A.TXT" stays a DOS path.
bool is_host_path(std::string_view name) { return !name.empty() && (name[0] == '/' || name[0] == '~'); }

// The copy is written whole or not at all: an older file stays as it was until the new copy is
// complete on the disk.
int create_file(platform::Dos& dos, const std::string& name) {
  return is_host_path(name) ? dos.create_whole_host_file(name) : dos.create_whole(name);
}

void show_field(Screen& s, const std::string& name) {
  // The blanks go down first, so that a shorter name leaves nothing of a longer one behind.
  put_string(s, NAME_ROW, NAME_COLUMN, std::string(TARGET_NAME_MAX, '_'), BLUE_ON_GREY);
  put_string(s, NAME_ROW, NAME_COLUMN, name, BLUE_ON_GREY);
}

// A failure on the prompt's row; after a key the same name can be edited again.
void report_on_prompt_row(Screen& s, const std::string& name, std::string_view message) {
  beep(s, 200, 1);
  set_cursor_visible(s, 0);
  put_string(s, NAME_ROW, NAME_COLUMN, message, FLASHING_WHITE_ON_RED);
  read_key(s);
  set_cursor_visible(s, 1);
  // The message can be wider than the field: the 46 characters of CANNOT_OPEN_TARGET reach column
  // 73, the field only column 67. The row is therefore cleared before the field is redrawn.
  fill_area(s, NAME_ROW, 26, NAME_ROW, 78, GREY_ON_BLACK);
  show_field(s, name);
}

bool write_all(platform::Dos& dos, int handle, std::string_view bytes) {
  // A short count, as a full disk gives, is a failure too.
  return dos.write(handle, bytes.data(), static_cast<long>(bytes.size())) == static_cast<long>(bytes.size());
}

enum class CopyResult { done, write_failed, source_unreadable };

// Writes the header and the document; `unread` says why a document could not be read, when
// its store knows.
CopyResult write_copy(Screen& s, DocumentStore& store, std::string_view path, PathPlace place,
                      const DocumentOrigin& origin, int target, const std::string& date, std::string& unread) {
  platform::Dos& dos = s.platform.dos;
  bool ok = write_all(dos, target, get_banner_line(s) + "\n");
  ok = ok && write_all(dos, target, format_text("    File: %s         %s\r\n", std::string(path).c_str(), date.c_str()));
  // Only a path with ".tab" in it gets a From line; its title is cut to 70 characters.
  if (ok && path.find(".tab") != std::string_view::npos)
    ok = write_all(dos, target, format_text("    From: %.70s\r\n", std::string(origin.title).c_str()));
  ok = ok && write_all(dos, target, format_text("Database: %.70s\r\n\r\n\r\n", std::string(origin.database_title).c_str()));
  if (!ok) return CopyResult::write_failed;
  // Binary mode and raw reads carry the document's bytes over unchanged.
  DocumentFile doc = store.open_at(path, ReadMode::binary, place);
  unread = doc.fault().reason;
  // A header without its document is no copy.
  if (!doc || doc.seek_raw(0, platform::SeekOrigin::set) != 0) return CopyResult::source_unreadable;
  char buffer[COPY_BUFFER];
  long copied = 0;
  // A document of 1300 bytes goes out as 512, 512 and 276; the next read gives 0 and ends the
  // loop.
  for (long n; (n = doc.read_raw(buffer, COPY_BUFFER)) > 0; copied += n)
    if (!write_all(dos, target, std::string_view(buffer, static_cast<std::size_t>(n)))) return CopyResult::write_failed;
  // A read that failed, or a file that ended early, cut the document short.
  unread = doc.fault().reason;
  // The loop ends alike on the end of the file and on an error, so the total is checked against
  // the length.
  return copied == doc.length() && !doc.failed() ? CopyResult::done : CopyResult::source_unreadable;
}

}  // namespace

void copy_to_file(Screen& s, DocumentStore& store, std::string_view path, const DocumentOrigin& origin, PathPlace place) {
  if (!s.ui.window(WindowId::copy_to_file).created) make_window(s, window_spec(WindowId::copy_to_file));
  open_window(s, WindowId::copy_to_file);
  put_string(s, 8, 26, " Enter the full path and file name of where you want ", WHITE_ON_CYAN);
  put_string(s, 9, 26, " a copy of this material placed on your hard disk:   ", WHITE_ON_CYAN);
  set_cursor(s, NAME_ROW, NAME_COLUMN);
  set_cursor_visible(s, 1);
  std::string name;
  show_field(s, name);
  for (;;) {
    const KeyCode k = read_key(s);
    if (k == KEY_ESCAPE) break;
    if (k == KEY_ENTER) {
      const std::string date = date_text(s.platform.clock.now());
      platform::Dos& dos = s.platform.dos;
      const std::optional<std::string> home = dos.get_env("HOME");
      const bool no_home = !name.empty() && name[0] == '~' && (!home || home->empty());
      // With an empty name or no home folder nothing is created, and -1 leads to a message below.
      const int target = name.empty() || no_home ? -1 : create_file(dos, name);
      if (no_home) {
        report_on_prompt_row(s, name, " HOME is not set: no folder for ~ -- any key ");
      } else if (target < 0) {
        report_on_prompt_row(s, name, CANNOT_OPEN_TARGET);
      } else {
        std::string unread;
        CopyResult r = write_copy(s, store, path, place, origin, target, date, unread);
        // A full disk must not pass for a finished copy: only a whole one is put in place.
        if (r == CopyResult::done) {
          if (dos.commit(target)) break;
          r = CopyResult::write_failed;
        } else {
          dos.close(target);
        }
        // A failed write or commit passes this test and goes back to editing.
        if (r == CopyResult::source_unreadable) {
          show_cannot_open_file(s, path, unread);
          break;
        }
        report_on_prompt_row(s, name, " Write failed, copy incomplete -- any key ");
      }
    } else if (k == KEY_BACKSPACE || k == KEY_DELETE) {
      if (!name.empty()) {
        name.pop_back();
        // The name is already shorter here, so its size gives the column of the character just
        // removed.
        put_char(s, NAME_ROW, NAME_COLUMN + static_cast<int>(name.size()), '_', BLUE_ON_GREY);
      }
    } else if (k == KEY_F1) {
      show_help(s, HelpTopic::copy_to_file);
    } else if (k < KEY_EXTENDED && k >= ' ' && k <= '~' && static_cast<int>(name.size()) < TARGET_NAME_MAX) {
      // Drawn before the name grows: the first character lands in column 28, the 40th in column
      // 67. Further ones only beep.
      put_char(s, NAME_ROW, NAME_COLUMN + static_cast<int>(name.size()), static_cast<std::uint8_t>(k), BLUE_ON_GREY);
      name.push_back(static_cast<char>(k));
    } else {
      beep(s, 200, 1);
    }
    // Reached after every key that does not leave the loop, so the cursor returns to the name's
    // end even after help or a message.
    set_cursor(s, NAME_ROW, NAME_COLUMN + static_cast<int>(name.size()));
  }
  set_cursor_visible(s, 0);
  close_window(s, WindowId::copy_to_file);
}

}  // namespace qf
