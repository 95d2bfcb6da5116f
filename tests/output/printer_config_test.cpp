// The Printer menu with its two submenus, and PRINTER.CFG: read at start-up, written at exit,
// and a failed write reported as a failed create is.
#include <gtest/gtest.h>

#include <filesystem>

#include "output/printer_config.h"
#include "platform/headless/headless_platform.h"
#include "shell/program.h"
#include "tests/shell/shell_fixture.h"

namespace qf {
namespace {

using test::ShellRun;

std::string config(int type, int reserved, int port) {
  std::string s;
  for (int v : {type, reserved, port}) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  return s;
}

TEST(PrinterMenu, MenusAndTheirPlaces) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter p");
  EXPECT_EQ(r.cells(3, 45, 16), "┌──────────────┐");
  EXPECT_EQ(r.cells(4, 45, 16), "│ Printer Type │");
  EXPECT_EQ(r.cells(5, 45, 16), "│ Port         │");
  EXPECT_EQ(s.attr(4, 46), 113);
  ShellRun types;
  HeadlessSession& t = types.run("Enter p Enter");
  EXPECT_EQ(types.cells(5, 47, 17), "┌───────────────┐");
  EXPECT_EQ(types.cells(6, 47, 17), "│ HP Laserjet   │");
  EXPECT_EQ(types.cells(8, 47, 17), "│ Not Supported │");
  EXPECT_EQ(t.attr(8, 48), 113);  // the current type, 2
  ShellRun ports;
  HeadlessSession& u = ports.run("Enter p Down Enter");
  EXPECT_EQ(ports.cells(6, 47, 9), "┌───────┐");
  EXPECT_EQ(ports.cells(7, 47, 9), "│ LPT1: │");
  EXPECT_EQ(ports.cells(9, 47, 9), "│ LPT3: │");
  EXPECT_EQ(ports.cells(10, 47, 9), "└───────┘");
  EXPECT_EQ(u.attr(7, 48), 113);
}

TEST(PrinterMenu, SettingsChosenAreWrittenAtExit) {
  struct Case {
    std::string before;  // "" for no file
    const char* keys;
    std::string after;
  } cases[] = {
      {"", "Enter Up Up Esc", config(0, 0, 1)},                       // the type follows the highlight, Escape keeps it
      {"", "Enter Up Enter", config(1, 0, 1)},
      {"", "Down Enter Down Down Enter", config(2, 0, 3)},        // port 3
      {config(0, 9, 3), "Down Enter Esc", config(0, 9, 3)},       // Escape in the port menu changes nothing
      {config(1, 0, 4), "", config(1, 0, 4)},                     // a port beyond 3 stays until one is chosen
      {config(1, 0, 4), "Down Enter Enter", config(1, 0, 1)},
      {config(7, 0, 1), "Enter Esc", config(2, 0, 1)},            // an unknown type: the highlight starts on the last
  };
  for (const Case& c : cases) {
    ShellRun r;
    if (!c.before.empty()) r.home.write("PRINTER.CFG", c.before);
    // The submenu closes; Escape then leaves the Printer menu, which leads to the exit question.
    HeadlessSession& s = r.run("Enter p " + std::string(c.keys) + " Esc y");
    EXPECT_FALSE(s.ended_by_script()) << c.keys;
    EXPECT_EQ(r.home.read("PRINTER.CFG"), c.after) << c.keys;
  }
}

TEST(PrinterMenu, AKeyThatClosesASubmenuStaysThere) {
  ShellRun r;
  HeadlessSession& s = r.run("Enter p Enter Left");
  // Left closed the type menu only: the Printer menu is still open, the bar still on Printer.
  EXPECT_EQ(s.program().shell.current_item, BarItem::printer);
  EXPECT_TRUE(r.screen_has("Printer Type"));
  EXPECT_FALSE(r.screen_has("HP Laserjet"));
  ShellRun bar;
  HeadlessSession& t = bar.run("Enter p Right");
  EXPECT_EQ(t.program().shell.current_item, BarItem::change_exit);
  EXPECT_FALSE(bar.screen_has("Printer Type"));
  ShellRun other;
  HeadlessSession& u = other.run("Enter p x");
  EXPECT_EQ(u.tones().size(), 1u);
}

// A DOS whose writes can be made to fail, as on a full disk.
class FullDiskDos : public test::ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  bool full = false;
  long write(int h, const void* b, long n) override { return full ? (n > 2 ? 2 : 0) : ForwardingDos::write(h, b, n); }
};

