/*
 * Serves a byte range by cutting it at the ends of cached runs and copying piece by piece. The
 * range is checked against the track first, so each lookup gets a sector inside it; a miss reloads
 * the least recently used run, which makes a returned run good only until the next lookup.
 */
#include "platform/sector_cache.h"

#include <algorithm>
#include <cstring>

#include "base/invariant.h"

namespace qf::platform {

const SectorCache::Run* SectorCache::run_holding(std::uint32_t sector) {
  for (Run& r : runs_)
    if (r.count != 0 && sector >= r.first && sector - r.first < r.count) {
      r.used = ++clock_;
      return &r;
    }
  // Runs are aligned, so a file read from its start and one read from its middle share them.
  const std::uint32_t first = sector - sector % RUN;
  // Clipped to the track: if it starts at sector 150, asking for 150 gives first 144, from 150 and
  // at most 10 sectors.
  const std::uint32_t from = std::max(first, track_.first());
  const auto count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(track_.end() - from, std::uint64_t{first} + RUN - from));
  // Runs never filled have used 0, below any clock value given out, so they go first.
  Run& r = *std::min_element(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.used < b.used; });
  r.bytes.resize(std::size_t{RUN} * DATA_SECTOR);
  // Emptied before the read, since a failed one may leave bytes that no longer match the old
  // sectors.
  r.count = 0;
  if (track_.read(from, count, r.bytes.data())) {
    r.first = from;
    r.count = count;
  } else if (track_.read(sector, 1, r.bytes.data())) {
    // A sector nearby that cannot be read (a drive's damaged sector) spoils only itself.
    r.first = sector;
    r.count = 1;
  } else {
    return nullptr;
  }
  r.used = ++clock_;
  return &r;
}

bool SectorCache::read(std::uint32_t sector, std::uint64_t offset, std::size_t count, char* into) {
  const std::uint64_t track_first = track_.first(), track_end = track_.end();
  const std::uint64_t start = std::uint64_t{sector} * DATA_SECTOR + offset;
  if (sector < track_first || start < track_first * DATA_SECTOR || start > track_end * DATA_SECTOR ||
      count > track_end * DATA_SECTOR - start)
    return false;
  for (std::uint64_t at = start; count > 0;) {
    const auto s = static_cast<std::uint32_t>(at / DATA_SECTOR);
    const Run* r = run_holding(s);
    // Pieces copied before the failure stay in the caller's buffer.
    if (r == nullptr) return false;
    QF_INVARIANT(s >= r->first && s - r->first < r->count && r->count <= RUN, "a run of the cache holds the sector asked for");
    const std::uint64_t skip = at - std::uint64_t{r->first} * DATA_SECTOR;
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, std::uint64_t{r->count} * DATA_SECTOR - skip));
    std::memcpy(into, r->bytes.data() + skip, n);
    into += n;
    at += n;
    count -= n;
  }
  return true;
}

}  // namespace qf::platform
