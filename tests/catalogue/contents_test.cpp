// The contents as the user walks it: levels, remembered places, the bar's keys, and documents
// opened one after another.
#include "catalogue/contents.h"

#include <gtest/gtest.h>

#include "documents/viewer.h"
#include "tests/catalogue/entry_list_fixture.h"
#include "tests/documents/viewer_fixture.h"

namespace qf {
namespace {

using namespace test;
using test::Screen;  // the captured screen, not the program's drawing surface

// Record numbers of the fixture catalogue.
std::vector<std::string> bible_catalogue(std::string_view head_code = "BIBLE") {
  std::vector<std::string> r(50, other_record());
  r[0] = header_record("Quillfinder demo");
  r[2] = heading("KJV", 4, "King James Bible", "KJV");
  r[3] = heading(head_code, 0, "The Bible");
  r[4] = heading("OT", 10, "Old Testament");
  r[5] = heading("NT", 20, "New Testament");
  r[6] = title_entry("PRE00001.txt", "Preface");
  r[10] = heading("GEN", 30, "Genesis");
  r[11] = heading("EXO", 40, "Exodus");
  r[20] = title_entry("MAT00001.txt", "Matthew 1");
  r[21] = audio_entry("05060708.aud", "attached to Matthew 1");
  r[22] = audio_entry("05060709.aud", "Matthew read aloud");
  r[24] = heading("ELSEWHERE", 0, "Beyond the list");
  r[30] = audio_entry("01020304.aud", "Genesis read aloud");
  r[31] = title_entry("GEN00001.txt", "Genesis 1");
  r[32] = title_entry("GEN00002.txt", "Genesis 2");
  r[34] = heading("ELSEWHERE", 0, "Not in the list");
  r[40] = title_entry("EXO00001.txt", "Exodus 1");
  return r;
}

struct ContentsFixture : ViewerFixture {
  explicit ContentsFixture(const std::vector<std::string>& rs = bible_catalogue()) {
    disc.write("MENUTEXT.DAT", records(rs));
    // Record 3, the first database entry, names record 4 as its section head.
    p().catalogue.open_records(machine.dos, "MENUTEXT.DAT");
    for (const char* name : {"PRE00001.txt", "MAT00001.txt", "GEN00001.txt", "GEN00002.txt", "EXO00001.txt"})
      document(name, std::string("Text of ") + name + "\r\n");
    prepare_contents(p().catalogue, p().contents, p().entries, 0);
  }
  KeyCode run(std::string_view keys) {
    this->keys(keys);
    return show_contents(p(), p().catalogue, p().contents, p().entries, 0);
  }
  // The entry texts highlighted on a screen, top to bottom.
  static std::vector<std::string> highlighted(const Screen& s) {
    std::vector<std::string> out;
    for (int r = 1; r < 24; ++r) {
      std::string t;
      for (int c = 0; c < 80; ++c)
        if (s.attr(r, c) == 113 && s.row(r)[static_cast<std::size_t>(c)] != ' ') t += s.row(r)[static_cast<std::size_t>(c)];
      if (!t.empty()) out.push_back(t);
    }
    return out;
  }
};

TEST(Contents, LevelOneWindowAndItsEntries) {
  ContentsFixture f;
  EXPECT_EQ(f.run("@screen Esc"), KEY_ESCAPE);
  const Screen& s = f.shots[0];
  // Three entries; the longest has 13 characters: w = 15, left = 21, rows 3 to 7.
  EXPECT_EQ(s.row(3)[21], '\xda');
  EXPECT_EQ(s.text(4).substr(21), "\xb3 Old Testament \xb3");
  EXPECT_EQ(s.text(5).substr(23), "New Testament \xb3");
  EXPECT_EQ(s.text(6).substr(23), "Preface       \xb3");
  EXPECT_EQ(s.attr(4, 22), 113);
  EXPECT_EQ(s.attr(5, 22), 31);
  EXPECT_NE(s.row(24).find("Use: Arrow Keys to Move, Enter Key to Select, F1 for Help"), std::string::npos);
  // Leaving clears the status line.
  EXPECT_EQ(f.attr(24, 0), 7);
  EXPECT_FALSE(f.p().ui.window(contents_level_window(1)).open);
}

TEST(Contents, EachLevelRemembersItsPlace) {
  ContentsFixture f;
  EXPECT_EQ(f.run("Enter Down @screen Enter @screen Esc Esc Esc"), KEY_ESCAPE);
  ASSERT_EQ(f.shots.size(), 2u);
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[0]), (std::vector<std::string>{"OldTestament", "Exodus"}));
  EXPECT_NE(f.shots[0].row(24).find("Arrow Keys Move, Enter Key Selects, ESCape to prev menu, F1 for Help"),
            std::string::npos);
  // Level 3's window opens two rows below level 2's.
  EXPECT_EQ(f.shots[1].text(8).find("Exodus 1") != std::string::npos, true);

