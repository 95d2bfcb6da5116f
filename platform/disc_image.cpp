#include "platform/disc_image.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <limits>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "platform/cdio_source.h"
#include "platform/image_file.h"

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

const std::vector<DiscEntry>* DiscImage::list(const std::string& directory) {
  auto it = listings_.find(directory);
  if (it == listings_.end()) {
    std::vector<DiscEntry> entries;
    std::optional<std::vector<DiscEntry>> listing;
    if (read_directory(directory, entries)) listing = std::move(entries);
    it = listings_.emplace(directory, std::move(listing)).first;
  }
  return it->second ? &*it->second : nullptr;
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
