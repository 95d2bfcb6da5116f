// Hostile write targets, for every writer of the programs: a link planted at the target, a FIFO
// that nothing reads, links planted inside an export's OUT, and two programs printing to one
// file at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/host/host_output_folder.h"
#include "platform/host/host_printer.h"
#include "platform/safe_file.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"
#include "tools/qfmkdisc/image.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

int print_to(const std::string& target, std::string_view bytes) {
  platform::PrinterTargets t;
  t.targets["LPT1"] = target;
  platform::HostPrinter printer(t);
  if (!printer.open_job("LPT1")) return -1;
  for (char c : bytes)
    if (const int code = printer.put(static_cast<std::uint8_t>(c)); code != 0) {
      printer.close_job();
      return code;
    }
  return printer.close_job();
}

bool export_one_file(const fs::path& out, std::string_view bytes, std::string& error) {
  auto folder = platform::open_host_output(out, platform::OutputShape::one_file, true, error);
  if (!folder) return false;
  auto file = folder->create("", error);
  return file && file->write(bytes) && folder->commit(std::move(file), error);
}

// A small disc folder for the image writers.
fs::path small_disc(const test::TempFolder& t) {
  t.write("src/disc.txt", "database: db\n");
  t.write("src/db/database.txt", "code: DB\ntitle: Targets\nkind: text\n");
  t.write("src/db/contents.txt", "doc: a.txt\n");
  t.write("src/db/a.txt", "Title: Alpha\n\nalpha beta\n");
  std::string error;
  EXPECT_EQ(qfmkdisc::build_disc(t.path() / "src", t.path() / "disc", {}, error), 0) << error;
  return t.path() / "disc";
}

struct Writer {
  const char* what;
  // Writes to `target` (a name in the folder of `t`); true when it says it wrote.
  std::function<bool(const test::TempFolder& t, const fs::path& target)> write;
  const char* name = "out.txt";  // the target's name
};

const Writer WRITERS[] = {
    {"a copy (the one writer)",
     [](const test::TempFolder&, const fs::path& p) {
       std::string error;
       return platform::write_file_whole(p, "the copy", error);
     }},
    {"a FILE printer", [](const test::TempFolder&, const fs::path& p) { return print_to(p.string(), "printout\f") == 0; }},
    {"a pdf: printer",
     [](const test::TempFolder&, const fs::path& p) { return print_to("pdf:" + p.string(), "printout\f") == 0; },
     "out.pdf"},
    {"qf export --force (one file)",
     [](const test::TempFolder&, const fs::path& p) {
       std::string error;
       return export_one_file(p, "{}\n", error);
     }},
    {"qfmkdisc OUT.iso",
     [](const test::TempFolder& t, const fs::path& p) {
       std::string error;
       return qfmkdisc::write_iso_image(small_disc(t), p, error) == 0;
     },
     "out.iso"},
    {"qfmkdisc OUT.cue (its sheet)",
     [](const test::TempFolder& t, const fs::path& p) {
       std::string error;
       return qfmkdisc::write_cue_image(small_disc(t), t.path() / "no-audio", p, error) == 0;
     },
     "out.cue"},
    {"qfmkdisc OUT.cue (its BIN)",
     [](const test::TempFolder& t, const fs::path& p) {
       std::string error;
       return qfmkdisc::write_cue_image(small_disc(t), t.path() / "no-audio", p.parent_path() / "out.cue", error) == 0;
     },
     "out.bin"},
};

// No writer follows a link planted at its target: the link is replaced by the new file, and
// what it pointed at is untouched.
TEST(WriteTargets, APlantedLinkIsReplacedNeverWrittenThrough) {
  for (const Writer& w : WRITERS) {
    SCOPED_TRACE(w.what);
    test::TempFolder t, victim;
    const fs::path secret = victim.write("secret", "keep me");
    const fs::path target = t.path() / "out" / w.name;
    fs::create_directory(t.path() / "out");
    fs::create_symlink(secret, target);
    EXPECT_TRUE(w.write(t, target));
    EXPECT_EQ(test::read_file(secret), "keep me");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(victim.path()), {}), 1);
  }
}

// A FIFO that no program reads is refused at once, with its reason, by every writer: none of
// them waits on it (this test would hang).
TEST(WriteTargets, AFifoNoProgramReadsIsRefusedAtOnce) {
  for (const Writer& w : WRITERS) {
    if (std::string(w.what).starts_with("a pdf:")) continue;  // a PDF is always written anew beside its name
    SCOPED_TRACE(w.what);
    test::TempFolder t;
    fs::create_directory(t.path() / "out");
    const fs::path target = t.path() / "out" / w.name;
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    EXPECT_FALSE(w.write(t, target));
    EXPECT_TRUE(fs::is_fifo(target));
  }
  // The reasons the user is given.
  test::TempFolder t;
  const fs::path fifo = t.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(platform::SafeFile::create(fifo).error(), fifo.string() + ": no program reads from this FIFO");
  platform::PrinterTargets targets;
  targets.targets["LPT1"] = fifo.string();
  platform::HostPrinter printer(targets);
  ASSERT_TRUE(printer.open_job("LPT1"));
  EXPECT_EQ(printer.put('x'), platform::PRINTER_ERROR_NOT_READY);
  EXPECT_EQ(printer.failure_reason(), fifo.string() + ": no program reads from this FIFO");
  printer.abandon_job();
  std::string error;
  EXPECT_FALSE(export_one_file(fifo, "{}\n", error));
  EXPECT_EQ(error, fifo.string() + " is not a file (a FIFO): an export is written as a file");
}

