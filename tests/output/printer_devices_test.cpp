// The printer devices of a real run: jobs appended to files, piped to commands, and a sink that
// cannot take a job reported as a refused byte or a printer that is not ready.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "output/print.h"
#include "platform/host/host_printer.h"
#include "tests/support/program_fixture.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

using platform::HostPrinter;
using platform::PrinterTargets;

int send(HostPrinter& printer, std::string_view device, std::string_view bytes) {
  if (!printer.open_job(device)) return -1;
  for (char c : bytes)
    if (int code = printer.put(static_cast<std::uint8_t>(c)); code != 0) {
      printer.close_job();
      return code;
    }
  return printer.close_job();
}

TEST(PrinterTargets, ParsesDeviceEqualsTarget) {
  PrinterTargets t;
  std::string error;
  ASSERT_TRUE(platform::parse_printer_targets({"LPT1=/tmp/out.prn", "prn=|lp -d office", "lpt3=a=b"}, t, error)) << error;
  EXPECT_EQ(t.targets.at("LPT1"), "/tmp/out.prn");
  EXPECT_EQ(t.targets.at("PRN"), "|lp -d office");
  EXPECT_EQ(t.targets.at("LPT3"), "a=b");
  for (const char* bad : {"LPT4=/x", "LPT1", "=x", "LPT2=", "LPT2=|", "COM1=/x"}) {
    PrinterTargets u;
    EXPECT_FALSE(platform::parse_printer_targets({bad}, u, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(HostPrinter, DevicesAppendEachJobToTheirFiles) {
  test::TempFolder data;
  PrinterTargets t;
  t.default_folder = data.path() / "quillfinder";
  t.targets["LPT2"] = (data.path() / "office.prn").string();
  HostPrinter printer(t);
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_READY);
  EXPECT_EQ(send(printer, "LPT1", "first\r\n\f"), 0);
  EXPECT_EQ(send(printer, "lpt1", "second\f"), 0);
  EXPECT_EQ(send(printer, "LPT2", "office\f"), 0);
  EXPECT_EQ(send(printer, "PRN", "prn\f"), 0);
  EXPECT_EQ(data.read("quillfinder/lpt1.txt"), "first\r\n\fsecond\f");
  EXPECT_EQ(data.read("office.prn"), "office\f");
  EXPECT_EQ(data.read("quillfinder/prn.txt"), "prn\f");
  EXPECT_FALSE(printer.open_job("LPT4"));
}

void put_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A printout that the disk cannot take is reported and leaves the file (a printout file or a
// PDF) as it was, with no working file beside it: faults planted in each step of the writer, and
// a really full disk where one can be mounted. A printout file gathers the job beside it and then
// adds it to its end (the disk may fill in either step); a PDF is written anew and renamed.
TEST(HostPrinter, AFullDiskKeepsTheOldPrintoutAndIsReported) {
  const std::string old(3000, 'o');
  const std::string job = "Psalm 23\r\n" + std::string(8000, 'x') + "\r\n\f";
  const struct {
    const char* kind;
    const char* what;
    platform::WriteFaults faults;
  } faults[] = {
      {"", "disk full while gathering", {.disk_full_after = 4}},
      {"", "disk full while adding", {.disk_full_after = static_cast<std::int64_t>(job.size()) + 4}},
      {"", "fsync", {.fsync_fails = true}},
      {"", "close", {.close_fails = true}},
      {"", "tmpfs", {}},
      {"pdf:", "disk full", {.disk_full_after = 4}},
      {"pdf:", "fsync", {.fsync_fails = true}},
      {"pdf:", "rename", {.rename_fails = true}},
      {"pdf:", "tmpfs", {}},
  };
  {
    for (const auto& f : faults) {
      const std::string kind = f.kind;
      SCOPED_TRACE(kind + f.what);
      test::SmallDisk disk(64);
      test::TempFolder plain;
      const bool real = std::string(f.what) == "tmpfs";
      if (real && !disk.mounted()) continue;
      const std::filesystem::path dir = real ? disk.path() : plain.path();
      const std::filesystem::path file = dir / "printout.out";
      put_file(file, old);
      if (real) {
        // Fill the disk but for a little room.
        put_file(dir / "filler", std::string(60 * 1024 - old.size(), 'f'));
      }
      PrinterTargets t;
      t.targets["LPT1"] = kind + file.string();
      t.faults = f.faults;
      HostPrinter printer(t);
      ASSERT_EQ(printer.status("LPT1"), platform::PRINTER_READY);
      EXPECT_NE(send(printer, "LPT1", job), 0);
      // The Printer Error dialog has the writer's reason to give.
      const std::string reason = printer.failure_reason();
      EXPECT_FALSE(reason.empty());
      if (std::string(f.what).starts_with("disk full") || real) {
        EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
      }
      EXPECT_EQ(test::read_file(file), old);
      std::filesystem::remove(dir / "filler");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
  }
}

TEST(HostPrinter, ACommandTakesTheJobOnItsStandardInput) {
  test::TempFolder data;
  PrinterTargets t;
  const auto out = data.path() / "piped.txt";
  t.targets["LPT1"] = "|cat >> '" + out.string() + "'";
  HostPrinter printer(t);
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_READY);
  EXPECT_EQ(send(printer, "LPT1", "one job\f"), 0);
  EXPECT_EQ(send(printer, "LPT1", "two\f"), 0);
  EXPECT_EQ(data.read("piped.txt"), "one job\ftwo\f");
}

TEST(HostPrinter, AFailingCommandIsReported) {
  PrinterTargets t;
  t.targets["LPT1"] = "|cat > /dev/null; exit 3";
  t.targets["LPT2"] = "|exec 0<&-; exit 0";  // does not read its input at all
  HostPrinter printer(t);
  // The job went into the pipe, but the command failed: the end of the job tells, and the
  // next printout goes ahead.
  EXPECT_EQ(send(printer, "LPT1", "text\f"), platform::PRINTER_ERROR_WRITE_FAULT);
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_READY);
  // A command that has gone refuses the bytes (at the latest once more than its pipe and the
  // program's run together hold has been sent).
  ASSERT_TRUE(printer.open_job("LPT2"));
  int code = 0;
  for (int i = 0; i < 4000000 && code == 0; ++i) code = printer.put('x');
  EXPECT_EQ(code, platform::PRINTER_ERROR_WRITE_FAULT);
  printer.close_job();
}

// A command that ends, successfully, before it has read the whole printout has lost the rest.
TEST(HostPrinter, ACommandThatLeavesPartOfThePrintoutUnreadIsReported) {
  const std::string printout(3000, 'x');
  for (const char* command : {"|true", "|head -c 10 > /dev/null", "|read line"}) {
    SCOPED_TRACE(command);
    PrinterTargets t;
    t.targets["LPT1"] = command;
    HostPrinter printer(t);
    EXPECT_NE(send(printer, "LPT1", printout), 0);
  }
  PrinterTargets t;
  t.targets["LPT1"] = "|cat > /dev/null";
  HostPrinter printer(t);
  EXPECT_EQ(send(printer, "LPT1", printout), 0);
}

// A command that stops reading makes the device busy, not the program: each try returns, and
// the job can be given up at once.
TEST(HostPrinter, ACommandThatDoesNotReadLeavesTheProgramFreeToAnswer) {
  PrinterTargets t;
  t.targets["LPT1"] = "|sleep 30";
  HostPrinter printer(t);
  ASSERT_TRUE(printer.open_job("LPT1"));
  int code = 0;
  std::size_t sent = 0;
  while ((code = printer.try_put('x')) == 0) ++sent;
  EXPECT_EQ(code, platform::PRINTER_BUSY);
  EXPECT_GT(sent, 4000u);  // what the pipe holds
  printer.abandon_job();
  // Nor does the end of a small job wait for a command that never reads it.
  ASSERT_TRUE(printer.open_job("LPT1"));
  EXPECT_EQ(printer.try_put('x'), 0);
  EXPECT_EQ(printer.try_close_job(), platform::PRINTER_BUSY);
  printer.abandon_job();
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_READY);
}

// Left unread, the end of a job is a refusal after the device's time-out, not a wait for the
// command's own end.
TEST(HostPrinter, AJobLeftUnreadEndsAsNotReadyAfterTheTimeOut) {
  PrinterTargets t;
  t.targets["LPT1"] = "|sleep 60";
  HostPrinter printer(t);
  EXPECT_EQ(send(printer, "LPT1", "a small printout\f"), platform::PRINTER_ERROR_NOT_READY);
}

// Why a device failed: a command's first line of error output (without the shell's "sh: 1: "),
// else what its end says; a file's error with its name.
TEST(HostPrinter, AFailureGivesItsReason) {
  struct Case {
    std::string command;
    std::string reason;
  } cases[] = {
      {"|qf-no-such-printer -d office", "qf-no-such-printer: not found"},
      {"|cat >/dev/null; echo 'lp: Error - no default destination' >&2; echo more >&2; exit 1",
       "lp: Error - no default destination"},
      {"|cat >/dev/null; exit 3", "the command ended with status 3"},
      // More error output than a pipe holds neither stops the command nor the program.
      {"|cat >/dev/null; head -c 200000 /dev/zero | tr '\\0' x >&2; exit 2", std::string(512, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PrinterTargets t;
    t.targets["LPT1"] = c.command;
    HostPrinter printer(t);
    EXPECT_NE(send(printer, "LPT1", "text\f"), 0);
    EXPECT_EQ(printer.failure_reason(), c.reason);
    EXPECT_EQ(printer.printout_notice(), "");
  }
  test::TempFolder data;
  PrinterTargets t;
  t.targets["LPT1"] = (data.path() / "missing" / "out.prn").string();
  t.targets["LPT2"] = data.path().string();
  HostPrinter printer(t);
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_IO_ERROR);
  EXPECT_EQ(printer.failure_reason(), (data.path() / "missing").string() + ": No such file or directory");
  EXPECT_EQ(printer.status("LPT2"), platform::PRINTER_IO_ERROR);
  EXPECT_EQ(printer.failure_reason(), data.path().string() + ": Is a directory");
  // A later status that is ready has no reason left over.
  std::filesystem::create_directory(data.path() / "missing");
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_READY);
  EXPECT_EQ(printer.failure_reason(), "");
}

// A printout to a device's own file says where it went; one to a chosen file or command does not.
TEST(HostPrinter, APrintoutToTheDefaultFileSaysWhereItWent) {
  test::TempFolder data;
  PrinterTargets t;
  t.default_folder = data.path() / "quillfinder";
  t.targets["LPT2"] = (data.path() / "office.prn").string();
  HostPrinter printer(t);
  EXPECT_EQ(send(printer, "LPT1", "x\f"), 0);
  EXPECT_EQ(printer.printout_notice(), "Printed to " + (data.path() / "quillfinder" / "lpt1.txt").string());
  EXPECT_EQ(send(printer, "LPT2", "x\f"), 0);
  EXPECT_EQ(printer.printout_notice(), "");
}

TEST(HostPrinter, AFileThatCannotBeWrittenIsNotReady) {
  test::TempFolder data;
  PrinterTargets t;
  t.targets["LPT1"] = (data.path() / "missing" / "out.prn").string();
  t.targets["LPT2"] = data.path().string();  // a folder
  HostPrinter printer(t);
  EXPECT_EQ(printer.status("LPT1"), platform::PRINTER_IO_ERROR);
  EXPECT_EQ(printer.status("LPT2"), platform::PRINTER_IO_ERROR);
  ASSERT_TRUE(printer.open_job("LPT1"));
  EXPECT_EQ(printer.put('x'), platform::PRINTER_ERROR_NOT_READY);
  // Once the folder is there, the retry goes through.
  std::filesystem::create_directory(data.path() / "missing");
  EXPECT_EQ(printer.put('y'), 0);
  printer.close_job();
  EXPECT_EQ(data.read("missing/out.prn"), "y");
}

// A print run on the port the settings name, through to a command.
class OneLine : public PrintSource {
 public:
  bool seek(std::int32_t) override { return true; }
  bool read_line(char* buffer, int size) override {
    if (done_ || size < 7) return false;
    std::memcpy(buffer, "Psalm\n", 7);
    done_ = true;
    return true;
  }
  bool at_end() override { return done_; }

 private:
  bool done_ = false;
};

TEST(HostPrinter, APrintRunReachesTheCommandOfItsPort) {
  test::TempFolder data;
  PrinterTargets t;
  t.targets["LPT3"] = "|cat > '" + (data.path() / "lpt3.out").string() + "'";
  HostPrinter printer(t);
  test::ProgramFixture f;
  f.machine.printer.forward = &printer;
  f.p().printer.port = 3;
  OneLine doc;
  const SearchCriteria none;
  EXPECT_EQ(print_document_from({f.p().screen, f.p().printer, f.p().output}, doc, {"D:\\QF\\X.TXT", "Db", "Title", "Banner", &none}, 0), PrintResult::printed);
  const std::string out = data.read("lpt3.out");
  EXPECT_TRUE(out.starts_with("\r\nBanner\r\n    File: D:\\QF\\X.TXT")) << out;
  EXPECT_TRUE(out.ends_with("Psalm\r\n\r\n" + std::string(31, ' ') + "<< End of Text >>\f"));
}

}  // namespace
}  // namespace qf
