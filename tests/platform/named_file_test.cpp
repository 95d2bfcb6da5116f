// The files an image names, as dumps come from collections and from other machines, and as an
// attacker plants them: found as written, in another case, by their base name; refused when a
// link leads out of the naming file's folder, at the file or at a folder on its way. Every case
// is walked both ways: through the kernel's beneath-resolution and part by part.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/named_file.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

// One outcome flattened to plain values, serving both as what open_as saw and as what a table row
// expects. The rows fill it by position, so the order of the members must stay bytes, note, error,
// failure.
struct Found {
  std::string bytes;  // the file's first bytes, or "" when refused
  std::string note;
  std::string error;
  NamedFileFailure failure = NamedFileFailure::none;
};

// Returns early when no file comes back, keeping the error and failure the call set and leaving
// bytes and note empty. On success the error text is cleared, so the table does not check it
// there, but failure is kept as the call left it and must still compare equal to none.
Found open_as(const fs::path& naming, const std::string& name, BeneathWalk walk) {
  Found f;
  const std::shared_ptr<ImageFile> file = open_named_file(naming, name, f.error, f.failure, walk);
  if (!file) return f;
  f.error.clear();
  f.note = std::string(file->note());
  // The size is capped at 16 while still 64 bits wide, and only then narrowed. Shorter contents
  // are compared whole: "TRACK1" gives 6 bytes.
  f.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file->size(), 16)));
  EXPECT_TRUE(file->read(0, f.bytes.size(), f.bytes.data()));
  return f;
}

