#pragma once
// The parameters of a control sequence the terminal sends: its keys and its answers to the
// program's questions.
#include <string_view>
#include <vector>

namespace qf::platform {

// The numbers of a sequence's parameters ("6;13;6" is 6, 13 and 6; a missing one is 0), each
// at most 5 digits however many the terminal sends.
inline std::vector<int> sequence_parameters(std::string_view p) {
  std::vector<int> out{0};
  for (char c : p) {
    if (c == ';') out.push_back(0);
    else if (c >= '0' && c <= '9' && out.back() < 10000) out.back() = out.back() * 10 + (c - '0');
  }
  return out;
}

}  // namespace qf::platform
