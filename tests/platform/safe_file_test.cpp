// The one writer: a file is replaced whole or not at all, through a working file that no link
// planted in the folder can redirect.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/safe_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

// The folder's entries, sorted: a failed write leaves nothing of its own behind.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeFile, LinksPlantedInTheFolderAreNeverFollowed) {
  // The names an older writer used for its working file, and the target itself: each is a link
  // to a file of the victim's, and each stays pointing at it untouched.
  const char* planted[] = {"copy.txt", ".qfcopy.tmp", "QFCOPY.$$$", "PRINTER.$$$", ".copy.txt.tmp"};
  for (const char* name : planted) {
    SCOPED_TRACE(name);
    test::TempFolder shared, victim;
    const fs::path secret = victim.write("secret", "keep me");
    fs::create_symlink(secret, shared.path() / name);
    std::string error;
    ASSERT_TRUE(write_file_whole(shared.path() / "copy.txt", "the copy", error)) << error;
    EXPECT_EQ(test::read_file(secret), "keep me");
    EXPECT_EQ(test::read_file(shared.path() / "copy.txt"), "the copy");
    EXPECT_FALSE(fs::is_symlink(shared.path() / "copy.txt"));
    if (std::string(name) != "copy.txt") {
      EXPECT_TRUE(fs::is_symlink(shared.path() / name));
    }
    EXPECT_EQ(entries(shared.path()).size(), std::string(name) == "copy.txt" ? 1u : 2u);
  }
}

TEST(SafeFile, EveryFailingStepLeavesTheOldFileAndNoWorkingFile) {
  struct Case {
    const char* what;
    WriteFaults faults;
  };
  const Case cases[] = {
      {"disk full at once", {.disk_full_after = 0}},
      {"disk full part way", {.disk_full_after = 5}},
      {"fsync", {.fsync_fails = true}},
      {"close", {.close_fails = true}},
      {"rename", {.rename_fails = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    const fs::path target = dir.write("PRINTER.CFG", "old settings");
    SafeFile f = SafeFile::create(target, c.faults);
    ASSERT_TRUE(f);
    const bool written = f.write("new settings, longer than five bytes");
    EXPECT_EQ(written, c.faults.disk_full_after < 0);
    EXPECT_FALSE(f.commit());
    EXPECT_FALSE(f.error().empty());
    EXPECT_EQ(test::read_file(target), "old settings");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"PRINTER.CFG"});
  }
}

TEST(SafeFile, AReallyFullDiskKeepsTheOldFile) {
  test::SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string error;
  ASSERT_TRUE(write_file_whole(disk.path() / "printout.pdf", std::string(3000, 'p'), error)) << error;
  EXPECT_FALSE(write_file_whole(disk.path() / "printout.pdf", std::string(200 * 1024, 'q'), error));
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  EXPECT_EQ(test::read_file(disk.path() / "printout.pdf"), std::string(3000, 'p'));
  EXPECT_EQ(entries(disk.path()), std::vector<std::string>{"printout.pdf"});
}

TEST(SafeFile, ReplacedFileKeepsItsPermissionsAndANewOneGetsTheUsers) {
  test::TempFolder dir;
  const fs::path kept = dir.write("kept.txt", "old");
  ::chmod(kept.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(write_file_whole(kept, "new", error)) << error;
  ASSERT_TRUE(write_file_whole(dir.path() / "fresh.txt", "new", error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(::stat((dir.path() / "fresh.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(SafeFile, ADeviceIsWrittenInPlaceAndAFolderIsRefused) {
  SafeFile dev = SafeFile::create("/dev/null");
  ASSERT_TRUE(dev);
  EXPECT_TRUE(dev.in_place());
  EXPECT_TRUE(dev.write("bytes"));
  EXPECT_TRUE(dev.commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A link to a device (as /dev/stdout is) is the device, not a name to replace.
  test::TempFolder links;
  fs::create_symlink("/dev/null", links.path() / "out");
  SafeFile through = SafeFile::create(links.path() / "out");
  ASSERT_TRUE(through);
  EXPECT_TRUE(through.in_place());
  EXPECT_TRUE(through.write("bytes") && through.commit());
  EXPECT_TRUE(fs::is_symlink(links.path() / "out"));

  test::TempFolder dir;
  fs::create_directory(dir.path() / "sub");
  SafeFile folder = SafeFile::create(dir.path() / "sub");
  EXPECT_FALSE(folder);
  EXPECT_FALSE(folder.error().empty());
  EXPECT_FALSE(SafeFile::create(dir.path() / "missing" / "x.txt"));
}

TEST(SafeFile, DroppedFileLeavesTheTargetAsItWas) {
  test::TempFolder dir;
  const fs::path target = dir.write("a.txt", "old");
  {
    SafeFile f = SafeFile::create(target);
    ASSERT_TRUE(f.write("half"));
    SafeFile moved = std::move(f);  // the working file goes with the move, and is dropped once
  }
  EXPECT_EQ(test::read_file(target), "old");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"a.txt"});
}

// Files written in a folder one after another hold no descriptor once each is done: an export
// of thousands of pages once ran out of descriptors halfway.
TEST(SafeFile, FilesDoneHoldNoDescriptor) {
  test::TempFolder dir;
  const auto open_descriptors = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const std::size_t before = open_descriptors();
  for (int i = 0; i < 50; ++i) {
    SafeFile kept = SafeFile::create_in(folder, "kept-" + std::to_string(i), dir.path() / "kept", {}, Durability::by_caller);
    ASSERT_TRUE(kept.write("page"));
    ASSERT_TRUE(kept.commit());
    SafeFile dropped = SafeFile::create_in(folder, "dropped", dir.path() / "dropped", {}, Durability::by_caller);
  }
  EXPECT_EQ(open_descriptors(), before);
  ::close(folder);
}

}  // namespace
}  // namespace qf::platform
