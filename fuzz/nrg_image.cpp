// A Nero image, read as the program reads one: its footer and its chain of chunks, then its
// tracks laid over the image's own sectors, the data track's volume looked for and some of the
// audio read.
#include <cstddef>
#include <cstdint>

#include "fuzz/image_layout.h"
#include "platform/nrg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& dir = qf::fuzz::image_folder("nrg", [](const std::filesystem::path&) {});
  qf::fuzz::write_file(dir / "disc.nrg", std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  qf::fuzz::read_layout(qf::platform::lay_out_nrg(dir / "disc.nrg", error), "disc.nrg");
  return 0;
}
