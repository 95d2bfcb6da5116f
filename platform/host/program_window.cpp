/*
 * Draws the program's text screen or the card's graphics frame into one desktop window, and turns
 * the window's events into program input. Drawing compares the present state with what was drawn
 * last, so an unchanged screen is not drawn again. Asking for an input or for a dropped file pumps
 * the same events into two queues, so neither question loses what the other is after. Whether the
 * last picture was a figure also decides how a close and the mouse are treated.
 */
#include "platform/host/program_window.h"

#include "platform/key_names.h"

namespace qf::platform {

ProgramWindow::ProgramWindow(std::unique_ptr<DesktopWindow> window, const ProgramWindowOptions& options, TextFont font)
    : window_(std::move(window)), options_(options), font_(std::move(font)) {}

std::unique_ptr<ProgramWindow> ProgramWindow::open(const ModuleFolders& modules, const ProgramWindowOptions& options,
                                                   TextFont font, std::string& error) {
  if (!host_has_desktop()) {
    error = "no desktop to open a window on ($DISPLAY and $WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  // Looked for before it is opened, so that the message can tell a module that is not installed
  // from a video system that does not start.
  if (find_host_module(modules, WINDOW_MODULE).empty()) {
    error = std::string("the window module ") + WINDOW_MODULE + " is not installed";
    return nullptr;
  }
  std::unique_ptr<DesktopWindow> window = open_host_module<DesktopWindow>(modules, WINDOW_MODULE, WINDOW_FACTORY);
  if (!window) {
    error = "the desktop's video system does not start";
    return nullptr;
  }
  return in(std::move(window), options, std::move(font));
}

std::unique_ptr<ProgramWindow> ProgramWindow::in(std::unique_ptr<DesktopWindow> window, const ProgramWindowOptions& options,
                                                 TextFont font) {
  // The constructor is private, out of reach of std::make_unique, hence the plain new.
  auto w = std::unique_ptr<ProgramWindow>(new ProgramWindow(std::move(window), options, std::move(font)));
  // Up at once, black, as a monitor is before the program draws.
  w->window_->show(render_text_screen(TextMemory{}, {}, {}, w->font_), TEXT_PIXEL_WIDTH, w->text_area_height());
  return w;
}

void ProgramWindow::show(const TextVideo& video, const EmulatedVga& card) {
  if (card.graphics_on()) {
    Frame frame = card.frame();
    // A frame of width 0 leaves the previous picture standing. The saved frame counts only while
    // graphics_ is set: after a spell of text, the same figure must be drawn again because the
    // window no longer shows it.
    if (frame.width == 0 || (shown_any_ && graphics_ && frame == shown_frame_)) return;
    window_->show(frame, MONITOR_WIDTH, MONITOR_HEIGHT);
    shown_frame_ = std::move(frame);
    graphics_ = shown_any_ = true;
    return;
  }
  const TextMemory& cells = video.text_memory();
  const TextCursor cursor{video.cursor_row(), video.cursor_column(), video.cursor_shape()};
  BlinkPhase phase = blink_phase_at(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count());
  // A phase that changes nothing on this screen is no reason to draw it again.
  bool blinking = false;
  // Each cell is a character byte and then an attribute byte, so the odd places hold the
  // attributes, and bit 7 asks for blinking: 0x9F blinks, 0x1F does not.
  for (std::size_t at = 1; at < cells.size() && !blinking; at += 2) blinking = (cells[at] & 0x80) != 0;
  if (!blinking) phase.characters = true;
  int first = 0, last = -1;
  cursor_scan_lines(cursor.shape, first, last);
  // A first line beyond the last is a cursor without scan lines; its phase is pinned too, or the
  // comparison below would see a change at each blink.
  if (first > last) phase.cursor = true;
  if (shown_any_ && !graphics_ && cells == shown_cells_ && phase == shown_phase_ && cursor.row == shown_cursor_.row &&
      cursor.column == shown_cursor_.column && cursor.shape.start == shown_cursor_.shape.start &&
      cursor.shape.end == shown_cursor_.shape.end)
    return;
  window_->show(render_text_screen(cells, cursor, phase, font_), TEXT_PIXEL_WIDTH, text_area_height());
  shown_cells_ = cells;
  shown_cursor_ = cursor;
  shown_phase_ = phase;
  graphics_ = false;
  shown_any_ = true;
}

MousePlace ProgramWindow::cell_at(int x, int y) const {
  int width = 0, height = 0;
  window_->size(width, height);
  const PictureArea a = picture_area(width, height, TEXT_PIXEL_WIDTH, text_area_height());
  // The picture need not fill the window, so points beside it are turned away first. This also
  // keeps the division below from meeting a zero size.
  if (a.width <= 0 || a.height <= 0 || x < a.x || y < a.y || x >= a.x + a.width || y >= a.y + a.height) return {};
  // Multiplying before dividing keeps the precision: with 80 columns across a picture 1280 wide,
  // an offset of 639 gives 51120 / 1280 = 39, and the last offset, 1279, gives 79.
  return {(y - a.y) * TEXT_ROWS / a.height, (x - a.x) * TEXT_COLUMNS / a.width};
}

void ProgramWindow::pump() {
  taken_.clear();
  window_->take_input(taken_);
  for (const WindowInput& in : taken_) {
    switch (in.kind) {
      case WindowInput::Kind::close:
        // Closing asks as Change/Exit does, wherever the program stands; a figure is left by it
        // as by Escape.
        inputs_.push_back(graphics_ ? named_key("Esc") : BiosKey{0, WINDOW_CLOSE_SCAN});
        break;
      case WindowInput::Kind::click:
      case WindowInput::Kind::wheel: {
        // The mouse is on the text screen's cells; on a figure it does nothing.
        if (!options_.mouse || graphics_) break;
        const MousePlace at = cell_at(in.x, in.y);
        if (at.row < 0) break;
        // Only the sign of a turn counts: a turn of 3 gives a single wheel-up input, just as 1
        // does.
        const std::uint8_t scan = in.kind == WindowInput::Kind::click ? MOUSE_CLICK_SCAN
                                  : in.turn > 0                       ? MOUSE_WHEEL_UP_SCAN
                                                                      : MOUSE_WHEEL_DOWN_SCAN;
        inputs_.push_back(TerminalInput({0, scan}, at));
        break;
      }
      case WindowInput::Kind::drop: drops_.push_back(in.text); break;
      case WindowInput::Kind::key:
        if (is_full_screen_key(in.keycode, in.modifiers)) {
          window_->toggle_full_screen();
          break;
        }
        [[fallthrough]];
      case WindowInput::Kind::text:
        for (const BiosKey k : decoder_.take(in)) inputs_.push_back(k);
        break;
    }
  }
}

bool ProgramWindow::input_waiting() {
  pump();
  return !inputs_.empty();
}

bool ProgramWindow::next_input(TerminalInput& input) {
  if (!input_waiting()) return false;
  input = inputs_.front();
  inputs_.pop_front();
  return true;
}

// Hands out one path a call, oldest first, so several files dropped together take several calls.
// Keys met while pumping stay queued for next_input().
std::optional<std::filesystem::path> ProgramWindow::take_drop() {
  pump();
  if (drops_.empty()) return std::nullopt;
  std::filesystem::path p = std::move(drops_.front());
  drops_.pop_front();
  return p;
}

}  // namespace qf::platform
