/*
 * Writes a four-file source tree for one small database into a temporary folder and has the disc
 * builder make a disc of it; a failed build marks the test failed without ending it.
 */
#include "tests/support/genesis_disc.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/qfmkdisc/builder.h"

namespace qf::test {

void build_genesis_disc(const TempFolder& source, const std::filesystem::path& disc) {
  source.write("disc.txt", "database: bible\n");
  source.write("bible/database.txt", "code: BIB\ntitle: The Holy Bible\nkind: text\n");
  source.write("bible/contents.txt", "Genesis\n  doc: gen1.txt\n");
  source.write("bible/gen1.txt", "Title: Genesis 1\n\nIn the beginning God created the heaven and the earth.\n");
  std::string error;
  EXPECT_EQ(qfmkdisc::build_disc(source.path(), disc, {}, error), 0) << error;
}

}  // namespace qf::test
