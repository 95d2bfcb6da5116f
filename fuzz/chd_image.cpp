// A CHD image, read as the program reads one: its header, hunk map and track metadata, then
// the data track's first sectors and its ISO 9660 volume, and audio frames from each end of the
// audio, every hunk on the way expanded by the decompressors (linked in here, not loaded as the
// program's module is).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chd_codecs.h"
#include "platform/chd_image.h"
#include "platform/disc_image.h"

extern "C" qf::platform::ChdCodecs* qf_make_chd_codecs();

namespace {

class MemoryFile : public qf::platform::ByteSource {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  const std::string& name() const override { return name_; }
  bool read(std::uint64_t offset, std::size_t count, char* into) override {
    if (offset > size_ || count > size_ - offset) return false;
    if (count > 0) std::memcpy(into, data_ + offset, count);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::string name_ = "fuzz.chd";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qf::platform;
  const ChdCodecsLoader codecs = [] { return std::shared_ptr<ChdCodecs>(qf_make_chd_codecs()); };
  std::string error;
  const auto file = std::make_shared<MemoryFile>(data, size);
  (void)is_chd_image(*file);
  std::optional<TrackLayout> layout = lay_out_chd(file, codecs, error);
  if (!layout) return 0;
  if (auto track = layout_data_track(*layout, "fuzz.chd", error)) {
    std::vector<char> sectors(64 * DATA_SECTOR);
    const std::uint32_t n = std::min<std::uint32_t>(64, track->end() - track->first());
    if (!track->read(track->first(), n, sectors.data())) (void)track->read_error();
    if (auto volume = open_volume(std::move(track), error)) {
      if (const auto* root = volume->list("")) {
        for (const DiscEntry& e : *root)
          if (!e.directory && volume->readable(e, "")) (void)volume->read(e, 0, sectors.data(), 4096);
      }
    }
  }
  if (auto audio = layout_audio(*layout, "fuzz.chd", error)) {
    std::vector<std::uint8_t> frames(4 * 2352);
    std::int64_t first = -1, end = 0;
    for (const TrackPiece& p : layout->pieces)
      if (p.audio) {
        if (first < 0) first = p.first;
        end = p.first + p.count;
      }
    for (std::int64_t at : {first, (first + end) / 2, end - 4})
      if (at >= 0)
        if (const std::uint32_t k = audio->playable(static_cast<std::uint32_t>(at), 4); k > 0)
          (void)audio->read(static_cast<std::uint32_t>(at), k, frames.data());
  }
  return 0;
}
