// The volume walk of a disc image: the input is a data track from its sector 16 on (the
// volume descriptors; the sectors before them are blank), read as an .iso image, a cue
// sheet's track or a drive is. Every directory is listed (breadth first, a bounded number of
// them) and every file's first, middle and last bytes are read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "platform/disc_image.h"

namespace {

using qf::platform::DATA_SECTOR;

constexpr std::uint32_t BLANK = 16;

class MemoryTrack : public qf::platform::SectorSource {
 public:
  MemoryTrack(const std::uint8_t* data, std::size_t size)
      : data_(data), end_(BLANK + static_cast<std::uint32_t>(std::min<std::size_t>(size / DATA_SECTOR, 1u << 20))) {}
  std::uint32_t first() const override { return 0; }
  std::uint32_t end() const override { return end_; }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    if (sector >= end_ || count > end_ - sector) return false;
    for (std::uint32_t s = sector; s < sector + count; ++s, into += DATA_SECTOR) {
      if (s < BLANK) {
        std::memset(into, 0, DATA_SECTOR);
      } else {
        std::memcpy(into, data_ + std::size_t{s - BLANK} * DATA_SECTOR, DATA_SECTOR);
      }
    }
    return true;
  }
  std::string name() const override { return "fuzz.iso"; }

 private:
  const std::uint8_t* data_;
  std::uint32_t end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto disc = qf::platform::open_volume(std::make_unique<MemoryTrack>(data, size), error);
  if (!disc) return 0;
  std::deque<std::string> todo{""};
  char buffer[3 * 1024];
  for (int listed = 0; !todo.empty() && listed < 64; ++listed) {
    const std::string dir = todo.front();
    todo.pop_front();
    (void)disc->find(dir, "MENUTEXT.IDX");
    // Valid until the next lookup; reading the files below looks up nothing.
    const auto* entries = disc->list(dir);
    if (entries == nullptr) continue;
    for (const auto& e : *entries) {
      (void)qf::platform::disc_name_matches(e.name, "MENUTEXT.IDX");
      if (e.directory) {
        todo.push_back(dir.empty() ? e.name : dir + "/" + e.name);
        continue;
      }
      if (!disc->readable(e, dir)) continue;
      for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{e.size / 2}, std::uint64_t{e.size} - std::min<std::uint64_t>(e.size, 100)})
        (void)disc->read(e, at, buffer, sizeof buffer);
    }
  }
  (void)disc->last_error();
  (void)disc->notes();
  return 0;
}
