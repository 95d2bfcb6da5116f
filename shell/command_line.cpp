/*
 * Turns the arguments into drive, card and display settings in the Program, and prints the usage
 * text and card list to its console. parse_command_line records a card choice and a MEM number;
 * detect_display then fills in the adapter, and apply_display_override lays the recorded choices
 * over it, so the three must run in that order. uppercase_arguments has to come before the parse,
 * which compares several -v values with capitals.
 */
#include "shell/command_line.h"

#include <array>
#include <cctype>
#include <optional>

#include "disc/cd_rom.h"
#include "figures/display_cards.h"
#include "figures/display_detection.h"
#include "shell/program.h"
#include "ui/screen.h"

namespace qf {

namespace {

// The -v values that are not cards, listed after the cards.
constexpr std::array<std::array<std::string_view, 2>, 2> OPTION_HELP{{
    {"textonly", "Text only (no images)"},
    {"mono", "Black and white text display"},
}};

constexpr std::uint32_t OVERRIDE_WARNING_TICKS = 130;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The number after "MEM=", read as the C library's atoi would.
int mem_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Digits stop being taken once v reaches 100000000, so the largest result is 999999999, which
  // still fits an int; no digits at all gives 0.
  long v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 100000000) v = v * 10 + (text[i++] - '0');
  return static_cast<int>(negative ? -v : v);
}

void print_help_line(Program& p, std::string_view value, std::string_view description) {
  std::string line = "\t";
  for (char c : value) line += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Pads the value to 13 columns after the tab, so that the descriptions line up: textonly gets
  // five blanks. A longer value would be cut at 13 characters.
  line.resize(1 + 13, ' ');
  console_print(p, line + std::string(description) + "\n");
}

int usage_error(Program& p, bool with_card_list) {
  print_usage(p);
  if (with_card_list) print_card_list(p);
  return -1;
}

}  // namespace

void uppercase_arguments(std::vector<std::string>& args) {
  for (std::string& a : args)
    for (char& c : a)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void print_usage(Program& p) {
  p.shell.usage_shown = true;
  console_print(p, "Usage: qf [-ddrive] [-vcard] \n");
  console_print(p, "  -d   specify drive letter (e.g. -dh) \n");
  console_print(p, "  -v   specify VGA card chipset (e.g. -vtseng,-vstdvga,-vall for list) \n");
  console_print(p, "  -?   display usage message\n");
}

void print_card_list(Program& p) {
  p.shell.usage_shown = true;
  console_print(p, "Values for -vcard usage:\n");
  for (const DisplayCard& c : DISPLAY_CARDS)
    if (!c.description.empty()) print_help_line(p, c.name, c.description);
  for (const auto& [value, description] : OPTION_HELP) print_help_line(p, value, description);
}

int parse_command_line(Program& p, const std::vector<std::string>& args) {
  DiscState& d = p.disc;
  ShellState& s = p.shell;
  // Drive numbers count from A as 0, so 3 gives D. Zero counts as not set: the letter then comes
  // from the startup directory, or is C when that is empty.
  if (d.disc_drive_number > 0) {
    d.disc_drive_letter = static_cast<char>('A' + d.disc_drive_number);
  } else {
    d.disc_drive_letter = s.startup_directory.empty() ? 'C' : s.startup_directory[0];
    d.disc_drive_number = d.disc_drive_letter - 'A';
  }
  s.selected_card.reset();
  s.text_only = false;
  s.mem_option = 0;

  // From the last argument to the first, so that the earlier of two alike options wins.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const std::string& a = *it;
    if (a.empty() || a[0] != '-' || a.size() < 2) return usage_error(p, false);
    const char option = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
    if (option == 'D') {
      if (a.size() < 3 || !std::isalpha(static_cast<unsigned char>(a[2])) || static_cast<unsigned char>(a[2]) > 127) return usage_error(p, false);
      d.disc_drive_letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a[2])));
      d.disc_drive_number = d.disc_drive_letter - 'A';
      int position = 0;
      // The letter is kept even when it is no CD drive; the drive index then stays as it was and
      // CD audio is marked unavailable.
      if (is_cd_drive(p.disc, d.disc_drive_letter, position)) {
        d.disc_drive_index = position;
        d.cd_audio_unavailable = false;
      } else {
        d.cd_audio_unavailable = true;
      }
    } else if (option == 'V') {
      const std::string_view value = std::string_view(a).substr(2);
      // A value that names no card takes back the choice of one named after it.
      s.selected_card.reset();
      for (const DisplayCard& c : DISPLAY_CARDS)
        if (c.selectable && equal_ignoring_case(value, c.name)) s.selected_card = c.kind;
      if (s.selected_card) continue;
      // These names are compared in capitals, unlike the card names above, and by their beginning,
      // so TEXTONLY followed by more letters passes too.
      if (value.starts_with("TEXTONLY")) {
        s.text_only = true;
      } else if (value.starts_with("MEM") && value.size() > 3 && value[3] == '=' && mem_number(value.substr(4)) != 0) {
        // MEM=0 and MEM=abc fail the test above, since both read as 0, and end as a usage error; a
        // mem_option of 0 thus means that none was given.
        s.mem_option = mem_number(value.substr(4));
      } else if (value.starts_with("MONO")) {
        p.ui.display_kind = DisplayKind::monochrome;
      } else {
        // -vall comes here as well: it is answered with the usage text and the card list, and
        // returns -1 like a mistake.
        return usage_error(p, value == "ALL");
      }
    } else {
      return usage_error(p, false);
    }
  }
  return 0;
}

void detect_display(Program& p) {
  DisplayState& d = p.display;
  d.image_mode = 0;
  d.graphics_available = detect_display_adapter(d, p.platform.adapter) != 0;
  d.image_mode = display_card(d.adapter_kind).image_mode;
}

void apply_display_override(Program& p) {
  DisplayState& d = p.display;
  if (const std::optional<CardKind> card = p.shell.selected_card) {
    if (*card != d.adapter_kind) {
      console_print(p, "Warning: Command-line override of VGA type\n");
      console_print(p, "\tfrom " + std::string(display_card(d.adapter_kind).name) + " to " +
                           std::string(display_card(*card).name) + "\n");
      delay_ticks(p, OVERRIDE_WARNING_TICKS);
    }
    d.adapter_kind = *card;
    d.image_mode = display_card(*card).image_mode;
    d.graphics_available = true;
  }
  // MEM=256 forces the reduced mode even on an extended chipset; other MEM values change nothing
  // here. This runs after the override, so that the reduced mode is that of the chosen card.
  if (d.graphics_available && (p.shell.mem_option == 256 || !d.extended_chipset)) {
    d.extended_chipset = false;
    d.image_mode = display_card(d.adapter_kind).reduced_mode;
  }
}

}  // namespace qf
