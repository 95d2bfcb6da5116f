// The program's window without a desktop: what reaches the program from it, and what it is
// given to show, over a window that records both.
#include "platform/host/program_window.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "platform/key_names.h"

namespace qf::platform {
namespace {

struct Shown {
  Frame frame;
  int area_width, area_height;
};

class RecordingWindow : public DesktopWindow {
 public:
  RecordingWindow(std::vector<WindowInput>& input, std::vector<Shown>& shown, int& full_screens)
      : input_(input), shown_(shown), full_screens_(full_screens) {}
  void show(const Frame& f, int w, int h) override { shown_.push_back({f, w, h}); }
  void hide() override {}
  void take_input(std::vector<WindowInput>& into) override {
    into.insert(into.end(), input_.begin(), input_.end());
    input_.clear();
  }
  void wait_input(int) override {}
  void toggle_full_screen() override { ++full_screens_; }
  bool numlock_on() const override { return true; }
  void size(int& w, int& h) const override {
    w = 1280;
    h = 960;
  }
  Frame shown_pixels() const override { return {}; }

 private:
  std::vector<WindowInput>& input_;
  std::vector<Shown>& shown_;
  int& full_screens_;
};

WindowInput at(WindowInput::Kind kind, int x, int y, int turn = 0) {
  WindowInput in;
  in.kind = kind;
  in.x = x;
  in.y = y;
  in.turn = turn;
  return in;
}

struct WindowFixture {
  std::vector<WindowInput> input;
  std::vector<Shown> shown;
  int full_screens = 0;
  std::unique_ptr<ProgramWindow> window;
  explicit WindowFixture(ProgramWindowOptions o = {}) {
    window = ProgramWindow::in(std::make_unique<RecordingWindow>(input, shown, full_screens), o, builtin_text_font());
  }
  std::vector<TerminalInput> inputs() {
    std::vector<TerminalInput> got;
    TerminalInput in({});
    while (window->next_input(in)) got.push_back(in);
    return got;
  }
};

// The text screen of 640 x 400 is centred in the window of 1280 x 960 at 2x: its cells are
// 16 x 32 pixels from (0, 80).
TEST(ProgramWindow, ClicksAndTheWheelAreOnTheTextScreensCells) {
  WindowFixture w;
  w.input = {at(WindowInput::Kind::click, 0, 80), at(WindowInput::Kind::click, 1279, 879),
             at(WindowInput::Kind::click, 408, 160), at(WindowInput::Kind::click, 600, 40),  // above the screen
             at(WindowInput::Kind::wheel, 640, 480, 1), at(WindowInput::Kind::wheel, 640, 480, -1)};
  const std::vector<TerminalInput> want{{{0, MOUSE_CLICK_SCAN}, {0, 0}},
                                        {{0, MOUSE_CLICK_SCAN}, {24, 79}},
                                        {{0, MOUSE_CLICK_SCAN}, {2, 25}},
                                        {{0, MOUSE_WHEEL_UP_SCAN}, {12, 40}},
                                        {{0, MOUSE_WHEEL_DOWN_SCAN}, {12, 40}}};
  EXPECT_EQ(w.inputs(), want);

  // At 4:3 the screen fills the window: a cell is 16 x 38.4 pixels.
  WindowFixture aspect({.aspect = true});
  aspect.input = {at(WindowInput::Kind::click, 0, 0), at(WindowInput::Kind::click, 1279, 959),
                  at(WindowInput::Kind::click, 408, 77)};
  const std::vector<TerminalInput> want_aspect{{{0, MOUSE_CLICK_SCAN}, {0, 0}},
                                               {{0, MOUSE_CLICK_SCAN}, {24, 79}},
                                               {{0, MOUSE_CLICK_SCAN}, {2, 25}}};
  EXPECT_EQ(aspect.inputs(), want_aspect);

  WindowFixture no_mouse({.mouse = false});
  no_mouse.input = {at(WindowInput::Kind::click, 408, 160), at(WindowInput::Kind::wheel, 408, 160, 1)};
  EXPECT_TRUE(no_mouse.inputs().empty());
}

// Closing is the close key (the program asks), or leaves a figure as Escape does; Alt+Enter is the
// full screen, no key; a dropped file is kept for the drive; keys are the keyboard's.
TEST(ProgramWindow, CloseFullScreenDropsAndKeys) {
  WindowFixture w;
  WindowInput close;
  close.kind = WindowInput::Kind::close;
  WindowInput alt_enter;
  alt_enter.kind = WindowInput::Kind::key;
  alt_enter.keycode = SDLK_RETURN;
  alt_enter.modifiers = KMOD_LALT;
  WindowInput f10 = alt_enter;
  f10.keycode = SDLK_F10;
  f10.modifiers = KMOD_NONE;
  WindowInput drop;
  drop.kind = WindowInput::Kind::drop;
  drop.text = "/discs/bible.cue";
  w.input = {close, alt_enter, f10, drop};
  const std::vector<TerminalInput> want{BiosKey{0, WINDOW_CLOSE_SCAN}, named_key("F10")};
  EXPECT_EQ(w.inputs(), want);
  EXPECT_EQ(w.full_screens, 1);
  EXPECT_EQ(w.window->take_drop(), std::filesystem::path("/discs/bible.cue"));
  EXPECT_EQ(w.window->take_drop(), std::nullopt);
  EXPECT_TRUE(w.window->numlock_on());

  // On a figure, closing is Escape and the mouse does nothing.
  EmulatedVga card;
  ASSERT_TRUE(card.set_mode(0x13));
  w.window->show(TextVideo(), card);
  w.input = {at(WindowInput::Kind::click, 408, 160), close};
  const std::vector<TerminalInput> on_figure{named_key("Esc")};
  EXPECT_EQ(w.inputs(), on_figure);
}

// The text screen over 640 x 400 (or 640 x 480 at 4:3), a figure as the card's frame over
// 640 x 480; the same screen is not given again.
TEST(ProgramWindow, ShowsTheTextScreenOrTheCardsFrameOnlyWhenChanged) {
  WindowFixture w;
  ASSERT_EQ(w.shown.size(), 1u);  // black at once
  TextVideo video;
  video.set_cursor_shape({0x20, 0});
  video.text_memory()[0] = 'Q';
  video.text_memory()[1] = 0x07;
  EmulatedVga card;
  w.window->show(video, card);
  w.window->show(video, card);
  ASSERT_EQ(w.shown.size(), 2u);
  EXPECT_EQ(w.shown[1].frame, render_text_screen(video.text_memory(), {0, 0, {0x20, 0}}, {}, builtin_text_font()));
  EXPECT_EQ(w.shown[1].area_height, 400);
  ASSERT_TRUE(card.set_mode(0x13));
  w.window->show(video, card);
  w.window->show(video, card);
  ASSERT_EQ(w.shown.size(), 3u);
  EXPECT_EQ(w.shown[2].frame, card.frame());
  EXPECT_EQ(w.shown[2].area_width, 640);
  EXPECT_EQ(w.shown[2].area_height, 480);
  ASSERT_TRUE(card.set_mode(3));
  w.window->show(video, card);
  EXPECT_EQ(w.shown.size(), 4u);

  WindowFixture aspect({.aspect = true});
  aspect.window->show(video, card);
  EXPECT_EQ(aspect.shown.back().area_height, 480);
}

}  // namespace
}  // namespace qf::platform