TEST(NamedFile, FoundAsWrittenInAnotherCaseOrBesideTheSheetButNeverThroughALinkOut) {
  test::TempFolder outside, t;
  outside.write("secret.bin", "SECRET");
  t.write("disc (Track 1).bin", "TRACK1");
  t.write("DISC.BIN", "UPPER");
  t.write("sub/Inner.bin", "INNER");
  // Two names differing only in case need a case-sensitive file system; elsewhere the second write
  // would land on the first file and the ambiguous row could not arise.
  t.write("twice/a.bin", "a");
  t.write("twice/A.BIN", "A");
  fs::create_symlink("disc (Track 1).bin", t.path() / "alias.bin");              // stays inside
  fs::create_symlink("sub", t.path() / "same");                                  // a folder inside
  fs::create_symlink(outside.path() / "secret.bin", t.path() / "planted.bin");   // leads out
  // Reaches the secret only if both temporary folders share a parent, since ".." steps up from t
  // and then down into outside by its name.
  fs::create_symlink("../" + outside.path().filename().string() + "/secret.bin", t.path() / "relative.bin");
  // Since secret is an absolute path, "up" + secret reads as up/…/secret.bin and would reach the
  // real file through the root.
  fs::create_symlink("/", t.path() / "up");                                      // a folder out
  // From sub the first ".." is back in t and the second is above it. The test makes no x.bin
  // there, so the row expects a refusal for the climb, not a missing file.
  fs::create_symlink("sub/../../x.bin", t.path() / "climbs.bin");                // out by ".."
  fs::create_symlink("via.bin", t.path() / "chain.bin");                         // inside, then out
  fs::create_symlink(outside.path() / "secret.bin", t.path() / "via.bin");
  fs::create_symlink("nothing.bin", t.path() / "dangling.bin");
  // Each link points to the other, so resolution ends in the system's own error, whose text the
  // loop1.bin row quotes.
  fs::create_symlink("loop2.bin", t.path() / "loop1.bin");
  fs::create_symlink("loop1.bin", t.path() / "loop2.bin");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
  // blocking open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((t.path() / "fifo.bin").c_str(), 0600), 0);
  const fs::path cue = t.write("disc.cue", "");
  const std::string secret = (outside.path() / "secret.bin").string();
  // Shared tails of the expected messages. Errors are compared whole, so a change of wording in
  // the opener has to be made here too.
  const std::string out = ": put the file itself there in place of the link";
  const std::string missing = ": put the BIN beside the sheet or correct its FILE line";
  using F = NamedFileFailure;
  // Rows that succeed have bytes and no error; the others have no bytes and a full message. A link
  // that stays inside earns no note, and chain.bin is blamed by the name the sheet gives, not by
  // via.bin, where the path leaves.
  const struct {
    std::string name;
    Found want;
  } cases[] = {
      {"disc (Track 1).bin", {"TRACK1", "", "", F::none}},
      {"disc (track 1).BIN", {"TRACK1", "disc.cue names disc (track 1).BIN: read disc (Track 1).bin, its name in another case", "", F::none}},
      {"disc.bin", {"UPPER", "disc.cue names disc.bin: read DISC.BIN, its name in another case", "", F::none}},
      {"SUB\\inner.BIN", {"INNER", "disc.cue names SUB\\inner.BIN: read sub/Inner.bin, its name in another case", "", F::none}},
      {"C:\\dumps\\disc (Track 1).bin",
       {"TRACK1", "disc.cue names C:\\dumps\\disc (Track 1).bin: read disc (Track 1).bin beside it", "", F::none}},
      {"\\\\server\\share\\Disc.bin",
       {"UPPER", "disc.cue names \\\\server\\share\\Disc.bin: read DISC.BIN beside it, its name in another case", "", F::none}},
      {secret, {"", "", "disc.cue names " + secret + ", which is not beside it" + missing, F::missing}},
      {"alias.bin", {"TRACK1", "", "", F::none}},
      {"same/Inner.bin", {"INNER", "", "", F::none}},
      {"twice/a.Bin",
       {"", "", "disc.cue names twice/a.Bin, and A.BIN and a.bin both answer it in another case: rename one of them or "
                "correct the name disc.cue gives", F::refused}},
      {"planted.bin", {"", "", "planted.bin, named by disc.cue, is a link that leads out of its folder" + out, F::refused}},
      {"relative.bin", {"", "", "relative.bin, named by disc.cue, is a link that leads out of its folder" + out, F::refused}},
      {"climbs.bin", {"", "", "climbs.bin, named by disc.cue, is a link that leads out of its folder" + out, F::refused}},
      {"chain.bin", {"", "", "chain.bin, named by disc.cue, is a link that leads out of its folder" + out, F::refused}},
      {"up" + secret,
       {"", "", "up" + secret + ", named by disc.cue, lies through up, a link that leads out of disc.cue's folder" + out,
        F::refused}},
      {"../" + outside.path().filename().string() + "/secret.bin",
       {"", "", "disc.cue: the file ../" + outside.path().filename().string() +
                    "/secret.bin does not lie in the cue sheet's folder: put it there and name it without \"..\"",
        F::refused}},
      {"dangling.bin", {"", "", "disc.cue names dangling.bin, which is not beside it" + missing, F::missing}},
      {"sub/none.bin", {"", "", "disc.cue names sub/none.bin, which is not there" + missing, F::missing}},
      {"loop1.bin", {"", "", "loop1.bin, named by disc.cue, cannot be read (Too many levels of symbolic links)", F::refused}},
      {"fifo.bin", {"", "", "fifo.bin is not a regular file", F::refused}},
      {"sub", {"", "", "sub is not a regular file", F::refused}},
  };
  // Both walks face the same files and the same expected texts, so they must agree on wording as
  // well as on outcome.
  for (const BeneathWalk walk : {BeneathWalk::kernel_first, BeneathWalk::by_parts}) {
    for (const auto& c : cases) {
      const Found f = open_as(cue, c.name, walk);
      const std::string how = c.name + (walk == BeneathWalk::by_parts ? " (by parts)" : "");
      EXPECT_EQ(f.bytes, c.want.bytes) << how;
      EXPECT_EQ(f.note, c.want.note) << how;
      EXPECT_EQ(f.error, c.want.error) << how;
      EXPECT_EQ(f.failure, c.want.failure) << how;
      // Holds for every row whatever it expects, so a mistaken expectation in the table cannot
      // hide the outside file being read.
      EXPECT_EQ(f.bytes.find("SECRET"), std::string::npos) << how;
    }
  }
}

}  // namespace
}  // namespace qf::platform
