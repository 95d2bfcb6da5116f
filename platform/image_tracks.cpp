/*
 * Reads the table of contents of a disc image into memory and turns the runs of sectors taken from
 * such a table into a track layout. The runs go through one pass in table order: each is checked,
 * compared with the run before, then trimmed to its file and to sector 0. The first failed check
 * abandons the whole layout and leaves its reason in `error`.
 */
#include "platform/image_tracks.h"

#include <algorithm>

#include "platform/audio_track.h"
#include "platform/named_file.h"
#include "platform/sector_source.h"

namespace qf::platform {

namespace {

// No sector of any kind is larger: 2352 bytes and 96 of subcode.
constexpr std::uint32_t LARGEST_STRIDE = 4096;

std::string track_text(int track) { return "track " + std::to_string(track); }

}  // namespace

std::optional<std::string> read_table_text(const std::filesystem::path& path, std::size_t largest, const std::string& kind,
                                           std::string& error) {
  const std::string shown = path.filename().string();
  const std::shared_ptr<ImageFile> file = open_regular_file(path, shown, error);
  if (!file) return std::nullopt;
  // Checked before the text is allocated, so an oversized file costs no memory and the cast to
  // size_t loses nothing.
  if (file->size() > largest) {
    error = shown + " is too large to be " + kind;
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(file->size()), '\0');
  if (!file->read(0, text.size(), text.data())) {
    error = shown + " cannot be read";
    return std::nullopt;
  }
  return text;
}

std::optional<std::uint64_t> sector_bytes(std::int64_t count, std::uint32_t stride) {
  // These bounds keep the product below 2^43, so it cannot overflow.
  if (count < 0 || count > LAST_DISC_SECTOR || stride > LARGEST_STRIDE) return std::nullopt;
  return static_cast<std::uint64_t>(count) * stride;
}

std::optional<TrackLayout> lay_image_runs(std::vector<ImageRun> runs, const std::string& image, std::string& error) {
  auto refuse = [&](const std::string& why) {
    error = image + ": " + why;
    return std::nullopt;
  };
  TrackLayout layout;
  // The run before, as the table gives it: where it ends on the disc, and its track.
  bool any_before = false;
  std::int64_t end_before = 0;
  int track_before = 0;
  for (ImageRun& run : runs) {
    TrackPiece& p = run.piece;
    const std::uint32_t needs = p.audio ? CD_AUDIO_SECTOR : DATA_SECTOR;
    // Subtracting the count, already known not to be negative, avoids a sum that could overflow.
    if (p.count < 0 || p.first < -LAST_DISC_SECTOR || p.first > LAST_DISC_SECTOR - p.count)
      return refuse("its tracks run past the end of any disc");
    // The skip is compared first so that the subtraction cannot wrap. A stride of 0 is refused
    // here too, which the division below relies on.
    if (p.file && (p.stride > LARGEST_STRIDE || p.skip > p.stride || p.stride - p.skip < needs))
      return refuse(track_text(run.track) + " has sectors of " + std::to_string(p.stride) + " bytes, too small for its " +
                    (p.audio ? "audio" : "data"));
    if (p.count == 0) continue;
    if (any_before && p.first < end_before)
      return refuse(track_before == run.track ? track_text(run.track) + " lays its sectors over one another"
                                              : track_text(run.track) + " overlaps " + track_text(track_before));
    // Taken before the trimming: a run of 100 sectors at 0 whose file holds 60 still overlaps one
    // at 80.
    end_before = p.first + p.count;
    track_before = run.track;
    any_before = true;
    if (p.file) {
      if (p.offset >= p.file->size())
        return refuse(track_text(run.track) + " starts past the end of " + p.file->name());
      // Whole sectors only: a sector the file holds a part of cannot be read.
      p.count = std::min<std::int64_t>(p.count, static_cast<std::int64_t>((p.file->size() - p.offset) / p.stride));
    }
    // A run of 1000 sectors at -150 becomes 850 at 0, its offset moved on by 150 strides. One
    // wholly before 0 ends with no sectors and is dropped.
    if (p.first < 0) {
      const std::int64_t cut = std::min(-p.first, p.count);
      p.offset += static_cast<std::uint64_t>(cut) * p.stride;
      p.count -= cut;
      p.first = 0;
    }
    if (p.count > 0) layout.pieces.push_back(std::move(p));
  }
  return layout;
}

}  // namespace qf::platform
