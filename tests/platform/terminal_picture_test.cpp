// Figures in a terminal without a desktop: the bytes that the terminal-picture module draws a
// frame with, those that take it off again, and what each kind of terminal is taken to show.
#include "platform/host/terminal_picture.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qf::platform {
namespace {

// Left half red, right half blue.
Frame two_colours(int width, int height) {
  Frame f{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) f.rgb.insert(f.rgb.end(), {std::uint8_t(x < width / 2 ? 63 : 0), 0, std::uint8_t(x < width / 2 ? 0 : 63)});
  return f;
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The terminal-picture module, where the program finds it.
class TerminalPicture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(pictures_, nullptr) << "no " << TERMINAL_PICTURE_MODULE << " beside the tests"; }
  std::string terminal_picture(const Frame& frame, const TerminalLook& look, int columns, int rows, int cell_width,
                               int cell_height) {
    return pictures_->picture(frame, look, columns, rows, cell_width, cell_height);
  }
  // The figure as the terminal shows it, with its key hint.
  std::string shown(const Frame& frame, const TerminalLook& look, const TerminalSize& size, std::string_view hint) {
    return platform::terminal_picture(*pictures_, frame, look, size, hint);
  }

 private:
  std::unique_ptr<TerminalPictures> pictures_ = open_terminal_pictures(host_module_folders());
};

