/*
 * Compares an upper-cased copy with four whole names, so "lpt1" matches but "LPT1:" does not.
 */
#include "platform/printer.h"

#include <cctype>
#include <string>

namespace qf::platform {

bool is_printer_device(std::string_view device) {
  std::string upper;
  for (char c : device) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return upper == "LPT1" || upper == "LPT2" || upper == "LPT3" || upper == "PRN";
}

}  // namespace qf::platform