  f.shots.clear();
  EXPECT_EQ(f.run("@screen Enter @screen Esc Esc"), KEY_ESCAPE);
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[0]), (std::vector<std::string>{"OldTestament"}));
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[1]), (std::vector<std::string>{"OldTestament", "Exodus"}));
}

TEST(Contents, ChoosingAnotherEntryForgetsDeeperLevels) {
  ContentsFixture f;
  f.run("Enter Down Enter Esc Esc Down Enter Esc Up Enter @screen Esc Esc");
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[0]), (std::vector<std::string>{"OldTestament", "Genesis"}));
}

TEST(Contents, BarKeysAtLevelOneOnly) {
  const std::pair<const char*, KeyCode> cases[] = {
      {"Left", KEY_LEFT}, {"Right", KEY_RIGHT}, {"s", 's'}, {"Alt-P", KEY_ALT_P},
      {"Enter Left Right s Esc Esc", KEY_ESCAPE}, {"x Esc", KEY_ESCAPE},
  };
  for (const auto& [keys, result] : cases) {
    ContentsFixture f;
    EXPECT_EQ(f.run(keys), result) << keys;
    const int beeps = std::string_view(keys) == "Enter Left Right s Esc Esc" ? 3 : std::string_view(keys) == "x Esc" ? 1 : 0;
    EXPECT_EQ(f.beeps(), beeps) << keys;
  }
}

TEST(Contents, ArrowsStopAtTheEnds) {
  ContentsFixture f;
  f.run("Up Down Down Down @screen End Home @screen PgDn @screen PgUp Esc");
  EXPECT_EQ(f.beeps(), 2);
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[0]), (std::vector<std::string>{"Preface"}));
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[1]), (std::vector<std::string>{"OldTestament"}));
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[2]), (std::vector<std::string>{"Preface"}));
}

TEST(Contents, DocumentsOneAfterAnother) {
  ContentsFixture f;
  // A search made before is not the one that found these documents.
  f.p().search.criteria.operators[0] = QueryOperator::AND;
  f.p().search.criteria.lines[0] = "light";
  // Genesis 1, F3 to Genesis 2 (printed), F3 on the last document: back to the list with a
  // beep (the audio entry after it is no document).
  const KeyCode k = f.run("Enter Enter Enter @screen F3 @screen F7 F3 @screen Esc Esc Esc");
  EXPECT_EQ(k, KEY_ESCAPE);
  ASSERT_EQ(f.shots.size(), 3u);
  EXPECT_NE(f.shots[0].text(0).find(" Genesis 1"), std::string::npos);
  EXPECT_EQ(f.shots[0].text(1), "Text of GEN00001.txt");
  EXPECT_NE(f.shots[1].text(0).find(" Genesis 2"), std::string::npos);
  EXPECT_EQ(f.shots[1].text(1), "Text of GEN00002.txt");
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[2]).back(), "Genesis2");
  EXPECT_EQ(f.beeps(), 1);
  EXPECT_FALSE(f.p().ui.window(WindowId::viewer).open);
  const std::string printout = f.machine.printer.output("LPT1");
  EXPECT_NE(printout.find("File: \\QF\\GEN0\\GEN00002.txt"), std::string::npos) << printout;
  EXPECT_NE(printout.find("Searched: No search criteria specified."), std::string::npos) << printout;
}

TEST(Contents, ShiftF3OnTheFirstEntryBeeps) {
  ContentsFixture f;
  f.run("Enter Enter Enter Shift-F3 @screen Esc Esc Esc");
  EXPECT_EQ(f.beeps(), 1);
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[0]).back(), "Genesis1");
}

TEST(Contents, TitleEntryAtLevelOneOpensItsDocument) {
  ContentsFixture f;
  // The title entry follows a heading with a number: it is still a leaf.
  f.run("End Enter @screen Esc Esc");
  EXPECT_EQ(f.shots[0].text(1), "Text of PRE00001.txt");
}

bool shows(const Screen& s, std::string_view text) {
  for (int r = 0; r < 25; ++r)
    if (s.row(r).find(text) != std::string::npos) return true;
  return false;
}

