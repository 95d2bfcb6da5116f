#pragma once
// A small disc made by the disc builder, in the plain and the packed layout: one database of
// three documents and a table, with contents, help and messages. The walks that make the
// platform fail, or damage the disc's files one at a time, run the standard session on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf::test {

struct SmallDisc {
  TempFolder src, out;
  std::filesystem::path plain = out.path() / "plain";
  std::filesystem::path packed = out.path() / "packed";
  SmallDisc() {
    src.write("disc.txt",
              "title: Small disc\n"
              "header: A small disc for the walks\n"
              "database: db\n"
              "search menu: Word | Author | Subject | Title\n"
              "browse menu: Words | Authors | Subjects | Titles\n");
    src.write("db/database.txt", "code: DB\ntitle: Seed base\nkind: text\nprefix: SB\nexclude: an and the of\n");
    src.write("db/d/001.txt",
              "Title: The first lamb\nAuthor: Smith, John Q\nSubject: Lambs; Fields\nTable: A small table = t/small.tab\n\n"
              "The lamb of the field ran to the lamb of the hill.\nA second line, with \"quoted\" words.\n");
    src.write("db/d/002.txt", "Title: Second document\nAuthor: Smith, Jane\nSubject: Hills\n\nNothing but hills and a lamb here.\n");
    src.write("db/d/003.txt", "Title: Third\n\nshort\n");
    src.write("db/t/small.tab", "Title: A small table\n\nName   Count\n----   -----\nlamb       2\nhill       1\n");
    src.write("db/contents.txt",
              "Part one\n    doc: d/001.txt\n    doc: d/002.txt\n    Inner\n        doc: d/003.txt\n"
              "table: t/small.tab | A small table\n");
    src.write("help.txt", "@topic 0 the welcome screen\nHelp for the first topic\n@page\nPage two\n@topic 9 the list\nPicking\n");
    src.write("messages.txt", "@welcome\nWelcome to the small disc\n@banner\nSmall banner\n@exit\nGoodbye\n");
    src.write("disclaim.txt", "Disclaimer text\n");
    src.write("publish.txt", "Publisher text\n");
    for (bool pack : {false, true}) {
      std::string error;
      qfmkdisc::BuildOptions options;
      options.packed = pack;
      EXPECT_EQ(qfmkdisc::build_disc(src.path(), pack ? packed : plain, options, error), 0) << error;
    }
  }
  // The disc's files, as paths from its root.
  static std::vector<std::string> files(const std::filesystem::path& disc) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(disc))
      if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), disc).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Built once for the test program.
inline const SmallDisc& small_disc() {
  static const SmallDisc disc;
  return disc;
}

// The standard session: start, search, the titles, a document, F3 to the next, print and copy
// it; browse and open; the contents down to a document and to the table, print and copy it;
// exit. `@screen` stands before and after each copy's Enter, so that a walk sees whether the
// copy was asked for and what the user was told.
inline constexpr const char* STANDARD_SESSION =
    "Enter Enter Enter lamb Enter F10 Enter F3 F7 F8 C:\\COPY.TXT @screen Enter @screen Esc Esc Esc "
    "Right Enter Down Enter Esc Esc "
    "Right Enter Down Down Enter Enter Esc Esc Esc Down Enter F7 F8 C:\\TABLE.TXT @screen Enter @screen Esc Esc "
    "Alt-X y";

// The screens of the standard session, and the program's messages about a disc: each screen
// the user meets shows one of them.
inline constexpr std::string_view KNOWN_SCREENS[] = {
    "Press the Enter key to Accept",  // the built-in welcome screen
    "Welcome to the small disc",
    "Press RETURN to Accept, ESCAPE to Quit",
    "Search    Browse    Contents    Database    Printer        Change/Exit",
    "Documents   Combined",
    "Arrow Keys Move, Enter Key Selects",
    "F7 Print, F8 Copy",  // the document viewer and the table viewer
    "Arrow and PgUp/PgDown move, Enter selects",
    "Enter the full path and file name",
    "Are you sure you want to exit?",
    "Printing out file",
    "Use: Arrow Keys to Move, Enter Key to Select",
    " Cannot open file: ",
    " Cannot find database. ",
    "not a Quillfinder disc",
    " No database on this disc. ",
    "No titles to show",
    " Helptext file not found ",
};

inline bool known_screen(const std::string& screen) {
  for (std::string_view marker : KNOWN_SCREENS)
    if (screen.find(marker) != std::string::npos) return true;
  return false;
}

// The standard session with the screens shown along the way.
inline std::string standard_session_with_screens() {
  std::string keys;
  for (std::string_view rest = test::STANDARD_SESSION; !rest.empty();) {
    const std::size_t blank = rest.find(' ');
    const std::string_view token = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    keys += std::string(token) + (token == "@screen" || rest.empty() ? " " : " @screen ");
  }
  return keys;
}

}  // namespace qf::test
