// A CloneCD table of contents, read as the program reads one: its grammar, then its tracks laid
// over the raw sectors of disc.img beside it (40 sectors), the data track's volume looked for and
// some of the audio read.
#include <cstddef>
#include <cstdint>

#include "fuzz/image_layout.h"
#include "platform/clonecd_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!qf::platform::parse_clonecd_toc(text, "disc.ccd", error)) return 0;
  const auto& dir = qf::fuzz::image_folder("clonecd", [](const std::filesystem::path& d) {
    qf::fuzz::write_file(d / "disc.img", qf::fuzz::raw_sectors(40));
  });
  qf::fuzz::write_file(dir / "disc.ccd", text);
  qf::fuzz::read_layout(qf::platform::lay_out_clonecd(dir / "disc.ccd", error), "disc.ccd");
  return 0;
}
