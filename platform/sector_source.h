#pragma once
// The data track a disc's volume lies on: its sectors' 2048 bytes of user data, addressed as
// on the disc (sector 0 at 00:02:00). An image file, a track of a cue sheet in any of its
// sector layouts, or a CD-ROM drive's data track each stand behind this.
#include <cstdint>
#include <string>

namespace qf::platform {

inline constexpr std::uint32_t DATA_SECTOR = 2048;

class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // The track's first sector and the sector after its last.
  virtual std::uint32_t first() const = 0;
  virtual std::uint32_t end() const = 0;
  // Reads the user data of `count` sectors from `sector` on into `into` (count * DATA_SECTOR
  // bytes); false when any of them lies outside the track or cannot be read.
  virtual bool read(std::uint32_t sector, std::uint32_t count, char* into) = 0;
  // What the user calls the source in a message: "disc.iso", "disc (Track 1).bin".
  virtual std::string name() const = 0;
  // Why the last read failed, when the source can say more than that it did; "" otherwise.
  virtual std::string read_error() const { return {}; }
};

}  // namespace qf::platform
