// The command line: -d, -v and -?, the usage text and the card list, and the image mode that
// detection and the -v override give together.
#include <gtest/gtest.h>

#include "disc/cd_rom.h"
#include "platform/vga/adapter_spec.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "tests/shell/shell_fixture.h"

namespace qf {
namespace {

// Compared whole with the console output, so the blank before each of the first three line breaks
// counts. With -vall this text comes first and CARD_LIST follows it directly.
const std::string USAGE =
    "Usage: qf [-ddrive] [-vcard] \n"
    "  -d   specify drive letter (e.g. -dh) \n"
    "  -v   specify VGA card chipset (e.g. -vtseng,-vstdvga,-vall for list) \n"
    "  -?   display usage message\n";

// Also matched to the character: each row starts with a tab, and the stdvga, mode13 and mode12
// rows end in a blank.
const std::string CARD_LIST =
    "Values for -vcard usage:\n"
    "\ttseng        Tseng Labs ET3000 chipset\n"
    "\ttseng4       Tseng Labs ET4000 chipset\n"
    "\tparadise     Paradise (Western Digital)\n"
    "\tvideo7       Video 7\n"
    "\ttrident      Trident TVGA (8800, 8900, 8900c, and 9000)\n"
    "\teverex       Everex\n"
    "\tati          ATI (ViewPerfect, etc.)\n"
    "\tchipstech    Chips & Technologies 451-452\n"
    "\taheada       Ahead A\n"
    "\taheadb       Ahead B\n"
    "\tgenoa        Genoa 6400\n"
    "\tzymos        Zymos\n"
    "\toak          Oak OTI-067\n"
    "\ttecmar       Tecmar\n"
    "\tvesa         VESA (Video Electronics Standards Association)\n"
    "\tstdvga       Standard VGA - color in mode 13x, b&w in mode 12 \n"
    "\tmode13       Standard VGA - 320 x 200 x 256 colors \n"
    "\tmode12       Standard VGA - 640 x 480 x 16 colors \n"
    "\ttextonly     Text only (no images)\n"
    "\tmono         Black and white text display\n";

// A program before its screen is taken over: console output is plain standard output.
struct Fixture {
  // Members are destroyed in reverse order, so the program goes first, then the machine it was
  // built on, and last the folder that drive C is mapped to. Keep this order when adding members.
  test::TempFolder home;
  platform::HeadlessPlatform machine;
  std::unique_ptr<Program> program;
  Fixture() {
    // C is mapped and selected before the program is created from the machine, which is why the
    // program is a pointer filled in here and not a plain member.
    machine.dos.map_drive('C', home.path());
    machine.dos.select_drive('C');
    program = std::make_unique<Program>(machine.platform());
  }
  Program& p() { return *program; }
};

// Text that does not parse is recorded as a failure but does not stop the test; the spec is
// returned as it stands.
platform::AdapterSpec adapter_spec(const std::string& text) {
  platform::AdapterSpec spec;
  std::string error;
  EXPECT_TRUE(platform::parse_adapter_spec(text, spec, error)) << error;
  return spec;
}

// Parses a command line on a machine whose CD-ROM drives are D and E, and whose display card
// is not even a VGA unless the test names one.
struct Parse {
  Fixture f;
  int result;
  // The arguments are taken by value, so uppercasing them here leaves the caller's table as
  // written, and failure messages show the option as the case spells it.
  explicit Parse(std::vector<std::string> args, const std::string& cd_letters = "DE", const std::string& adapter = "none") {
    f.machine.adapter.configure(adapter_spec(adapter));
    // From here on console() holds only what the drive search, the parser and the calls a test
    // makes afterwards print, so tests can compare it whole.
    f.machine.dos.console_output.clear();
    f.machine.cdrom.letters = cd_letters;
    int number = 0;
    // The default drive has to be in place before parsing, because a command line without -d keeps
    // it: with "DE" that is D, number 3.
    find_cd_drives(f.p().platform.cdrom, f.p().disc, number);
    f.p().disc.disc_drive_number = number;
    f.p().shell.startup_directory = "C:\\";
    uppercase_arguments(args);
    result = parse_command_line(f.p(), args);
  }
  Program& p() { return f.p(); }
  std::string console() const { return f.machine.dos.console_output; }
};

TEST(CommandLine, DriveOption) {
  struct Case {
    std::vector<std::string> args;
    int result;
    char letter;
    bool audio_unavailable;
    // Position among the machine's CD-ROM drives D and E, so E gives 1. H is not one of them: it
    // is accepted as the disc drive, but the index stays 0 and CD audio is marked unavailable.
    int index;
  } cases[] = {
      {{}, 0, 'D', false, 0},
      {{"-dh"}, 0, 'H', true, 0},
      {{"-De"}, 0, 'E', false, 1},
      {{"-dE", "-dF"}, 0, 'E', false, 1},  // the first of two wins
      {{"-dexyz"}, 0, 'E', false, 1},      // characters after the letter are ignored
      {{"-d1"}, -1, 'D', false, 0},
      {{"-d"}, -1, 'D', false, 0},
      {{"e"}, -1, 'D', false, 0},  // no leading minus
      {{"-?"}, -1, 'D', false, 0},
      {{"-x"}, -1, 'D', false, 0},
  };
  for (const Case& c : cases) {
    Parse r(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.result, c.result) << name;
    EXPECT_EQ(r.p().disc.disc_drive_letter, c.letter) << name;
    // Drives are numbered from A as 0, so -dh must give 7. A rejected command line must leave D,
    // 3, untouched.
    EXPECT_EQ(r.p().disc.disc_drive_number, c.letter - 'A') << name;
    EXPECT_EQ(r.p().disc.cd_audio_unavailable, c.audio_unavailable) << name;
    EXPECT_EQ(r.p().disc.disc_drive_index, c.index) << name;
    EXPECT_EQ(r.console(), c.result == 0 ? "" : USAGE) << name;
    EXPECT_EQ(r.p().shell.usage_shown, c.result != 0) << name;
  }
}

// A CD-ROM drive lettered A is passed over as if there were none: both cases fall back to C, the
// drive the fixture selects.
TEST(CommandLine, WithoutCdDrivesTheStartupDriveHoldsTheDisc) {
  Parse none({}, "");
  EXPECT_EQ(none.p().disc.disc_drive_letter, 'C');
  EXPECT_EQ(none.p().disc.disc_drive_number, 2);
  Parse drive_a({}, "A");
  EXPECT_EQ(drive_a.p().disc.disc_drive_letter, 'C');
}

TEST(CommandLine, VideoOption) {
  struct Case {
    std::vector<std::string> args;
    int result;
    // Empty when no option chose a card, which is also what a rejected command line leaves. The
    // display kind and the text-only flag are kept apart from it, so -vmono and -vtextonly leave
    // it empty.
    std::optional<CardKind> selected_card;
    int mem_option;
    DisplayKind display_kind;
    bool text_only;
  } cases[] = {
      {{"-vtseng4"}, 0, CardKind::tseng4, 0, DisplayKind::colour, false},
      {{"-vTseng"}, 0, CardKind::tseng, 0, DisplayKind::colour, false},
      {{"-vmode13x"}, 0, CardKind::mode13x, 0, DisplayKind::colour, false},
      {{"-vtextonly"}, 0, {}, 0, DisplayKind::colour, true},
      {{"-vtextonlyx"}, 0, {}, 0, DisplayKind::colour, true},
      {{"-vmem=256"}, 0, {}, 256, DisplayKind::colour, false},
      {{"-vmem=0"}, -1, {}, 0, DisplayKind::colour, false},
      {{"-vmem"}, -1, {}, 0, DisplayKind::colour, false},
      {{"-vmono"}, 0, {}, 0, DisplayKind::monochrome, false},
      {{"-vmono", "-vati"}, 0, {}, 0, DisplayKind::monochrome, false},  // examined last, -vmono decides the card
      {{"-vati", "-vmono"}, 0, CardKind::ati, 0, DisplayKind::monochrome, false},
      {{"-vnone"}, -1, {}, 0, DisplayKind::colour, false},
      {{"-v"}, -1, {}, 0, DisplayKind::colour, false},
  };
  for (const Case& c : cases) {
    Parse r(c.args);
    // Every row here has at least one argument, so args[0] can name the case; a row with none
    // would need the "(none)" guard the drive test has.
    EXPECT_EQ(r.result, c.result) << c.args[0];
    EXPECT_EQ(r.p().shell.selected_card, c.selected_card) << c.args[0];
    EXPECT_EQ(r.p().shell.mem_option, c.mem_option) << c.args[0];
    EXPECT_EQ(r.p().ui.display_kind, c.display_kind) << c.args[0];
    EXPECT_EQ(r.p().shell.text_only, c.text_only) << c.args[0];
    // Parsing only records the choice. The image mode stays 0 until detect_display and
    // apply_display_override have run, which this test does not do.
    EXPECT_EQ(r.p().display.image_mode, 0) << c.args[0];
  }
}

TEST(CommandLine, AllPrintsTheUsageAndTheCardList) {
  Parse r({"-vall"});
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.console(), USAGE + CARD_LIST);
  // The list needs the exact word: one more character makes it an unknown card and gives the usage
  // alone, while -vtextonlyx is still taken as textonly.
  Parse not_quite({"-vallx"});
  EXPECT_EQ(not_quite.console(), USAGE);
}

TEST(CommandLine, DisplayOverride) {
  struct Case {
    std::vector<std::string> args;
    std::string adapter;  // the card in the machine
    // The card in force after detection and override together, not the one detected; its name is
    // also the one after "to" in the warning.
    CardKind adapter_kind;
    // Depends on the card and its memory: a tseng4 gives 2Eh as detected but 13h once -vmem=256 is
    // given, and a trident drops from 5Dh to 5Ch.
    int image_mode;
    bool graphics;
    const char* warning_from;  // the detected card the warning names, or nullptr for no warning
  } cases[] = {
      {{}, "none", CardKind::none, 0, false, nullptr},  // detection finds no VGA
      {{"-vtseng"}, "none", CardKind::tseng, 0x13, true, "NONE"},   // no extended chipset confirmed: the reduced mode
      {{"-vparadise"}, "none", CardKind::paradise, 0x5E, true, "NONE"},
      {{"-vtrident"}, "none", CardKind::trident, 0x5C, true, "NONE"},
      {{"-vstdvga"}, "none", CardKind::stdvga, 0x13, true, "NONE"},
      {{"-vmem=256"}, "none", CardKind::none, 0, false, nullptr},
      {{}, "vesa", CardKind::vesa, 0x101, true, nullptr},
      {{}, "stdvga", CardKind::stdvga, 0x13, true, nullptr},
      {{}, "tseng4", CardKind::tseng4, 0x2E, true, nullptr},
      {{"-vtseng4"}, "tseng4", CardKind::tseng4, 0x2E, true, nullptr},  // the card found: no warning
      {{}, "trident", CardKind::trident, 0x5D, true, nullptr},
      {{}, "trident,memory=256", CardKind::trident, 0x5C, true, nullptr},  // its memory register says 256 KB
      // Declared 256 KB on cards whose detection confirmed more.
      {{"-vmem=256"}, "trident", CardKind::trident, 0x5C, true, nullptr},
      {{"-vmem=256"}, "paradise", CardKind::paradise, 0x5E, true, nullptr},
      {{"-vmem=256"}, "tseng4", CardKind::tseng4, 0x13, true, nullptr},
      {{"-vparadise", "-vmem=256"}, "vesa", CardKind::paradise, 0x5E, true, "VESA"},
      {{"-vtseng4", "-vmem=256"}, "vesa", CardKind::tseng4, 0x13, true, "VESA"},
      {{"-vmode13x"}, "vesa", CardKind::mode13x, 0x13, true, "VESA"},
      {{"-vmode12"}, "tseng4", CardKind::mode12, 0x12, true, "TSENG4"},
  };
  for (const Case& c : cases) {
    Parse r(c.args, "DE", c.adapter);
    ASSERT_EQ(r.result, 0);
    const auto before = r.f.machine.clock.elapsed();
    // Detection comes first because the override's warning names the card that was detected, and
    // naming that same card gives no warning.
    detect_display(r.p());
    apply_display_override(r.p());
    const std::string name = (c.args.empty() ? "(none)" : c.args[0]) + " on " + c.adapter;
    EXPECT_EQ(r.p().display.adapter_kind, c.adapter_kind) << name;
    EXPECT_EQ(r.p().display.image_mode, c.image_mode) << name;
    EXPECT_EQ(r.p().display.graphics_available, c.graphics) << name;
    if (c.warning_from) {
      EXPECT_EQ(r.console(), "Warning: Command-line override of VGA type\n\tfrom " + std::string(c.warning_from) + " to " +
                                 std::string(display_card(c.adapter_kind).name) + "\n")
          << name;
      // The warning has to hold the program up for a while. The time is read from the emulated
      // machine's clock, and 130 is a lower bound that covers both calls.
      EXPECT_GE(r.f.machine.clock.elapsed() - before, 130u) << name;
    } else {
      EXPECT_EQ(r.console(), "") << name;
    }
  }
}

TEST(CommandLine, UsageAndCardListFromTheProgram) {
  test::ShellRun r;
  HeadlessSession& s = r.run("", {"-vall"});
  // The program ended by itself after printing, not because the key script ran out.
  EXPECT_FALSE(s.ended_by_script());
  EXPECT_EQ(s.console_output(), USAGE + CARD_LIST);
  // The screen was never taken over, and no exit notice is shown.
  EXPECT_EQ(s.screen_text().find("Quillfinder -- Search in Seconds"), std::string::npos);
  // A run that stops at the usage text must leave no printer settings behind in the home folder.
  EXPECT_FALSE(std::filesystem::exists(r.home.path() / "PRINTER.CFG"));
}

TEST(CommandLine, TextOnlyTurnsIntoImageModeZero) {
  test::ShellRun r;
  HeadlessSession& s = r.run("Enter", {"-vtextonly"});
  EXPECT_EQ(s.program().display.image_mode, 0);
  EXPECT_EQ(s.program().display.adapter_kind, CardKind::none);
}

TEST(CommandLine, MonoMapsTheAttributes) {
  test::ShellRun r;
  HeadlessSession& s = r.run("Enter", {"-vmono"});
  EXPECT_EQ(s.program().ui.display_kind, DisplayKind::monochrome);
  // 112 is 70h, black on light grey, which is reverse video on a monochrome display; the 7
  // expected at the left edge of the same row is plain light grey on black.
  EXPECT_EQ(s.attr(0, 32), 112);  // the title, 63 on colour
  EXPECT_EQ(s.attr(0, 0), 7);
}

}  // namespace
}  // namespace qf
