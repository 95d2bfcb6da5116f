/*
 * Makes one small disc in several forms from the same source files. The constructor writes those
 * files to a temporary folder and runs the disc builder on them twice, for a folder disc and for a
 * cue sheet with its BIN files. CHDs are packed from that sheet by chdman when a test asks for
 * them.
 */
#include "tests/support/chd_disc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "platform/host/host_image_codecs.h"
#include "tests/support/command.h"
#include "tests/support/wav.h"

namespace qf::test {

namespace fs = std::filesystem;

ChdDisc::ChdDisc(const std::string& builder_options) {
  const TempFolder src;
  src.write("disc.txt", "title: CHD test disc\ndatabase: bible\ndatabase: readings\n");
  src.write("bible/database.txt", "code: KJV\ntitle: The Holy Bible\nkind: text\n");
  src.write("bible/contents.txt", "The Old Testament\n    doc: gen1.txt\n    doc: ps23.txt\n");
  src.write("bible/gen1.txt", "Title: Genesis 1\nSubject: Creation\n\nIn the beginning God created the heaven.\n");
  src.write("bible/ps23.txt", "Title: Psalm 23\nAuthor: David, King\n\nThe LORD is my shepherd; I shall not want.\n");
  src.write("readings/database.txt", "code: READ\ntitle: Readings\nkind: audio\n");
  src.write("readings/contents.txt", "Readings\n    audio: 00080002.aud | A reading of two seconds\n");
  src.write("help.txt", "@topic 0 welcome\nHelp from the CHD test disc\n");
  src.write("messages.txt", "@welcome\nWelcome to the CHD test disc\n@banner\n  CHD test\n@exit\nGoodbye\n");
  write_wav(src.path() / "audio" / "00080002.wav", CLIP_SECTORS, 0, CLIP_SECTORS);
  // The options go with the sheet's path only, so they never change the folder disc. A failed
  // build is reported but does not stop the constructor.
  for (const std::string& target : {folder.string(), cue.string() + " " + builder_options}) {
    const CommandRun r = run_command(std::string(QFMKDISC_EXECUTABLE) + " " + src.path().string() + " " + target);
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

fs::path ChdDisc::chd(const std::string& codecs) const {
  const fs::path out = t.path() / ("disc" + (codecs.empty() ? "" : "-" + codecs) + ".chd");
  // The name carries the codecs, so a second call with the same ones finds its file and skips
  // chdman: "cdzs" gives disc-cdzs.chd, none gives disc.chd.
  if (fs::exists(out)) return out;
  const CommandRun r = run_command("chdman createcd -i '" + cue.string() + "' -o '" + out.string() + "'" +
                                   (codecs.empty() ? "" : " -c " + codecs));
  // Tested before the status, so that a codec chdman lacks is not a test failure.
  if (r.out.find("Invalid compressor") != std::string::npos) return {};
  EXPECT_EQ(r.status, 0) << "chdman createcd -c " << codecs << ": " << r.out;
  return out;
}

std::string ChdDisc::bins() const {
  const std::string sheet = read_file(cue);
  const std::regex file_line("FILE \"([^\"]+)\" BINARY");
  std::string all;
  // Follows the order of the sheet's FILE lines. The iterator points into `sheet`, which must
  // outlive the loop.
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), file_line); it != std::sregex_iterator(); ++it)
    all += read_file(t.path() / (*it)[1].str());
  return all;
}

platform::DiscSource image_source(const fs::path& image) {
  std::string error;
  std::optional<platform::DiscSource> d = platform::disc_source(image, error);
  EXPECT_TRUE(d) << error;
  if (!d) return {};
  d->codecs = platform::host_image_codecs();
  return *d;
}

}  // namespace qf::test
