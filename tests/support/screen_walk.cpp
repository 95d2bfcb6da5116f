/*
 * Writes the sources of a one-database disc, then plays the fixed key script on a disc in a
 * headless session and collects the snapshots it took. Tests compare the lists that two forms of
 * the same disc give.
 */
#include "tests/support/screen_walk.h"

#include "shell/headless_runner.h"

namespace qf::test {

void write_walk_database(const TempFolder& src) {
  src.write("bible/database.txt", "code: KJV\ntitle: The Holy Bible\nkind: text\n");
  src.write("bible/contents.txt",
            "The Old Testament\n    doc: gen1.txt\n    doc: ps23.txt\n    table: books.tab | The books\n");
  src.write("bible/gen1.txt", "Title: Genesis 1\nSubject: Creation\n\nIn the beginning God created the heaven.\n");
  src.write("bible/ps23.txt", "Title: Psalm 23\nAuthor: David, King\n\nThe LORD is my shepherd; I shall not want.\n");
  src.write("bible/books.tab", "Title: The books\n\nGenesis   50\nExodus    40\n");
}

std::vector<std::string> walk_screens(const std::filesystem::path& home, const std::filesystem::path& disc) {
  HeadlessSession s(home, {disc});
  s.run(SCREEN_WALK);
  std::vector<std::string> screens = s.snapshots();
  // The script ends with the keys that leave the program and no @screen after them, so the final
  // screen is added here.
  screens.push_back(s.screen_text());
  return screens;
}

}  // namespace qf::test
