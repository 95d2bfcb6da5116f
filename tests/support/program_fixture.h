#pragma once
// A Program on the headless platform without running start-up: for tests of single operations.
#include <memory>

#include "platform/headless/headless_platform.h"
#include "shell/program.h"
#include "tests/support/temp_folder.h"

namespace qf::test {

struct ProgramFixture {
  TempFolder home;
  platform::HeadlessPlatform machine;
  std::unique_ptr<Program> program;
  ProgramFixture() {
    machine.dos.map_drive('C', home.path());
    machine.dos.select_drive('C');
    machine.dos.take_over_screen();
    program = std::make_unique<Program>(machine.platform());
  }
  Program& p() { return *program; }
  // Queues a key script for the operation under test.
  void keys(std::string_view script) {
    std::string error;
    machine.keyboard.load_script(script, error);
  }
  std::string row(int r) const;
  int attr(int r, int c) const { return machine.video.attr_at(r, c); }
  int ch(int r, int c) const { return machine.video.char_at(r, c); }
};

inline std::string ProgramFixture::row(int r) const {
  std::string s;
  for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(machine.video.char_at(r, c)));
  return s;
}

}  // namespace qf::test