TEST(Contents, AudioRecordsAreEntriesOnlyInAudioSections) {
  ContentsFixture other;
  other.run("Enter Enter @screen Esc Esc Down Enter @screen Esc Esc");
  EXPECT_TRUE(shows(other.shots[0], "Genesis 1"));
  EXPECT_FALSE(shows(other.shots[0], "Genesis read aloud"));
  EXPECT_FALSE(shows(other.shots[0], "Not in the list"));
  // A stand-alone audio record as the last entry: the record after it ends the list.
  EXPECT_TRUE(shows(other.shots[1], "Matthew 1"));
  EXPECT_FALSE(shows(other.shots[1], "Matthew read aloud"));
  EXPECT_FALSE(shows(other.shots[1], "attached"));
  EXPECT_FALSE(shows(other.shots[1], "Beyond the list"));

  ContentsFixture audio(bible_catalogue("AU_BIBLE"));
  audio.run("Enter Enter @screen Enter @screen Esc Esc Esc");
  EXPECT_TRUE(shows(audio.shots[0], "Genesis read aloud"));
  EXPECT_FALSE(shows(audio.shots[0], "Not in the list"));
  // Enter on an audio entry plays it from the disc's audio track and keeps the list.
  EXPECT_FALSE(audio.machine.cdrom.requests.empty());
  EXPECT_TRUE(shows(audio.shots[1], "Genesis read aloud"));
}

TEST(Contents, SectionWithoutEntries) {
  std::vector<std::string> rs = bible_catalogue();
  rs[4] = other_record();
  ContentsFixture f(rs);
  EXPECT_EQ(f.run("Down PgDn PgUp End Home Up Enter Esc"), KEY_ESCAPE);
  EXPECT_EQ(f.beeps(), 7);
}

// A level of 30 entries, every third of them two lines long: 40 lines, 18 of them visible.
std::vector<std::string> long_level() {
  std::vector<std::string> r(50, other_record());
  r[0] = header_record("x");
  r[2] = heading("KJV", 4, "King James Bible", "KJV");
  r[3] = heading("BIBLE", 0, "The Bible");
  for (int i = 0; i < 30; ++i) {
    std::string text = "Entry " + std::to_string(i + 1);
    if (i % 3 == 2) text += std::string(60, '.') + " and its second line";
    r[static_cast<std::size_t>(4 + i)] = title_entry("E" + std::to_string(1000000 + i) + ".txt", text);
  }
  return r;
}

// The first word pair ("Entry n") of row r inside the level-1 window, or "".
std::string entry_on(const Screen& s, int r) {
  const std::string t = s.row(r);
  const std::size_t at = t.find("Entry ");
  if (at == std::string::npos) return "";
  return t.substr(at, t.find_first_of(" .", at + 6) - at);
}

TEST(Contents, PagingOverEntriesOfSeveralLines) {
  ContentsFixture f(long_level());
  // Window rows 3 to 22: lines on rows 4 to 21.
  f.run("@screen PgDn @screen End @screen PgUp @screen Home Down Down Down Down Down Down Down Down Down Down Down Down "
        "Down Down @screen Esc");
  ASSERT_EQ(f.shots.size(), 5u);
  EXPECT_EQ(entry_on(f.shots[0], 4), "Entry 1");
  EXPECT_EQ(entry_on(f.shots[0], 21), "Entry 14");
  // PgDn: the view moves by 17 lines, back to the first line of an entry, highlighted.
  EXPECT_EQ(entry_on(f.shots[1], 4), "Entry 14");
  EXPECT_EQ(f.shots[1].attr(4, 23), 113);
  EXPECT_EQ(ContentsFixture::highlighted(f.shots[1]).size(), 1u);
  // End: the last 18 lines, the last entry highlighted.
  EXPECT_EQ(entry_on(f.shots[2], 20), "Entry 30");
  EXPECT_EQ(f.shots[2].attr(20, 23), 113);
  EXPECT_EQ(f.shots[2].attr(21, 23), 113);
  EXPECT_EQ(entry_on(f.shots[2], 4), "Entry 18");
  // PgUp: 17 lines up, forward to the first line of an entry.
  EXPECT_EQ(entry_on(f.shots[3], 4), "Entry 5");
  // Fourteen Downs from the top: entry 15 is current, its two lines shown whole at the bottom.
  EXPECT_EQ(entry_on(f.shots[4], 20), "Entry 15");
  EXPECT_EQ(f.shots[4].attr(21, 23), 113);
  EXPECT_EQ(entry_on(f.shots[4], 4), "Entry 3");
  EXPECT_EQ(f.beeps(), 0);
}

}  // namespace
}  // namespace qf
