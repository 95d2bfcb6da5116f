// A cdrdao table of contents, read as the program reads one: its grammar, then its stretches
// laid over the files beside it (a.bin, 40 raw sectors; c.cdr, raw audio; d.iso, 20 sectors of
// user data; b.wav, a WAVE file), the data track's volume looked for and some of the audio read.
#include <cstddef>
#include <cstdint>

#include "fuzz/image_layout.h"
#include "platform/cdrdao_toc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!qf::platform::parse_cdrdao_toc(text, "disc.toc", error)) return 0;
  const auto& dir = qf::fuzz::image_folder("cdrdao", [](const std::filesystem::path& d) {
    qf::fuzz::write_file(d / "a.bin", qf::fuzz::raw_sectors(40));
    qf::fuzz::write_file(d / "c.cdr", std::string(10 * 2352, '\x05'));
    qf::fuzz::write_file(d / "d.iso", std::string(20 * 2048, '\x06'));
    std::string wave("RIFF\x24\x5c\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00"
                     "\x04\x00\x10\x00" "data\x00\x5c\x00\x00", 44);
    qf::fuzz::write_file(d / "b.wav", wave + std::string(10 * 2352, '\x07'));
  });
  qf::fuzz::write_file(dir / "disc.toc", text);
  qf::fuzz::read_layout(qf::platform::lay_out_cdrdao_toc(dir / "disc.toc", error), "disc.toc");
  return 0;
}
