#pragma once
// The bytes of a file that an image is made of (an .iso, a BIN, an IMG, an MDF, ...), read by
// byte ranges: a host file, or the expanded form of a compressed image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qf::platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads `count` bytes from `offset` on; false when any of them lies past the end or cannot
  // be read.
  virtual bool read(std::uint64_t offset, std::size_t count, char* into) = 0;
  // What the messages call the file: "disc (Track 1).bin".
  virtual const std::string& name() const = 0;
  // Why the last read failed, when the source can say more than that it did ("disc.chd: hunk
  // 12 is damaged: ..."); "" otherwise.
  virtual std::string read_error() const { return {}; }
  // How the file was found when not as its image names it (in another case, by its base name
  // beside the table of contents), said to the user once; "" when it was found as named.
  virtual std::string_view note() const { return {}; }
};

}  // namespace qf::platform
