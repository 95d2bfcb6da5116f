#include "figures/figure_display.h"

#include <functional>
#include <string>
#include <utility>

#include "disc/cd_rom.h"
#include "disc/disc_dialogs.h"
#include "disc/disc_state.h"
#include "documents/document_state.h"
#include "figures/display_state.h"
#include "figures/figure_print.h"
#include "figures/image_display.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr int REASON_TOGGLE = 2, REASON_AGAIN = 3;
// Why a picture could not be printed, below the printer error: lines that the console's 80
// columns hold without running on (CR LF), a few of them.
constexpr std::size_t CONSOLE_REASON_WIDTH = 79;
constexpr std::size_t CONSOLE_REASON_LINES = 4;

// The card's screen for a picture opened by `open`.
FigureScreen figure_screen(Screen& s, DisplayState& display, std::function<ImageDecoder(std::string_view)> open) {
  // The callback keeps a reference to the Screen, which must outlive the result.
  return {display, s.platform.adapter, std::move(open), [&s] {
            // Takes all waiting keys and tells whether Escape was among them. read_key stands
            // before the || so that keys behind an Escape are removed too; other keys pressed
            // meanwhile are lost.
            bool escape = false;
            while (key_waiting(s)) escape = read_key(s) == KEY_ESCAPE || escape;
            return escape;
          }};
}

bool can_play(const DiscState& disc, std::string_view sound) { return !sound.empty() && !disc.cd_audio_unavailable; }

// F7: 0 when printed (or not a picture that prints), else the printer error shown; `unread`
// says why when the picture could not be read whole.
int print_shown_figure(Screen& s, const PrinterSettings& settings, DocumentStore& store, std::string_view path,
                       std::string& unread) {
  if (!is_scf_picture(path)) return 0;
  const FigurePrinter to{s.platform.dos, s.platform.printer,
                         [&s](int frequency, int ticks) {
                           beep(s, frequency, ticks);
                           delay_ticks(s, static_cast<std::uint32_t>(ticks));
                         },
                         [&s] {
                           bool escape = false;
                           while (key_waiting(s)) escape = read_key(s) == KEY_ESCAPE || escape;
                           s.platform.clock.idle();
                           return !escape;
                         }};
  const int printed = print_figure(to, settings, open_image(store, path), &unread);
  // Stopped with Escape: back to the figure, as after a printout.
  return printed == FIGURE_PRINT_STOPPED ? 0 : printed;
}

// The figure screen's keys, in the words of the viewer's status line, for a host that has room
// to show them beside the picture: only the keys that do something for this picture.
std::string figure_key_hint(bool sound, bool prints, const DisplayState& d) {
  std::string hint = "F3 Next (shift=rev)";
  if (sound) hint += ", Enter Sound";
  if (prints) hint += ", F7 Print";
  if (d.standard_display) hint += d.grey ? ", F4 Colour, Space Redraw" : ", F4 Grey, Space Redraw";
  return hint + ", ESC Back";
}

}  // namespace

void return_to_text_mode(Screen& s, int mode) {
  s.platform.adapter.set_caption({});
  platform::VideoBiosCall call{.ax = static_cast<std::uint16_t>(mode & 0xFF)};
  s.platform.adapter.video_bios(call, {});
  set_display_mode(s, mode);
}

void show_full_screen_picture(Screen& s, DisplayState& display, std::string_view path) {
  display.standard_display = false;
  FigureScreen screen = figure_screen(s, display, [&s](std::string_view at) { return open_image(s.platform.dos, at); });
  display_image(screen, path);
}

FigureResult show_figure(const DocumentParts& parts, std::string_view path, std::string_view sound,
                         std::string_view document_directory) {
  Screen& p = parts.screen;
  DisplayState& d = parts.display;
  d.standard_display = false;
  if (d.image_mode == 0) {
    console_print(p, " Your monitor is not capable of displaying this image\n");
    console_print(p, " Press any key to continue..\n");
    beep(p);
    read_key(p);
    return FigureResult::refused;
  }
  const int text_mode = parts.text_mode;
  FigureScreen screen =
      figure_screen(p, d, [&store = parts.documents.store](std::string_view at) { return open_image(store, at); });
  // A picture that cannot be read whole is not shown as if it were: back in text mode, the
  // dialog of a file that cannot be opened says why, and the figure ends.
  const auto unreadable = [&](std::string_view at, std::string_view reason) {
    return_to_text_mode(p, text_mode);
    show_cannot_open_file(p, at, reason);
    return FigureResult::closed;
  };
  std::string shown(path);
  int result = display_image(screen, shown);
  if (result == DRAW_NOT_FOUND) {
    // The figures menu builds "X:\QF\dddd\name"; the picture may stand in the document's own
    // directory instead. When it is not there either, the reason told is the first place's if
    // its file is there but could not be read.
    const std::string first = screen.unread;
    if (shown.size() >= 10 && document_directory.size() >= 8) shown.replace(6, 4, document_directory.substr(4, 4));
    result = display_image(screen, shown);
    if (result == DRAW_NOT_FOUND) return unreadable(path, first.empty() ? screen.unread : first);
  }
  if (!screen.unread.empty()) return unreadable(shown, screen.unread);
  if (result < 0 && !d.standard_display) {
    return_to_text_mode(p, text_mode);
    return FigureResult::closed;
  }
  if (result >= 0 && can_play(parts.disc, sound)) play_audio_clip(p, p.platform.cdrom, parts.disc, sound, ClipScreen::figure);
  if (result > 0) {
    return_to_text_mode(p, text_mode);
    show_error_code_dialog(p, WindowId::error_code, result);
    return FigureResult::closed;
  }
  for (;;) {
    p.platform.adapter.set_caption(figure_key_hint(can_play(parts.disc, sound), is_scf_picture(shown), d));
    const KeyCode k = read_key(p);
    switch (k) {
      case KEY_ESCAPE:
        return_to_text_mode(p, text_mode);
        return FigureResult::closed;
      case KEY_F3:
        return_to_text_mode(p, text_mode);
        return FigureResult::next;
      case KEY_SHIFT_F3:
        return_to_text_mode(p, text_mode);
        return FigureResult::previous;
      case KEY_ENTER:
        if (can_play(parts.disc, sound)) play_audio_clip(p, p.platform.cdrom, parts.disc, sound, ClipScreen::figure);
        else beep(p);
        break;
      case KEY_SPACE:
      case KEY_F4:
        if (!d.standard_display) {
          beep(p);
        } else if (display_standard_vga(screen, shown, k == KEY_F4 ? REASON_TOGGLE : REASON_AGAIN) == DRAW_NOT_FOUND ||
                   !screen.unread.empty()) {
          return unreadable(shown, screen.unread);
        }
        break;
      case KEY_F7: {
        std::string unread;
        if (const int printed = print_shown_figure(p, parts.printer, parts.documents.store, shown, unread); printed != 0) {
          return_to_text_mode(p, text_mode);
          console_print(p, "Printer Error " + std::to_string(printed) + "\nHit any key to continue.\n");
          // A picture that could not be read says why, on the lines below.
          for (const std::string& line : reason_lines(unread, CONSOLE_REASON_WIDTH, CONSOLE_REASON_LINES))
            console_print(p, line + "\n");
          read_key(p);
          return FigureResult::closed;
        }
        break;
      }
      default:
        beep(p);
        break;
    }
  }
}

}  // namespace qf
