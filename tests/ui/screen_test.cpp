// The screen primitives: clipping, range checks, frames, monochrome mapping, keys and ticks.
#include <gtest/gtest.h>

#include "tests/support/program_fixture.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace qf {
namespace {

TEST(Screen, PutStringClipsAtColumn79) {
  test::ProgramFixture f;
  fill_area(f.p(), 0, 0, 24, 79, 7);
  // Column 79 is the last, so only a and b land; c and d are dropped, not wrapped to the start of
  // row 1, which is why that cell is checked too.
  put_string(f.p(), 0, 78, "abcd", 31);
  EXPECT_EQ(f.ch(0, 78), 'a');
  EXPECT_EQ(f.ch(0, 79), 'b');
  EXPECT_EQ(f.ch(1, 0), ' ');
  EXPECT_EQ(f.attr(1, 0), 7);
  put_string(f.p(), 25, 0, "x", 31);
  put_string(f.p(), 0, 80, "x", 31);
  put_string(f.p(), -1, 0, "x", 31);
  EXPECT_EQ(f.row(0).substr(0, 5), "     ");
}

TEST(Screen, RangeChecksWriteNothing) {
  test::ProgramFixture f;
  fill_area(f.p(), 0, 0, 24, 79, 7);
  // The top row, 5, is below the bottom row, 4, so the area is empty and 113 must not turn up in
  // the sweep at the end.
  fill_area(f.p(), 5, 0, 4, 79, 113);
  EXPECT_EQ(draw_box(f.p(), 0, 0, 5, 80, 1, 3), -1);
  EXPECT_EQ(draw_box(f.p(), 0, 0, 5, 10, 3, 3), -1);
  EXPECT_EQ(set_attr_run(f.p(), 25, 0, 3, 113), -1);
  EXPECT_EQ(put_char(f.p(), 0, 80, 'x', 7), -1);
  EXPECT_EQ(set_cursor(f.p(), 0, 80), -1);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(f.attr(r, c), 7);
      ASSERT_EQ(f.ch(r, c), ' ');
    }
}

TEST(Screen, AttrRunStopsAtColumn79) {
  test::ProgramFixture f;
  fill_area(f.p(), 0, 0, 24, 79, 7);
  put_string(f.p(), 3, 70, "0123456789", 7);
  // Twenty cells from column 70 would reach column 89; the run is cut to ten and still counts as a
  // success, unlike a start off the screen, which returns -1.
  EXPECT_EQ(set_attr_run(f.p(), 3, 70, 20, 113), 0);
  for (int c = 0; c < 80; ++c) EXPECT_EQ(f.attr(3, c), c >= 70 ? 113 : 7) << c;
  EXPECT_EQ(f.row(3).substr(70), "0123456789");  // characters untouched
  EXPECT_EQ(f.attr(4, 0), 7);
  set_attr_run(f.p(), 5, 0, 0, 113);
  set_attr_run(f.p(), 5, 0, -3, 113);
  EXPECT_EQ(f.attr(5, 0), 7);
}

TEST(Screen, DrawBoxCornersAndStyles) {
  test::ProgramFixture f;
  fill_area(f.p(), 0, 0, 24, 79, 7);
  ASSERT_EQ(draw_box(f.p(), 2, 3, 5, 9, 1, 3), 0);
  EXPECT_EQ(f.ch(2, 3), 218);
  EXPECT_EQ(f.ch(2, 9), 191);
  EXPECT_EQ(f.ch(5, 3), 192);
  EXPECT_EQ(f.ch(5, 9), 217);
  EXPECT_EQ(f.ch(2, 5), 196);
  EXPECT_EQ(f.ch(4, 3), 179);
  EXPECT_EQ(f.ch(3, 5), ' ');  // inside untouched
  EXPECT_EQ(f.attr(3, 5), 7);
  EXPECT_EQ(f.attr(2, 3), 3);
  // Top and bottom share row 10; 200 and 188 are the lower corners of the double frame in code
  // page 437, so the bottom edge is what remains.
  ASSERT_EQ(draw_box(f.p(), 10, 10, 10, 12, 2, 3), 0);  // one row: corners win
  EXPECT_EQ(f.ch(10, 10), 200);
  EXPECT_EQ(f.ch(10, 11), 205);
  EXPECT_EQ(f.ch(10, 12), 188);
}

