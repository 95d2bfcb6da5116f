// Figures in a terminal without a desktop: the bytes that the terminal-picture module draws a
// frame with, those that take it off again, and what each kind of terminal is taken to show.
#include "platform/host/terminal_picture.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <string>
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

 private:
  std::unique_ptr<TerminalPictures> pictures_ = open_terminal_pictures(host_module_folders());
};

TEST_F(TerminalPicture, BlocksInDirectColourFillA43AreaRowByRow) {
  const std::string out = terminal_picture(two_colours(640, 480), {TerminalGraphics::blocks, TerminalColours::direct}, 80, 25, 0, 0);
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[1;1H"));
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

TEST(TerminalLooks, TheTerminalsAnswersToTheGraphicsQueries) {
  struct Case {
    std::string answers;
    bool complete, sixels, kitty;
  } cases[] = {
      {"", false, false, false},
      {"\x1b[?1;2c", true, false, false},                    // a plain VT100-type answer
      {"\x1b[?62;4;22c", true, true, false},                 // sixels
      {"\x1b[?64;14;4", false, false, false},                // not yet complete
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true},  // kitty graphics
      {"\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;44c", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.empty() ? "" : c.answers.substr(1));
    TerminalAbilities a;
    EXPECT_EQ(read_graphics_answers(c.answers, a), c.complete);
    EXPECT_EQ(a.answers_sixels, c.sixels);
    EXPECT_EQ(a.answers_kitty, c.kitty);
  }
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
