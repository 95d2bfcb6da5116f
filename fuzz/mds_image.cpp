// An Alcohol media descriptor, read as the program reads one: its head, sessions, entries,
// extra blocks and file names, then its tracks laid over disc.mdf (40 raw sectors) or
// other.mdf beside it, the data track's volume looked for and some of the audio read.
#include <cstddef>
#include <cstdint>

#include "fuzz/image_layout.h"
#include "platform/mds_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& dir = qf::fuzz::image_folder("mds", [](const std::filesystem::path& d) {
    qf::fuzz::write_file(d / "disc.mdf", qf::fuzz::raw_sectors(40));
    qf::fuzz::write_file(d / "other.mdf", std::string(30 * 2048, '\x03'));
  });
  qf::fuzz::write_file(dir / "disc.mds", std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  qf::fuzz::read_layout(qf::platform::lay_out_mds(dir / "disc.mds", error), "disc.mds");
  return 0;
}