struct ConfigRun {
  test::TempFolder home;
  platform::HeadlessPlatform machine;
  FullDiskDos dos{machine.dos};
  platform::Platform platform{machine.video, machine.keyboard, machine.clock, machine.speaker, dos, machine.cdrom, machine.printer,
                              machine.adapter};
  Program p{platform};
  ConfigRun() {
    machine.dos.map_drive('C', home.path());
    machine.dos.select_drive('C');
  }
};

const char* const NOT_SAVED = "Could not write printer configuration.\nPrinter settings will not be saved.\n";

TEST(PrinterConfig, AFailedWriteIsReported) {
  ConfigRun r;
  r.p.printer = {1, 0x1234, 3};
  r.dos.full = true;
  EXPECT_EQ(save_printer_settings(r.p, r.p.printer), -1);
  EXPECT_EQ(r.machine.dos.console_output, NOT_SAVED);
  r.dos.full = false;
  r.machine.dos.console_output.clear();
  EXPECT_EQ(save_printer_settings(r.p, r.p.printer), 0);
  EXPECT_EQ(r.machine.dos.console_output, "");
  EXPECT_EQ(r.home.read("PRINTER.CFG"), config(1, 0x1234, 3));
}

TEST(PrinterConfig, AFileThatCannotBeCreatedIsReported) {
  ConfigRun r;
  std::filesystem::create_directory(r.home.path() / "PRINTER.CFG");
  EXPECT_EQ(save_printer_settings(r.p, r.p.printer), -1);
  EXPECT_EQ(r.machine.dos.console_output, NOT_SAVED);
}

// A save that fails anywhere (the file not made, a write or the close failing, the new file not
// put in place) keeps the settings saved before and leaves no working file behind.
TEST(PrinterConfig, AFailedSaveKeepsTheOldFile) {
  using platform::DosOp;
  const struct {
    const char* what;
    platform::DosFault fault;  // nth counted from the save's first call of its kind
  } cases[] = {
      {"create refused", {DosOp::create, 1}},
      {"disk full", {DosOp::write, 1, platform::FaultEffect::short_count}},
      {"write failed", {DosOp::write, 1}},
      {"commit failed", {DosOp::commit, 1}},
  };
  for (const auto& c : cases) {
    ConfigRun r;
    r.home.write("PRINTER.CFG", config(0, 7, 2));
    r.p.printer = {1, 0x1234, 3};
    platform::DosFault fault = c.fault;
    fault.nth += r.machine.dos.calls(fault.op);
    r.machine.dos.faults = {fault};
    EXPECT_EQ(save_printer_settings(r.p, r.p.printer), -1) << c.what;
    EXPECT_EQ(r.machine.dos.console_output, NOT_SAVED) << c.what;
    EXPECT_EQ(r.home.read("PRINTER.CFG"), config(0, 7, 2)) << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.home.path()), {}), 1) << c.what;
  }
}

TEST(PrinterConfig, LoadTakesSixBytesOrTheDefaults) {
  struct Case {
    std::string file;
    int type, reserved, port;
  } cases[] = {
      {config(0, 0xFFFF, 2), 0, 0xFFFF, 2},
      {config(1, 2, 3) + "trailing", 1, 2, 3},
      {config(1, 2, 3).substr(0, 5), 2, 0, 1},
      {"", 2, 0, 1},
  };
  for (const Case& c : cases) {
    ConfigRun r;
    r.home.write("PRINTER.CFG", c.file);
    r.p.printer = {9, 9, 9};
    r.p.printer = load_printer_settings(r.p.platform.dos);
    EXPECT_EQ(r.p.printer.printer_type, c.type) << c.file.size();
    EXPECT_EQ(r.p.printer.reserved, c.reserved) << c.file.size();
    EXPECT_EQ(r.p.printer.port, c.port) << c.file.size();
  }
  ConfigRun missing;
  missing.p.printer = {9, 9, 9};
  missing.p.printer = load_printer_settings(missing.p.platform.dos);
  EXPECT_EQ(missing.p.printer.printer_type, 2);
  EXPECT_EQ(missing.p.printer.port, 1);
}

}  // namespace
}  // namespace qf