// A FIFO that a program reads takes a printout or a copy as it comes.
TEST(WriteTargets, AFifoThatIsReadTakesThePrintout) {
  test::TempFolder t;
  const fs::path fifo = t.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string printout = std::string(300000, 'p') + "\f";
  std::string read;
  std::thread reader([&] { read = test::read_file(fifo); });
  // The reader may not have opened the FIFO yet: the printer is not ready until it has.
  int code = platform::PRINTER_ERROR_NOT_READY;
  for (int i = 0; i < 200 && code == platform::PRINTER_ERROR_NOT_READY; ++i) {
    code = print_to(fifo.string(), printout);
    if (code != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read, printout);
}

// qf export --force meets links planted inside OUT: each is replaced by a folder or file of its
// own, and nothing lands outside OUT.
TEST(WriteTargets, ExportForceReplacesWhatItFindsInOutWithoutFollowingLinks) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& out, const fs::path& outside)> plant;
  } cases[] = {
      {"a link to a folder outside", [](const fs::path& out, const fs::path& outside) { fs::create_directory_symlink(outside, out / "db"); }},
      {"a link to a folder outside, deeper",
       [](const fs::path& out, const fs::path& outside) {
         fs::create_directory(out / "db");
         fs::create_directory_symlink(outside, out / "db" / "figures");
       }},
      {"a link at a page", [](const fs::path& out, const fs::path& outside) {
         fs::create_directory(out / "db");
         fs::create_symlink(outside / "victim.html", out / "db" / "00001.html");
       }},
      {"a file where a folder goes", [](const fs::path& out, const fs::path&) { std::ofstream(out / "db") << "old"; }},
      {"a dangling link", [](const fs::path& out, const fs::path& outside) { fs::create_symlink(outside / "gone", out / "db"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder out, outside;
    outside.write("victim.html", "keep me");
    c.plant(out.path(), outside.path());
    std::string error;
    auto folder = platform::open_host_output(out.path(), platform::OutputShape::folder, true, error);
    ASSERT_TRUE(folder) << error;
    for (const char* name : {"db/00001.html", "db/figures/figure-001.png", "index.html"}) {
      auto file = folder->create(name, error);
      ASSERT_TRUE(file) << name << ": " << error;
      EXPECT_TRUE(file->write(std::string("page ") + name));
      EXPECT_TRUE(folder->commit(std::move(file), error)) << error;
    }
    EXPECT_TRUE(folder->finish(error)) << error;
    EXPECT_EQ(test::read_file(out.path() / "db" / "00001.html"), "page db/00001.html");
    EXPECT_FALSE(fs::is_symlink(out.path() / "db"));
    EXPECT_FALSE(fs::is_symlink(out.path() / "db" / "figures"));
    EXPECT_EQ(outside.read("victim.html"), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), 1);
  }
}

// Two programs printing to one FILE printer at once: every printout arrives, whole, one after
// another (each printer of its own, as two programs have).
TEST(WriteTargets, TwoProgramsPrintingToOneFileAtOnceLoseNothing) {
  test::TempFolder t;
  const fs::path file = t.path() / "shared.prn";
  constexpr int EACH = 20;
  const auto printout = [](char who, int n) {
    return std::string(1, who) + std::to_string(n) + ":" + std::string(20000 + 1000 * static_cast<std::size_t>(n), who) + "\f";
  };
  const auto program = [&](char who) {
    platform::PrinterTargets targets;
    targets.targets["LPT1"] = file.string();
    platform::HostPrinter printer(targets);
    for (int n = 0; n < EACH; ++n) {
      const std::string bytes = printout(who, n);
      ASSERT_TRUE(printer.open_job("LPT1"));
      for (char c : bytes) ASSERT_EQ(printer.put(static_cast<std::uint8_t>(c)), 0);
      ASSERT_EQ(printer.close_job(), 0);
    }
  };
  std::thread a(program, 'a'), b(program, 'b');
  a.join();
  b.join();
  const std::string all = test::read_file(file);
  std::vector<std::string> found;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\f', at);
    ASSERT_NE(end, std::string::npos);
    found.push_back(all.substr(at, end + 1 - at));
    at = end + 1;
  }
  ASSERT_EQ(found.size(), 2u * EACH);
  for (char who : {'a', 'b'})
    for (int n = 0; n < EACH; ++n) EXPECT_EQ(std::count(found.begin(), found.end(), printout(who, n)), 1) << who << n;
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), {}), 1);
}

}  // namespace
}  // namespace qf
