// The help file and the message file: their indexes, every help topic shown and paged through,
// every message block read, the banner line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/memory_dos.h"
#include "platform/headless/headless_platform.h"
#include "shell/program.h"
#include "ui/help.h"
#include "ui/messages.h"
#include "ui/windows.h"

namespace {

struct Machine {
  qf::platform::TextVideo video;
  qf::platform::HeadlessKeyboard keyboard;
  qf::platform::HeadlessClock clock;
  qf::platform::HeadlessSpeaker speaker;
  qf::fuzz::MemoryDos dos;
  qf::platform::HeadlessCdRom cdrom;
  qf::platform::HeadlessPrinter printer;
  qf::platform::EmulatedVga adapter{qf::platform::AdapterSpec{.name = "none"}};
  qf::platform::Platform platform{video, keyboard, clock, speaker, dos, cdrom, printer, adapter};
  qf::Program program{platform};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto m = std::make_unique<Machine>();
  qf::Program& p = m->program;
  m->dos.put("helptext", bytes);
  m->dos.put("msgtext", bytes);
  m->dos.take_over_screen();
  p.shell.startup_directory = "C:\\";
  p.disc.disc_drive_letter = 'D';
  for (const qf::WindowSpec& w : qf::EARLY_WINDOWS) qf::make_window(p, w);

  (void)qf::load_help_index(p, p.shell.startup_directory, p.disc.disc_drive_letter);
  // Five topics a run (the input's size picks them, the out-of-range ones among them now and
  // then), so that each run stays cheap.
  for (int i = 0; i < 5; ++i) {
    const int topic = static_cast<int>((size * 7 + static_cast<std::size_t>(i) * 6) % 27) - 1;
    std::string error;
    m->keyboard.load_script("PgDn PgDn Space Down PgUp Up Up x PgDn PgDn PgDn Esc", error);
    try {
      qf::show_help(p, static_cast<qf::HelpTopic>(topic));
    } catch (const qf::platform::RunEnded&) {
    }
  }
  qf::close_help(p);

  qf::load_message_index(p, p.disc.disc_drive_letter);
  std::vector<std::string> lines;
  for (int block = -1; block < 8; ++block) {
    lines.clear();
    qf::read_message_block(p, block, 30, lines);
  }
  (void)qf::get_banner_line(p);
  qf::close_messages(p);
  return 0;
}
