// The whole program on the headless platform, on a disc whose files come from the input
// ("@@MENUTEXT.DAT", "@@DB\words.idx", ...). A part "@@keys" is the key script (else a tour of
// the screens is typed). The keys and the virtual time are capped, so every run ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/memory_dos.h"
#include "platform/headless/headless_platform.h"
#include "shell/program.h"
#include "shell/run.h"

namespace {

// Ends the run once the program has waited longer than any screen's pause would take.
class CappedClock : public qf::platform::HeadlessClock {
 public:
  void idle() override {
    HeadlessClock::idle();
    if (elapsed() > 18L * 60 * 30) throw qf::platform::RunEnded(qf::platform::RunEnded::Why::script_used_up);
  }
};

struct Machine {
  qf::platform::TextVideo video;
  qf::platform::HeadlessKeyboard keyboard;
  CappedClock clock;
  qf::platform::HeadlessSpeaker speaker;
  qf::fuzz::MemoryDos dos{'C'};
  qf::platform::HeadlessCdRom cdrom;
  qf::platform::HeadlessPrinter printer;
  qf::platform::EmulatedVga adapter{qf::platform::AdapterSpec{.name = "none"}};
  qf::platform::Platform platform{video, keyboard, clock, speaker, dos, cdrom, printer, adapter};
};

constexpr std::string_view TOURS[] = {
    "Enter Enter C Enter Enter Down Enter PgDn End Home Esc Esc Esc",
    "Enter Enter S Enter l a m b Enter F10 Enter Down Enter PgDn Esc Esc Esc Esc",
    "Enter Enter B Enter Down Down PgDn Enter Esc Esc Esc",
    "Enter Enter C Enter Down Down Down Enter Tab Enter Esc Esc P Enter Enter Esc",
    "Enter Enter S Down Enter s m i t h Enter F10 Enter Enter Esc Esc Esc",
    "F1 PgDn Esc Enter F2 Enter Enter S Enter \" t h e Space l a m b \" Enter F10 Enter Esc",
};
constexpr std::size_t MAX_SCRIPT = 600;  // characters of a script from the input

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto m = std::make_unique<Machine>();
  std::string keys(TOURS[size % std::size(TOURS)]);
  int files = 0;
  for (const auto& f : qf::fuzz::split_files(std::string_view(reinterpret_cast<const char*>(data), size), "MENUTEXT.DAT")) {
    if (f.name == "keys") {
      keys = std::string(f.bytes.substr(0, MAX_SCRIPT));
    } else if (++files <= 64) {
      m->dos.put(f.name, f.bytes);
    }
  }
  m->cdrom.letters = "D";
  std::string error;
  if (!m->keyboard.load_script(keys, error)) return 0;
  try {
    qf::Program p(m->platform);
    (void)qf::run_program(p, {});
  } catch (const qf::platform::RunEnded& e) {
    if (std::getenv("QF_FUZZ_SHOW")) std::printf("run ended: %s\n", e.what());
  }
  // QF_FUZZ_SHOW=1 prints the last screen, to see where an input's run went.
  if (std::getenv("QF_FUZZ_SHOW")) {
    std::printf("keys left %zu, ticks %llu\n", m->keyboard.keys_left(), static_cast<unsigned long long>(m->clock.elapsed()));
    for (int r = 0; r < qf::platform::TEXT_ROWS; ++r) {
      std::string row;
      for (int c = 0; c < qf::platform::TEXT_COLUMNS; ++c) row.push_back(static_cast<char>(m->video.char_at(r, c)));
      std::printf("%s\n", row.c_str());
    }
  }
  return 0;
}
