#pragma once
// A fixture disc with documents, and screens captured where a key script says "@screen".
#include <functional>
#include <string>
#include <vector>

#include "tests/documents/disc_fixture.h"

namespace qf::test {

struct Screen {
  std::vector<std::string> rows;              // 25 rows of 80 bytes
  std::vector<std::vector<int>> attrs;        // 25 x 80
  std::string row(int r) const { return rows[static_cast<std::size_t>(r)]; }
  // Row text without trailing blanks.
  std::string text(int r) const {
    std::string s = row(r);
    s.erase(s.find_last_not_of(std::string_view(" \0", 2)) + 1);
    return s;
  }
  int attr(int r, int c) const { return attrs[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
  // The characters of row r with the given attribute, others as '.'.
  std::string marked(int r, int a) const {
    std::string s = row(r);
    for (int c = 0; c < 80; ++c)
      if (attr(r, c) != a) s[static_cast<std::size_t>(c)] = '.';
    return s;
  }
};

struct ViewerFixture : DiscFixture {
  std::vector<Screen> shots;
  ViewerFixture() {
    machine.keyboard.on_snapshot([this] { shots.push_back(capture()); });
  }
  Screen capture() const {
    Screen s;
    for (int r = 0; r < 25; ++r) {
      s.rows.push_back(row(r));
      std::vector<int> a;
      for (int c = 0; c < 80; ++c) a.push_back(attr(r, c));
      s.attrs.push_back(a);
    }
    return s;
  }
  int beeps() const {
    int n = 0;
    for (const auto& t : machine.speaker.tones) n += t.frequency == 200 && t.ticks == 1;
    return n;
  }
  // A document of the plain layout, or a one-member package in the packed layout.
  void document(const std::string& name, const std::string& bytes) {
    if (packed_layout) {
      disc.write("QF/" + name.substr(0, 2) + "/" + name.substr(0, 3) + ".pkg",
                 package_bytes({{name.substr(3, name.find('.') - 3), bytes + "\r\n"}}));
    } else {
      disc.write("QF/" + name.substr(0, 4) + "/" + name, bytes);
    }
  }
};

// Numbered lines "line 1" ... with CR LF.
inline std::string numbered_lines(int count, const std::string& prefix = "line ") {
  std::string s;
  for (int i = 1; i <= count; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

}  // namespace qf::test
