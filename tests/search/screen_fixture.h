#pragma once
// A program on the headless platform with the windows and menus that start-up makes, a chosen
// database "DB" on drive C:, and a key script run through one screen until it is used up.
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "shell/program.h"
#include "shell/run.h"
#include "shell/screen_parts.h"
#include "tests/search/index_fixture.h"

namespace qf::test {

struct ScreenFixture : ProgramFixture {
  ScreenFixture() {
    Program& q = p();
    create_menus_and_windows(q);
    q.catalogue.current.code = "DB";
  }
  // Runs `screen` with the keys; returns its result, or -999 when the script ran out first.
  template <class Screen>
  int run(std::string_view script, Screen&& screen) {
    keys(script);
    try {
      return screen(p());
    } catch (const platform::RunEnded&) {
      return -999;
    }
  }
  int beeps() const {
    int n = 0;
    for (const auto& t : machine.speaker.tones) n += t.frequency == 200 ? 1 : 0;
    return n;
  }
  std::string cells(int r, int c, int n) const { return row(r).substr(static_cast<std::size_t>(c), static_cast<std::size_t>(n)); }
};

// Key tokens that type a query line: words as they stand, blanks as Space.
inline std::string typed(std::string_view text) {
  std::string out;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) out += " " + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') {
      flush();
      out += " Space";
    } else {
      word.push_back(c);
    }
  }
  flush();
  return out;
}

}  // namespace qf::test

#include "catalogue/catalogue.h"
#include "platform/file.h"

namespace qf::test {

// A catalogue of title entries only: document d (0-based) has the title "Title <d+1>", or
// a title of two lines for every document listed in `long_titles`; MENUTEXT.IDX maps each
// document to its record. Opened as the program opens it for a disc cycle.
inline void write_catalogue(ScreenFixture& f, int documents, const std::vector<int>& long_titles = {}) {
  std::string dat;
  auto record = [&](std::string head, const std::string& text) {
    head.resize(26, ' ');
    std::string r = head + text;
    r.resize(126, ' ');
    r += "\r\n";
    dat += r;
  };
  record("* catalogue", "");
  record("* skipped", "");
  std::string idx;
  for (int d = 0; d < documents; ++d) {
    char name[24];
    std::snprintf(name, sizeof name, "DB%05d.TXT", d);
    std::string text = "Title " + std::to_string(d + 1);
    if (std::find(long_titles.begin(), long_titles.end(), d) != long_titles.end())
      text += std::string(" and a subtitle long enough to need a second line on the screen,") + " which it has";
    const std::uint32_t rec = static_cast<std::uint32_t>(dat.size() / 128 + 1);
    record(std::string("S ") + name, text);
    append32(idx, rec);
  }
  f.home.write("MENUTEXT.DAT", dat);
  f.home.write("MENUTEXT.IDX", idx);
  Program& p = f.p();
  p.catalogue.open_records(p.platform.dos, "MENUTEXT.DAT");
  p.catalogue.load_index(p.platform.dos, "MENUTEXT.IDX");
}

}  // namespace qf::test