TEST_F(TerminalPicture, BlocksInDirectColourFillA43AreaRowByRow) {
  const std::string out = terminal_picture(two_colours(640, 480), {TerminalGraphics::blocks, TerminalColours::direct}, 80, 25, 0, 0);
  // On a black screen, from the top-left cell.
  EXPECT_TRUE(out.starts_with("\x1b[0;40m\x1b[H\x1b[2J\x1b[0m\x1b[1;1H"));
  // Cells twice as high as wide: 25 rows of 67 cells are 4:3; each row after the first is
  // placed by a cursor move, none by a line end.
  EXPECT_EQ(out.find('\n'), std::string::npos);
  EXPECT_EQ(count(out, ";1H"), 25);
  EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[26;1H"), std::string::npos);
  // The DAC's 63 is full intensity.
  EXPECT_NE(out.find(";2;255;0;0m"), std::string::npos);
  EXPECT_NE(out.find(";2;0;0;255m"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\x1b[0m"));
}

// The parameters of the first "ESC [ ... final" after `at` (0: none there).
std::string after(const std::string& s, const std::string& start, char final_byte) {
  const std::size_t at = s.find(start);
  if (at == std::string::npos) return "";
  const std::size_t end = s.find(final_byte, at + start.size());
  return end == std::string::npos ? "" : s.substr(at + start.size(), end - at - start.size());
}

// As the terminal shows a figure: from the top-left cell, inside every row but the last, which
// holds the figure screen's keys; a pixel picture no larger than the cells it covers, which
// the terminal's cell size gives; sixels of an unknown cell size as character cells.
TEST_F(TerminalPicture, AFigureKeepsInsideTheWindowAboveTheKeyHint) {
  const Frame f = two_colours(640, 480);
  const std::string hint = "F3 Next (shift=rev), F7 Print, ESC Back";
  struct Case {
    TerminalGraphics graphics;
    TerminalSize size;
    int max_width, max_height;  // pixels (sixels) or cells (kitty, blocks)
  } cases[] = {
      {TerminalGraphics::sixels, {80, 25, 6, 13}, 480, 24 * 13},     // xterm's default font
      {TerminalGraphics::sixels, {132, 43, 10, 20}, 1320, 42 * 20},
      {TerminalGraphics::sixels, {40, 10, 8, 16}, 320, 9 * 16},      // a short window: the height decides
      {TerminalGraphics::kitty, {80, 25, 0, 0}, 80, 24},             // kitty places by cells
      {TerminalGraphics::kitty, {200, 60, 9, 18}, 200, 59},
      {TerminalGraphics::blocks, {80, 25, 0, 0}, 80, 24},
      {TerminalGraphics::sixels, {80, 25, 0, 0}, 80, 24},            // no cell size: blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows));
    const std::string out = shown(f, {c.graphics, TerminalColours::direct}, c.size, hint);
    const std::size_t first_cell = out.find("\x1b[1;1H");
    ASSERT_NE(first_cell, std::string::npos);
    if (c.graphics == TerminalGraphics::sixels && c.size.cell_known()) {
      // DCS P1 ; P2 ; P3 q " Pan ; Pad ; Ph ; Pv: the raster's width and height.
      const std::size_t dcs = out.find("\x1bP");
      ASSERT_GT(dcs, first_cell);
      int pan = 0, pad = 0, width = 0, height = 0;
      ASSERT_EQ(std::sscanf(out.c_str() + out.find('"', dcs) + 1, "%d;%d;%d;%d", &pan, &pad, &width, &height), 4);
      EXPECT_LE(width, c.max_width);
      EXPECT_LE(height, c.max_height);
      // Filling the window as far as 4:3 lets it: its width or its height.
      EXPECT_TRUE(width > c.max_width - 2 * c.size.cell_width || height > c.max_height - 2 * c.size.cell_height)
          << width << " x " << height;
    } else if (c.graphics == TerminalGraphics::kitty) {
      const std::string control = after(out, "\x1b_Ga=T,", ';');
      int columns = 0, rows = 0;
      ASSERT_NE(control.find(",c="), std::string::npos) << control;
      std::sscanf(control.c_str() + control.find(",c=") + 3, "%d", &columns);
      std::sscanf(control.c_str() + control.find(",r=") + 3, "%d", &rows);
      EXPECT_LE(columns, c.max_width);
      EXPECT_LE(rows, c.max_height);
    } else {
      EXPECT_EQ(out.find("\x1bP"), std::string::npos);
      EXPECT_NE(out.find("\x1b[" + std::to_string(c.max_height) + ";1H"), std::string::npos);
      EXPECT_EQ(out.find("\x1b[" + std::to_string(c.max_height + 1) + ";1H"), std::string::npos);
    }
    // The keys on the last row, centred, white on red.
    const std::string last_row = "\x1b[" + std::to_string(c.size.rows) + ";";
    const std::size_t at = out.rfind(last_row);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(out.find("\x1b[1;37;41m" + hint, at), std::string::npos);
    EXPECT_TRUE(out.ends_with(hint + "\x1b[0m"));
  }
  // Too narrow a window for the hint cuts it; no hint, no last row written.
  EXPECT_TRUE(shown(f, {}, {20, 10, 0, 0}, hint).ends_with("\x1b[10;1H\x1b[1;37;41mF3 Next (shift=rev)\x1b[0m"));
  EXPECT_EQ(shown(f, {}, {80, 25, 0, 0}, "").find("\x1b[25;"), std::string::npos);
  EXPECT_TRUE(shown(f, {}, {0, 0, 0, 0}, hint).empty());
}

TEST_F(TerminalPicture, FewerColoursWhereTheTerminalHasFewer) {
  const Frame f = two_colours(320, 200);
  for (const TerminalColours c : {TerminalColours::colours256, TerminalColours::colours16, TerminalColours::colours8}) {
    const std::string out = terminal_picture(f, {TerminalGraphics::blocks, c}, 80, 25, 0, 0);
    EXPECT_EQ(out.find(";2;"), std::string::npos) << "no 24-bit colour";
    EXPECT_FALSE(out.empty());
  }
}

TEST_F(TerminalPicture, PixelGraphicsWhereTheTerminalHasThem) {
  const Frame f = two_colours(640, 480);
  EXPECT_NE(terminal_picture(f, {TerminalGraphics::sixels, TerminalColours::direct}, 80, 25, 10, 20).find("\x1bP"),
            std::string::npos);
  EXPECT_NE(terminal_picture(f, {TerminalGraphics::kitty, TerminalColours::direct}, 80, 25, 10, 20).find("\x1b_G"),
            std::string::npos);
  EXPECT_NE(terminal_picture_erase({TerminalGraphics::kitty, TerminalColours::direct}).find("\x1b_Ga=d"), std::string::npos);
  EXPECT_EQ(terminal_picture_erase({TerminalGraphics::blocks, TerminalColours::direct}).find("\x1b_G"), std::string::npos);
  EXPECT_TRUE(terminal_picture({}, {}, 80, 25, 0, 0).empty());
}

TEST_F(TerminalPicture, WithoutColoursOrUnicodePlainCharacters) {
  const Frame f = two_colours(320, 200);
  const std::string none = terminal_picture(f, {TerminalGraphics::blocks, TerminalColours::none, true}, 80, 25, 0, 0);
  EXPECT_FALSE(none.empty());
  // Its only attribute codes are resets and reverse video: no colour.
  for (std::size_t at = none.find("\x1b["); at != std::string::npos; at = none.find("\x1b[", at + 1)) {
    const std::size_t end = none.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && none[end] == 'm') {
      const std::string sgr = none.substr(at + 2, end - at - 2);
      EXPECT_TRUE(sgr == "0" || sgr == "7" || sgr == "27" || sgr.empty()) << sgr;
    }
  }
  const std::string ascii = terminal_picture(f, {TerminalGraphics::blocks, TerminalColours::colours8, false}, 80, 25, 0, 0);
  for (char c : ascii) EXPECT_TRUE(static_cast<unsigned char>(c) < 128) << static_cast<int>(static_cast<unsigned char>(c));
  // The picture's bytes leave the cursor alone: the terminal front end hides and shows it.
  EXPECT_EQ(none.find("?25"), std::string::npos);
}

TEST(TerminalLooks, TheLookFollowsTheTerminalsColoursAndAnswers) {
  struct Case {
    int colours;
    const char* colorterm;
    bool sixels, kitty;
    TerminalGraphics graphics;
    TerminalColours look;
  } cases[] = {
      {8, "", false, false, TerminalGraphics::blocks, TerminalColours::colours8},          // xterm, screen
      {-1, "", false, false, TerminalGraphics::blocks, TerminalColours::none},             // vt100
      {-1, "truecolor", false, false, TerminalGraphics::blocks, TerminalColours::none},
      {16, "", false, false, TerminalGraphics::blocks, TerminalColours::colours16},        // xterm-16color
      {256, "", false, false, TerminalGraphics::blocks, TerminalColours::colours256},      // screen-256color
      {256, "truecolor", false, false, TerminalGraphics::blocks, TerminalColours::direct},
      {8, "24bit", false, false, TerminalGraphics::blocks, TerminalColours::direct},
      {256, "yes", false, false, TerminalGraphics::blocks, TerminalColours::colours256},
      {256, "", true, false, TerminalGraphics::sixels, TerminalColours::colours256},
      {256, "truecolor", true, true, TerminalGraphics::kitty, TerminalColours::direct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " " + c.colorterm);
    const TerminalLook look = choose_terminal_look({c.colours, c.colorterm, true, c.sixels, c.kitty});
    EXPECT_EQ(look.graphics, c.graphics);
    EXPECT_EQ(look.colours, c.look);
  }
  EXPECT_FALSE(choose_terminal_look({256, "", false, false, false}).unicode);
}

// The answers to the queries, among keys typed meanwhile: the graphics, the cell size (or the
// text area), and what is left for the keys.
TEST(TerminalLooks, TheTerminalsAnswersToTheQueries) {
  struct Case {
    std::string answers;
    bool complete, sixels, kitty;
    int cell_width, cell_height, area_width, area_height;
    std::string typed;
  } cases[] = {
      {"", false, false, false, 0, 0, 0, 0, ""},
      {"\x1b[?1;2c", true, false, false, 0, 0, 0, 0, ""},                      // a plain VT100-type answer
      {"\x1b[?62;4;22c", true, true, false, 0, 0, 0, 0, ""},                   // sixels
      {"\x1b[?64;14;4", false, false, false, 0, 0, 0, 0, ""},                  // not yet complete
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true, 0, 0, 0, 0, ""},  // kitty graphics
      {"\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;44c", true, false, false, 0, 0, 0, 0, ""},
      // xterm: the cell size (height, width), not the area, which it keeps to itself.
      {"\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, false, 6, 13, 0, 0, ""},
      {"\x1b[4;325;480t\x1b[?62;c", true, false, false, 0, 0, 480, 325, ""},
      // Reports without their numbers, or of other kinds, say nothing of the size.
      {"\x1b[6;;6t\x1b[8;25;80t\x1b[?1;2c", true, false, false, 0, 0, 0, 0, ""},
      // Keys typed while the answers came are kept, in order, sequences whole.
      {"a\x1b[A\x1b[6;20;10tq\x1b[?1;2cz", true, false, false, 10, 20, 0, 0, "a\x1b[Aqz"},
      {"\x1b", false, false, false, 0, 0, 0, 0, "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.empty() ? "" : c.answers.substr(1));
    TerminalAbilities a;
    std::string typed;
    EXPECT_EQ(read_terminal_answers(c.answers, a, typed), c.complete);
    EXPECT_EQ(a.answers_sixels, c.sixels);
    EXPECT_EQ(a.answers_kitty, c.kitty);
    EXPECT_EQ(a.cell_width, c.cell_width);
    EXPECT_EQ(a.cell_height, c.cell_height);
    EXPECT_EQ(a.area_width, c.area_width);
    EXPECT_EQ(a.area_height, c.area_height);
    EXPECT_EQ(typed, c.typed);
  }
}

// Inside tmux or screen the kitty query, an application string, would become the window's
// title: it is not sent there; the size and device queries are sent everywhere, the device
// attributes last.
TEST(TerminalLooks, NoApplicationStringIsSentInsideAMultiplexer) {
  struct Case {
    const char* term;
    bool tmux, sty, multiplexer;
  } cases[] = {
      {"xterm-256color", false, false, false}, {"xterm-256color", true, false, true}, {"xterm", false, true, true},
      {"tmux-256color", false, false, true},   {"screen.xterm-256color", false, false, true}, {"linux", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(inside_multiplexer(c.term, c.tmux, c.sty), c.multiplexer);
  }
  EXPECT_EQ(terminal_queries(true), "\x1b[16t\x1b[14t\x1b[c");
  EXPECT_TRUE(terminal_queries(false).starts_with("\x1b_G"));
  EXPECT_TRUE(terminal_queries(false).ends_with("\x1b[16t\x1b[14t\x1b[c"));
}

// The cell size: the window's own report first, else the answer for the cell, else the text
// area shared out among the cells.
TEST(TerminalLooks, TheCellSizeComesFromTheWindowElseTheAnswers) {
  TerminalAbilities cell, area, none;
  cell.cell_width = 9, cell.cell_height = 18;
  area.area_width = 800, area.area_height = 500;
  const TerminalSize reported{80, 25, 7, 14}, unreported{80, 25, 0, 0};
  EXPECT_EQ(with_cell_size(reported, cell).cell_width, 7);
  EXPECT_EQ(with_cell_size(unreported, cell).cell_height, 18);
  EXPECT_EQ(with_cell_size(unreported, area).cell_width, 10);
  EXPECT_EQ(with_cell_size(unreported, area).cell_height, 20);
  EXPECT_FALSE(with_cell_size(unreported, none).cell_known());
}

// A module that is missing, or a file of its name that is no module, draws nothing and does no
// harm; the next folder's module is taken.
TEST(TerminalPictureModule, AMissingOrDamagedModuleIsNoModule) {
  test::TempFolder t;
  t.write(TERMINAL_PICTURE_MODULE, "not a module");
  EXPECT_EQ(open_terminal_pictures({}), nullptr);
  EXPECT_EQ(open_terminal_pictures({t.path() / "missing"}), nullptr);
  EXPECT_EQ(open_terminal_pictures({t.path()}), nullptr);
  ModuleFolders both{t.path() / "missing"};
  for (const auto& f : host_module_folders()) both.push_back(f);
  EXPECT_NE(open_terminal_pictures(both), nullptr);
}

}  // namespace
}  // namespace qf::platform
