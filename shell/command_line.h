#pragma once
// The program's command line: -d<drive> names the drive that holds the disc, -v<card> the
// display card for pictures (or TEXTONLY, MONO, MEM=<n>, ALL), -? the usage text.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct Program;

struct CardEntry {
  std::string_view name;
  int image_mode;  // -1 for the entry that has a name only
};

inline constexpr int CARD_COUNT = 24;
inline constexpr int CARDS_SELECTABLE = 23;  // entries 0-22 can be named with -v
inline constexpr std::array<CardEntry, CARD_COUNT> CARD_TABLE{{
    {"TSENG", 0x2E},   {"PARADISE", 0x5F}, {"VIDEO7", 0x1B},  {"TRIDENT", 0x5D},  {"EVEREX", 0x70},
    {"ATI", 0x62},     {"CHIPSTECH", 0x79}, {"VESA", 0x101},  {"AHEADA", 0x61},   {"AHEADB", 0x61},
    {"TSENG4", 0x2E},  {"GENOA", 0x5C},    {"IBM8514A", 1},   {"ZYMOS", 0x5D},    {"OAK", 0x53},
    {"TECMAR", 0x1C},  {"TIGA", 0},        {"XGA", 0},        {"S3", 0},          {"STDVGA", 0x13},
    {"MODE13", 0x13},  {"MODE12", 0x12},   {"MODE13X", 0x13}, {"TEXTONLY", -1},
}};

inline constexpr int CARD_PARADISE = 1;
inline constexpr int CARD_TRIDENT = 3;
inline constexpr int TEXT_ONLY_REQUEST = 3;  // image mode stored while parsing -vTEXTONLY

void uppercase_arguments(std::vector<std::string>& args);
// 0, or -1 after the usage text has been printed.
int parse_command_line(Program& p, const std::vector<std::string>& args);
void print_usage(Program& p);
void print_card_list(Program& p);

// The image mode from the adapter that detection finds.
void detect_display(Program& p);
// Applies -v<card> and -vMEM= to what detection found.
void apply_display_override(Program& p);

}  // namespace qf
