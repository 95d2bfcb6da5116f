#pragma once
// The program's command line: -d<drive> names the drive that holds the disc, -v<card> the
// display card for pictures (or TEXTONLY, MONO, MEM=<n>, ALL), -? the usage text.
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct Program;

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
