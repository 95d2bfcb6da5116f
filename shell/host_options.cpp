/*
 * Sorts the arguments into settings of the host and arguments for the program, and builds the
 * --help text. Whatever begins with two dashes is the host's and must be known; the rest, such as
 * -dE, goes into program_args in its order, unchanged. The help is put together from fixed text,
 * the command table and the adapter names, so new commands and adapters appear in it by
 * themselves.
 */
#include "shell/host_options.h"

#include <string_view>
#include <vector>

#include "platform/vga/adapter_spec.h"
#include "shell/shell_tools.h"

namespace qf {

// out keeps what was read before a mistake, so a caller must go by the result. An option with one
// value, given twice, keeps the later one; --disc and --printer add to a list.
bool parse_host_options(const std::vector<std::string>& argv, HostOptions& out, std::string& error) {
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.rfind("--", 0) != 0) {
      out.program_args.push_back(a);
      continue;
    }
    // Takes the next argument as the value and moves i past it, so that the loop does not read it
    // as an option. The argument is taken whatever it looks like: --keys --beeps makes --beeps the
    // key script.
    auto value = [&](std::string& into) {
      if (i + 1 >= argv.size()) {
        error = a + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help") out.help = true;
    else if (a == "--version") out.version = true;
    else if (a == "--headless") out.headless = true;
    else if (a == "--attrs") out.attrs = true;
    else if (a == "--beeps") out.beeps = true;
    else if (a == "--no-cd-extension") out.no_cd_extension = true;
    else if (a == "--no-mouse") out.no_mouse = true;
    else if (a == "--window") out.window = true;
    else if (a == "--aspect") out.aspect = true;
    else if (a == "--keys") { if (!value(out.keys)) return false; }
    else if (a == "--home") { if (!value(out.home)) return false; }
    else if (a == "--disc") {
      // A launcher given no file ends its command with --disc: the drives are then as without it.
      if (i + 1 == argv.size()) continue;
      if (!value(v)) return false;
      out.discs.push_back(v);
      // discs and disc_audio run in parallel: each disc gets an empty audio entry at once, which a
      // following --audio fills by way of back(). A second --audio after the same disc replaces
      // the first.
      out.disc_audio.emplace_back();
    }
    else if (a == "--audio") {
      if (!value(v)) return false;
      // Without a disc there is no entry to fill, and back() on an empty list would be undefined.
      if (out.discs.empty()) {
        error = "--audio belongs after the --disc whose audio it is";
        return false;
      }
      out.disc_audio.back() = v;
    }
    else if (a == "--audio-log") { if (!value(out.audio_log)) return false; }
    else if (a == "--find-drives") {
      if (!value(out.find_drives)) return false;
      if (out.find_drives != "devices" && out.find_drives != "images" && out.find_drives != "none") {
        error = "--find-drives takes devices, images or none";
        return false;
      }
    }
    else if (a == "--printer") { if (!value(v)) return false; out.printers.push_back(v); }
    else if (a == "--adapter") { if (!value(out.adapter)) return false; }
    else if (a == "--frames") { if (!value(out.frames)) return false; }
    else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Drives run from D: to Z:, which is 26 - 3 = 23 letters.
  if (out.discs.size() > 23) {
    error = "too many --disc folders";
    return false;
  }
  return true;
}

namespace {

// The emulated cards --adapter takes, the first the default, wrapped under the option.
std::string adapter_help() {
  // The width counts the words alone; with the indent a row may reach 92 columns.
  constexpr std::size_t INDENT = 22, WIDTH = 70;
  std::string text = "the emulated display card that figures are shown on:";
  const std::vector<std::string_view>& names = platform::adapter_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += ' ';
    text += names[i];
    if (i == 0) text += " (the default)";
    // Three names give "a (the default), b or c", two give "a (the default) or b": the comma is
    // for names with at least two more to come, the "or" for the last but one.
    if (i + 2 < names.size()) text += ',';
    if (i + 2 == names.size()) text += " or";
  }
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    // find gives npos at the last word; at is then set to the end of text, which stops the loop.
    const std::size_t space = text.find(' ', at);
    const std::string_view word = std::string_view(text).substr(at, space == std::string::npos ? std::string::npos : space - at);
    // The 1 is the blank that would join the word to the line. An empty line takes any word, so
    // one longer than the width stands uncut on a row of its own.
    if (!line.empty() && line.size() + 1 + word.size() > WIDTH) {
      out += std::string(INDENT, ' ') + line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = space == std::string::npos ? text.size() : space + 1;
  }
  // The loop writes a row only when the next word does not fit, so the last row is still waiting
  // here.
  return out + std::string(INDENT, ' ') + line + "\n";
}

// The commands, each with what it does, as the options are listed.
std::string commands_help() {
  std::string out;
  for (const ToolCommand& c : TOOL_COMMANDS) {
    std::string name = "  " + std::string(c.name);
    // Pads to the column where the option descriptions begin. resize also cuts, so a command name
    // of more than 20 letters would be shortened, and one of exactly 20 would run into its
    // summary.
    name.resize(22, ' ');
    out += name + std::string(c.summary) + "\n";
  }
  return out;
}

}  // namespace

// Adjacent literals are joined before + applies, so each + needs a std::string on one side;
// commands_help and adapter_help supply it. Their text ends in a line feed, so the literal after
// them begins a new row.
std::string host_usage_text() {
  return "Usage: qf [--disc DISC [--audio FILE]]... [--home FOLDER] [--no-cd-extension] [--printer DEVICE=TARGET]...\n"
         "          [--adapter NAME] [--frames DIR] [--no-mouse] [--window [--aspect]] [-dX] [-vCARD] [-?]\n"
         "       qf --headless --keys \"KEYS\" [--attrs] [--beeps] [other options]\n"
         "       qf COMMAND [--disc DISC] ...   (qf COMMAND --help for each)\n"
         "Reads and searches the reference databases of a disc in an 80 x 25 terminal or in a\n"
         "window of its own; the commands do it from the shell.\n"
         "\n"
         "Commands:\n" +
         commands_help() +
         "\n"
         "Options of the host:\n"
         "  --disc DISC         a disc: a folder holding its files, an .iso image, a .cue sheet with\n"
         "                      its BIN file, a .chd image of a cue sheet, a CloneCD, cdrdao, Nero\n"
         "                      or Alcohol image (.ccd, .toc, .nrg, .mds), or a CD-ROM drive\n"
         "                      (/dev/sr0); the first is drive D:, the next E:, and so on (without\n"
         "                      --disc: the host's CD-ROM drives, else the demo disc)\n"
         "  --audio FILE        after a --disc: its audio track, a .cue sheet, a .chd image or a\n"
         "                      44.1 kHz 16-bit stereo WAV whose first sample is at 00:02:00\n"
         "  --home FOLDER       drive C:, where the program starts and keeps PRINTER.CFG\n"
         "                      (default: $XDG_CONFIG_HOME/quillfinder, else ~/.config/quillfinder)\n"
         "  --no-cd-extension   run as if the CD-ROM extension were not installed\n"
         "  --no-mouse          leave the mouse to the terminal (its own selection of text); without\n"
         "                      it a click chooses a bar entry, menu entry or list row, and the\n"
         "                      wheel scrolls lists and the viewer\n"
         "  --window            run in a window of its own on the desktop (the default when standard\n"
         "                      input is no terminal and there is a desktop): Alt+Enter for the\n"
         "                      full screen, a disc dropped on the window for Change CD-ROM Disc\n"
         "  --aspect            with --window: the text screen at 4:3, as a monitor of the time\n"
         "                      showed it (else its own square pixels)\n"
         "  --printer DEVICE=TARGET\n"
         "                      where LPT1, LPT2, LPT3 or PRN print: FILE (each printout appended),\n"
         "                      '|COMMAND' (each printout piped to a shell command) or pdf:FILE\n"
         "                      (the printouts as a PDF)\n"
         "  --adapter NAME[,memory=KB][,granularity=KB][,scanline=BYTES]\n" +
         adapter_help() +
         "  --frames DIR        write each new frame a figure shows as DIR/001.ppm, 002.ppm, ...\n"
         "  --headless          run without a terminal, on the key script of --keys\n"
         "  --keys \"KEYS\"       the headless key script (key names or text, separated by blanks)\n"
         "  --attrs             with --headless: print each cell's attribute after the screen\n"
         "  --beeps             with --headless: print the tones sounded\n"
         "  --audio-log FILE    with --headless: write the audio requests and the sectors played\n"
         "  --find-drives devices|images|none\n"
         "                      where the drives come from without --disc (a headless run: none)\n"
         "  --help              show this text and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "Options of the program:\n"
         "  -dX                 the drive that holds the disc (e.g. -dE)\n"
         "  -vCARD              the display card for figures (-vall lists the cards); -vtextonly for\n"
         "                      text only, -vmono for a black and white display, -vmem=N\n"
         "  -?                  the program's own usage message\n"
         "\n"
         "See qf(1).\n";
}

}  // namespace qf