TEST(Screen, MonochromeMapping) {
  test::ProgramFixture f;
  f.p().ui.display_kind = DisplayKind::monochrome;
  // Text follows the background, attr / 16: 0 and 1 (7, 3, 31) give 15, while 3, 4 and 7 (63, 79,
  // 113) give the inverse 112. Fills give 7 and frames 15 for all of these.
  const struct {
    int attr, text, fill;
  } cases[] = {{31, 15, 7}, {113, 112, 7}, {7, 15, 7}, {79, 112, 7}, {3, 15, 7}, {63, 112, 7}, {0x1F, 15, 7}};
  for (const auto& c : cases) {
    put_string(f.p(), 0, 0, "x", c.attr);
    EXPECT_EQ(f.attr(0, 0), c.text) << c.attr;
    set_attr_run(f.p(), 1, 0, 1, c.attr);
    EXPECT_EQ(f.attr(1, 0), c.text) << c.attr;
    fill_area(f.p(), 2, 0, 2, 0, c.attr);
    EXPECT_EQ(f.attr(2, 0), c.fill) << c.attr;
    draw_box(f.p(), 3, 0, 4, 1, 1, c.attr);
    EXPECT_EQ(f.attr(3, 0), 15) << c.attr;
  }
}

TEST(Screen, CursorVisibility) {
  test::ProgramFixture f;
  set_cursor_visible(f.p(), 1);
  EXPECT_EQ(f.machine.video.cursor_shape().start, 0);
  EXPECT_EQ(f.machine.video.cursor_shape().end, 7);
  set_cursor_visible(f.p(), 0);
  EXPECT_TRUE(f.machine.video.cursor_shape().hidden());
  f.p().ui.display_kind = DisplayKind::monochrome;
  set_cursor_visible(f.p(), 1);
  EXPECT_EQ(f.machine.video.cursor_shape().end, 12);
}

TEST(Keys, ReadKeyCodes) {
  test::ProgramFixture f;
  f.keys("Delete F1 a Enter Esc Alt-X Shift-F3 PgDn Shift-Tab");
  // Keys without a character come back as 1000 plus their scan code: F1 is 59, so 1059, and Alt-X
  // is 45, so 1045. Delete is the exception, with 127.
  const KeyCode expected[] = {127, 1059, 'a', 13, 27, 1045, 1086, 1081, 1015};
  for (KeyCode k : expected) EXPECT_EQ(read_key(f.p()), k);
}

TEST(Keys, RawCharGivesZeroThenScanCode) {
  test::ProgramFixture f;
  f.keys("F1 y");
  EXPECT_EQ(read_raw_char(f.p()), 0);
  EXPECT_EQ(read_raw_char(f.p()), 59);
  EXPECT_EQ(read_raw_char(f.p()), 'y');
}

TEST(Keys, KeypadAndAccelerators) {
  const std::pair<KeyCode, KeyCode> keypad[] = {{'1', KEY_END}, {'2', KEY_DOWN}, {'3', KEY_PGDN}, {'4', KEY_LEFT},
                                                {'5', '5'},     {'6', KEY_RIGHT}, {'7', KEY_HOME}, {'8', KEY_UP},
                                                {'9', KEY_PGUP}, {'0', '0'},     {'a', 'a'}};
  for (auto [in, out] : keypad) EXPECT_EQ(keypad_to_cursor(in), out) << in;
  // The codes above 1000 are Alt with E, P, S, D, X, C and B. X counts only with Alt: plain x and
  // X are refused below.
  for (KeyCode k : std::initializer_list<KeyCode>{'B', 'c', 'D', 'e', 'P', 's', 1018, 1025, 1031, 1032, 1045, 1046, 1048})
    EXPECT_TRUE(is_menu_accelerator(k)) << k;
  for (KeyCode k : std::initializer_list<KeyCode>{'a', 'x', 'X', 13, 27, 1059, 1030, 1077}) EXPECT_FALSE(is_menu_accelerator(k)) << k;
}

TEST(Ticks, DelayAcrossMidnightEndsOnTheNextTick) {
  test::ProgramFixture f;
  // The clock starts on the last tick of the day, so the tick count falls back to 0 during the
  // wait and by itself never reaches start plus one.
  f.machine.clock.set_start({}, platform::TICKS_PER_DAY - 1);
  const auto before = f.machine.clock.elapsed();
  delay_ticks(f.p(), 1);
  EXPECT_EQ(f.machine.clock.elapsed() - before, 1u);
  // A longer wait across midnight also ends on time, not a day later.
  f.machine.clock.set_start({}, platform::TICKS_PER_DAY - 2);
  // The first wait crossed midnight, so a day offset left by it must not carry over to the clock
  // just set back. Two ticks lead to midnight and three follow, five in all.
  f.p().ui.tick_day_offset = 0;
  delay_ticks(f.p(), 5);
  EXPECT_EQ(f.machine.clock.elapsed(), 5u);
}

TEST(Ticks, BeepSoundsAndWaits) {
  test::ProgramFixture f;
  beep(f.p());
  beep(f.p(), 880, 4);
  ASSERT_EQ(f.machine.speaker.tones.size(), 2u);
  EXPECT_EQ(f.machine.speaker.tones[0], (platform::Tone{200, 1}));
  EXPECT_EQ(f.machine.speaker.tones[1], (platform::Tone{880, 4}));
  // The clock has moved by both lengths, 1 + 4 ticks: beep returns only when its tone is over.
  EXPECT_EQ(f.machine.clock.elapsed(), 5u);
}

}  // namespace
}  // namespace qf
