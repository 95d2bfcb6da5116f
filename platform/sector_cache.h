#pragma once
// The sectors of a data track most recently read, kept in a few runs of consecutive sectors,
// so that the small, mostly sequential reads of directories, catalogue records and documents
// cost one read of the track per run, as a drive's read-ahead would serve them. Every source
// of sectors (an image file, a cue sheet's track, a drive) is read through one of these, and
// what it holds stays bounded whatever the disc claims.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sector_source.h"

namespace qf::platform {

class SectorCache {
 public:
  static constexpr std::uint32_t RUN = 16;  // sectors read at once: 32 KB
  static constexpr std::size_t RUNS = 8;    // 256 KB in all

  explicit SectorCache(SectorSource& track) : track_(track) {}

  // Reads `count` bytes that begin `offset` bytes into sector `sector`; false when any of them
  // lies outside the track or cannot be read.
  bool read(std::uint32_t sector, std::uint64_t offset, std::size_t count, char* into);

 private:
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;  // 0: holds nothing
    std::uint64_t used = 0;   // when it was last read from
    std::vector<char> bytes;
  };
  const Run* run_holding(std::uint32_t sector);

  SectorSource& track_;
  std::array<Run, RUNS> runs_;
  std::uint64_t clock_ = 0;
};

}  // namespace qf::platform
