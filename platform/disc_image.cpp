#include "platform/disc_image.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <set>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "platform/cdio_source.h"
#include "platform/image_file.h"
#include "platform/sector_cache.h"

namespace qf::platform {

namespace {

constexpr std::uint32_t BLOCK = DATA_SECTOR;

// libcdio reports what it cannot read on standard error; the program reports it itself.
void quiet_libcdio() {
  cdio_loglevel_default = CDIO_LOG_ASSERT;
}

std::string_view dos_part(std::string_view name) {
  if (auto semi = name.rfind(';'); semi != std::string_view::npos &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(semi) + 1, name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    name = name.substr(0, semi);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

struct TrackSpan {
  std::uint32_t first = 0;  // the track's first sector
  std::uint32_t end = 0;    // the sector after its last
};

// The first track that holds data; nothing when the disc has none.
std::optional<TrackSpan> first_data_track(CdIo_t* cdio) {
  const track_t first = cdio_get_first_track_num(cdio);
  const track_t tracks = cdio_get_num_tracks(cdio);
  if (first == CDIO_INVALID_TRACK || tracks == CDIO_INVALID_TRACK) return std::nullopt;
  for (unsigned t = first; t < unsigned{first} + tracks && t <= CDIO_CD_MAX_TRACKS; ++t) {
    const auto track = static_cast<track_t>(t);
    const track_format_t format = cdio_get_track_format(cdio, track);
    if (format != TRACK_FORMAT_DATA && format != TRACK_FORMAT_XA) continue;
    const lsn_t a = cdio_get_track_lsn(cdio, track), b = cdio_get_track_last_lsn(cdio, track);
    if (a < 0 || b < a || b == std::numeric_limits<lsn_t>::max()) return std::nullopt;
    return TrackSpan{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b) + 1};
  }
  return std::nullopt;
}

// A data track of a cue sheet or a drive, read through libcdio.
class CdioTrack : public SectorSource {
 public:
  CdioTrack(std::unique_ptr<CdioSource> source, TrackSpan span, std::string name)
      : source_(std::move(source)), span_(span), name_(std::move(name)) {}
  std::uint32_t first() const override { return span_.first; }
  std::uint32_t end() const override { return span_.end; }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    if (sector < span_.first || sector >= span_.end || count > span_.end - sector) return false;
    return count == 0 ||
           cdio_read_data_sectors(source_->get(), into, static_cast<lsn_t>(sector), BLOCK, count) == DRIVER_OP_SUCCESS;
  }
  std::string name() const override { return name_; }

 private:
  std::unique_ptr<CdioSource> source_;
  TrackSpan span_;
  std::string name_;
};

}  // namespace

// A directory's entries, with their order by DOS name for lookups.
struct DiscImage::Listing {
  bool ok = false;
  std::string why;  // for a directory that cannot be read: the reason, kept for last_error()
  std::vector<DiscEntry> entries;
  std::vector<std::uint32_t> by_name;  // indexes into `entries`, by dos_key, then by name
  std::size_t bytes = 0;                // what it takes in memory
};

namespace {

// A DOS name as lookups compare it: upper case, without an ISO 9660 version or trailing dots.
int compare_dos(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::toupper(static_cast<unsigned char>(a[i])), y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::size_t bytes_of(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

std::size_t bytes_of(const std::vector<DiscEntry>& entries) {
  std::size_t n = entries.capacity() * sizeof(DiscEntry);
  for (const DiscEntry& e : entries)
    n += bytes_of(e.name) + bytes_of(e.unreadable) + e.extents.capacity() * sizeof(DiscExtent);
  return n;
}

bool in(const std::vector<std::uint32_t>& sectors, std::uint32_t s) {
  return std::find(sectors.begin(), sectors.end(), s) != sectors.end();
}

}  // namespace

// The listings of one image, by the place of their directories on the disc, least recently
// used out once they take more than the budget leaves beside the sector cache (the largest one
// aside).
class DiscImage::Listings {
 public:
  static constexpr std::size_t BUDGET =
      IMAGE_CACHE_BUDGET - std::size_t{SectorCache::RUNS} * SectorCache::RUN * DATA_SECTOR;

  const Listing* get(std::uint32_t first, std::uint32_t size) {
    const auto it = index_.find(Key{first, size});
    if (it == index_.end()) return nullptr;
    used_.splice(used_.begin(), used_, it->second);
    return &*used_.front().listing;
  }
  const Listing* add(std::uint32_t first, std::uint32_t size, std::unique_ptr<Listing> listing) {
    bytes_ += listing->bytes;
    sizes_.insert(listing->bytes);
    used_.push_front(Slot{Key{first, size}, std::move(listing)});
    index_[used_.front().key] = used_.begin();
    // The largest listing stands beside the budget, so that one directory larger than the
    // budget does not push out, and is not pushed out by, the small ones on the way to it; the
    // newest stays whatever it takes.
    while (used_.size() > 1 && bytes_ - *sizes_.rbegin() > BUDGET) {
      const std::size_t gone = used_.back().listing->bytes;
      bytes_ -= gone;
      sizes_.erase(sizes_.find(gone));
      index_.erase(used_.back().key);
      used_.pop_back();
    }
    return &*used_.front().listing;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  using Key = std::pair<std::uint32_t, std::uint32_t>;
  struct Slot {
    Key key;
    std::unique_ptr<Listing> listing;
  };
  std::list<Slot> used_;  // most recently used first
  std::map<Key, std::list<Slot>::iterator> index_;
  std::multiset<std::size_t> sizes_;  // of the listings kept
  std::size_t bytes_ = 0;
};

DiscImage::DiscImage() : listings_(std::make_unique<Listings>()) {}
DiscImage::~DiscImage() = default;

std::size_t DiscImage::listing_bytes() const { return listings_->bytes(); }

const DiscImage::Listing* DiscImage::walk(const std::string& path, std::vector<std::uint32_t>& above) {
  // Deeper than any path a DOS program can name (64 characters).
  constexpr std::size_t DEEPEST_DIRECTORY = 32;
  if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) >= DEEPEST_DIRECTORY) {
    failed(image_name() + ": the directory /" + path + " lies deeper than any disc's directories");
    return nullptr;
  }
  DiscEntry dir = root();
  std::string walked;
  above.assign(1, dir.first_sector);
  for (std::size_t start = 0;;) {
    const Listing* l = listings_->get(dir.first_sector, dir.size);
    if (l == nullptr) {
      auto made = std::make_unique<Listing>();
      made->ok = read_directory(dir, walked, made->entries);
      if (made->ok) {
        made->entries.shrink_to_fit();
        std::vector<DiscEntry>& e = made->entries;
        made->by_name.resize(e.size());
        for (std::uint32_t i = 0; i < e.size(); ++i) made->by_name[i] = i;
        std::stable_sort(made->by_name.begin(), made->by_name.end(), [&](std::uint32_t a, std::uint32_t b) {
          const int c = compare_dos(dos_part(e[a].name), dos_part(e[b].name));
          return c != 0 ? c < 0 : e[a].name < e[b].name;
        });
        made->bytes = sizeof(Listing) + bytes_of(e) + made->by_name.capacity() * sizeof(std::uint32_t);
      } else {
        made->entries.clear();
        made->why = last_error_;
        made->bytes = sizeof(Listing) + bytes_of(made->why);
      }
      l = listings_->add(dir.first_sector, dir.size, std::move(made));
    }
    if (!l->ok) {
      failed(l->why);
      return nullptr;
    }
    if (start >= path.size()) return l;
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(start, end - start);
    start = end + 1;
    // The directory of that name as the disc spells it; one that leads back above is none.
    auto at = std::lower_bound(l->by_name.begin(), l->by_name.end(), part, [&](std::uint32_t i, std::string_view n) {
      const int c = compare_dos(dos_part(l->entries[i].name), dos_part(n));
      return c != 0 ? c < 0 : l->entries[i].name < n;
    });
    while (at != l->by_name.end() && l->entries[*at].name == part &&
           (!l->entries[*at].directory || in(above, l->entries[*at].first_sector)))
      ++at;
    if (at == l->by_name.end() || l->entries[*at].name != part) return nullptr;
    dir = l->entries[*at];
    walked += (walked.empty() ? "" : "/") + std::string(part);
    above.push_back(dir.first_sector);
  }
}

const std::vector<DiscEntry>* DiscImage::list(const std::string& directory) {
  std::vector<std::uint32_t> above;
  const Listing* l = walk(directory, above);
  if (l == nullptr) return nullptr;
  const auto loops = [&](const DiscEntry& e) { return e.directory && in(above, e.first_sector); };
  if (std::none_of(l->entries.begin(), l->entries.end(), loops)) return &l->entries;
  without_loops_.clear();
  std::copy_if(l->entries.begin(), l->entries.end(), std::back_inserter(without_loops_),
               [&](const DiscEntry& e) { return !loops(e); });
  return &without_loops_;
}

const DiscEntry* DiscImage::find(const std::string& directory, std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return nullptr;
  std::vector<std::uint32_t> above;
  const Listing* l = walk(directory, above);
  if (l == nullptr) return nullptr;
  const auto key = [&](std::uint32_t i) { return dos_part(l->entries[i].name); };
  auto at = std::lower_bound(l->by_name.begin(), l->by_name.end(), name,
                             [&](std::uint32_t i, std::string_view n) { return compare_dos(key(i), n) < 0; });
  // The first in byte order of those that answer, a directory that loops left out.
  for (; at != l->by_name.end() && compare_dos(key(*at), name) == 0; ++at) {
    const DiscEntry& e = l->entries[*at];
    if (!(e.directory && in(above, e.first_sector))) return &e;
  }
  return nullptr;
}

long DiscImage::read(const DiscEntry& file, std::uint64_t offset, char* into, long count) {
  if (file.directory || count < 0) return -1;
  if (offset >= file.size || count == 0) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), file.size - offset));
  if (file.extents.empty()) return read_bytes(file.first_sector, offset, n, into) ? static_cast<long>(n) : -1;
  // The part of each extent that the span covers, in order.
  std::uint64_t start = 0;  // the file's offset of the extent's first byte
  std::size_t done = 0;
  for (const DiscExtent& x : file.extents) {
    if (done == n) break;
    const std::uint64_t at = offset + done, end = start + x.size;
    if (at < end) {
      const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, end - at));
      if (!read_bytes(x.first_sector, at - start, part, into + done)) return -1;
      done += part;
    }
    start = end;
  }
  return static_cast<long>(done);
}

bool disc_name_matches(std::string_view on_disc, std::string_view wanted) {
  on_disc = dos_part(on_disc);
  while (!wanted.empty() && wanted.back() == '.') wanted.remove_suffix(1);
  return !wanted.empty() && on_disc.size() == wanted.size() &&
         std::equal(on_disc.begin(), on_disc.end(), wanted.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

std::unique_ptr<DiscImage> open_iso_image(const std::filesystem::path& image, std::string& error) {
  auto track = open_iso_file(image, error);
  return track ? open_volume(std::move(track), error) : nullptr;
}

std::unique_ptr<DiscImage> open_cd_image(const std::string& source, std::string& error) {
  quiet_libcdio();
  auto cdio = std::make_unique<CdioSource>(source, error);
  if (!*cdio) return nullptr;
  const std::optional<TrackSpan> data = first_data_track(cdio->get());
  if (!data) {
    error = source + " holds no ISO 9660 data track";
    return nullptr;
  }
  return open_volume(std::make_unique<CdioTrack>(std::move(cdio), *data, source), error);
}

}  // namespace qf::platform
