#include "platform/cue_tracks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "format/little_endian.h"
#include "platform/cue_sheet.h"
#include "platform/named_file.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// A disc address past this is taken for a damaged sheet: no disc is that long.
constexpr std::int64_t LAST_SECTOR = std::numeric_limits<std::int32_t>::max();

// The sectors an ISO 9660 volume says it holds (its primary descriptor, 16 sectors into the
// track: type 1, "CD001", the volume's size in sectors at byte 80), for a data track that begins
// `start` sectors into its BIN; nothing when the track holds no such descriptor.
std::optional<std::int64_t> volume_sectors(ImageFile& bin, std::int64_t start, std::uint32_t stride,
                                           std::uint32_t skip) {
  constexpr std::int64_t DESCRIPTOR = 16;
  constexpr std::size_t SIZE_AT = 80;
  std::array<char, SIZE_AT + 4> head{};
  if (!bin.read(static_cast<std::uint64_t>(start + DESCRIPTOR) * stride + skip, head.size(), head.data()) ||
      std::memcmp(head.data(), "\x01" "CD001", 6) != 0)
    return std::nullopt;
  return std::int64_t{le32(head.data() + SIZE_AT)};
}

}  // namespace

// Reads and checks the sheet, opens its BIN files and lays its tracks on the disc.
std::optional<TrackLayout> lay_out_cue_sheet(const fs::path& cue, std::string& error) {
  const std::string cue_name = cue.filename().string();
  const std::shared_ptr<ImageFile> sheet_file = open_regular_file(cue, cue_name, error);
  if (!sheet_file) return std::nullopt;
  if (sheet_file->size() > LARGEST_CUE_SHEET) {
    error = cue_name + " is too large to be a cue sheet";
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(sheet_file->size()), '\0');
  if (!sheet_file->read(0, text.size(), text.data())) {
    error = cue_name + " cannot be read";
    return std::nullopt;
  }
  const std::optional<CueSheet> sheet = parse_cue_sheet(text, cue_name, error);
  if (!sheet) return std::nullopt;

  // A missing BIN of audio tracks only leaves the rest of the disc readable; the places of the
  // sectors after it are unknown, so from its first track on the audio is missing.
  std::vector<std::shared_ptr<ImageFile>> bins;
  std::optional<std::size_t> first_missing;
  std::string missing;
  const auto& tracks = sheet->tracks;
  for (std::size_t f = 0; f < sheet->files.size(); ++f) {
    NamedFileFailure failure = NamedFileFailure::none;
    bins.push_back(first_missing ? nullptr : open_named_file(cue, sheet->files[f], error, failure));
    if (bins.back() || first_missing) continue;
    if (failure != NamedFileFailure::missing) return std::nullopt;
    first_missing = f;
    missing = error;
  }
  if (first_missing && std::any_of(tracks.begin(), tracks.end(), [&](const CueTrack& t) {
        return t.file >= *first_missing && t.mode != CueMode::audio;
      })) {
    error = missing;  // the data track cannot do without it
    return std::nullopt;
  }

  TrackLayout layout;
  // The disc's sector 0 is the first track's INDEX 01; the gap before it is the lead-in's.
  const std::int64_t shift = -static_cast<std::int64_t>(sheet->tracks.front().index1);
  std::int64_t file_base = 0, gaps = 0;
  // The audio from track `t` on, which the disc is read without, for `why`.
  auto audio_missing = [&](std::vector<CueTrack>::const_iterator t, const std::string& why) {
    const std::int64_t start = t->index0.value_or(t->index1);
    TrackPiece p;
    p.first = std::max<std::int64_t>(0, file_base + gaps + (t == tracks.begin() ? 0 : t->pregap) + start + shift);
    p.count = p.first < LAST_SECTOR ? LAST_SECTOR - p.first : 0;
    p.audio = true;
    p.name = sheet->files[t->file];
    p.missing = why;
    layout.pieces.push_back(std::move(p));
    layout.notes.push_back("the audio of " + cue_name + " from track " + std::to_string(t->number) +
                           " on is missing, and the disc is read without it: " + why);
  };
  bool cut_short = false;
  for (std::size_t f = 0; f < sheet->files.size() && !cut_short; ++f) {
    if (first_missing && f == *first_missing) {
      audio_missing(std::find_if(tracks.begin(), tracks.end(), [&](const CueTrack& x) { return x.file == f; }), missing);
      break;
    }
    std::uint32_t stride = 0;
    std::int64_t sectors = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const CueTrack& t = tracks[i];
      if (t.file != f) continue;
      stride = cue_sector_bytes(t.mode);
      sectors = static_cast<std::int64_t>(bins[f]->size() / stride);
      const std::int64_t start = t.mode == CueMode::audio && t.index0 ? *t.index0 : t.index1;
      const bool last_in_file = i + 1 == tracks.size() || tracks[i + 1].file != f;
      // No track reads past the end of its file: a BIN cut short holds fewer sectors than its
      // sheet gives it.
      const std::int64_t end = std::min(
          sectors, last_in_file ? sectors : static_cast<std::int64_t>(tracks[i + 1].index0.value_or(tracks[i + 1].index1)));
      if (t.index1 > sectors) {
        // The BIN ends before this track: the tracks before it are read as far as it holds
        // them, and the audio from this track on is missing. Without the data, no disc.
        const std::string again = "copy it again from the disc or where it came from";
        const auto from = tracks.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::any_of(from, tracks.end(), [](const CueTrack& x) { return x.mode != CueMode::audio; })) {
          error = cue_name + ": track " + std::to_string(t.number) + " starts past the end of " + sheet->files[f] +
                  ", which holds " + std::to_string(sectors) + " sectors: it was cut short, or the sheet is wrong; " + again;
          return std::nullopt;
        }
        audio_missing(from, sheet->files[f] + " holds " + std::to_string(sectors) + " sectors, and " + cue_name +
                                " puts track " + std::to_string(t.number) + " at sector " + std::to_string(t.index1) +
                                " of it: it was cut short; " + again);
        cut_short = true;
        break;
      }
      if (i > 0) gaps += t.pregap;
      auto silence = [&](std::int64_t first, std::uint32_t count) {
        if (t.mode == CueMode::audio && count > 0) layout.pieces.push_back({first + shift, count, nullptr, 0, 0, 0, true, {}, {}});
      };
      silence(file_base + gaps - (i > 0 ? t.pregap : 0) + start, i > 0 ? t.pregap : 0);
      TrackPiece p;
      p.first = file_base + gaps + start + shift;
      p.count = std::max<std::int64_t>(0, end - start);
      p.file = bins[f];
      p.offset = static_cast<std::uint64_t>(start) * stride;
      p.stride = stride;
      p.skip = cue_user_data_offset(t.mode);
      p.audio = t.mode == CueMode::audio;
      p.name = sheet->files[f];
      layout.pieces.push_back(std::move(p));
      silence(file_base + gaps + std::max(start, end), t.postgap);
      gaps += t.postgap;
      // A first data track whose BIN holds less than its volume was cut short: where the files
      // after it lie on the disc is then unknown, so their audio is missing, as after a missing
      // BIN, rather than played from the wrong sectors.
      if (i == 0 && last_in_file && t.mode != CueMode::audio && f + 1 < sheet->files.size() && !first_missing) {
        const std::optional<std::int64_t> needed = volume_sectors(*bins[f], start, stride, cue_user_data_offset(t.mode));
        if (needed && *needed > end - start) {
          first_missing = f + 1;
          missing = sheet->files[f] + " is cut short (it holds " + std::to_string(end - start) + " of the " +
                    std::to_string(*needed) + " sectors of its volume), so where the tracks after it lie is unknown";
        }
      }
    }
    file_base += sectors;
  }
  // Sectors before sector 0 cannot be addressed; a sheet whose sectors run past any disc is damaged.
  for (TrackPiece& p : layout.pieces) {
    if (p.missing.empty() && p.first + p.count > LAST_SECTOR) {
      error = cue_name + ": its tracks run past the end of any disc";
      return std::nullopt;
    }
    if (p.first < 0) {
      const std::int64_t cut = std::min(-p.first, p.count);
      p.offset += static_cast<std::uint64_t>(cut) * p.stride;
      p.count -= cut;
      p.first = 0;
    }
  }
  return layout;
}

std::unique_ptr<SectorSource> open_cue_data_track(const fs::path& cue, std::string& error) {
  std::optional<TrackLayout> layout = lay_out_cue_sheet(cue, error);
  return layout ? layout_data_track(std::move(*layout), cue.filename().string(), error) : nullptr;
}

std::unique_ptr<DiscImage> open_cue_image(const fs::path& cue, std::string& error) {
  std::unique_ptr<SectorSource> track = open_cue_data_track(cue, error);
  return track ? open_volume(std::move(track), error) : nullptr;
}

std::unique_ptr<AudioTrack> open_cue_audio(const fs::path& cue, std::string& error) {
  std::optional<TrackLayout> layout = lay_out_cue_sheet(cue, error);
  return layout ? layout_audio(std::move(*layout), cue.filename().string(), error) : nullptr;
}

}  // namespace qf::platform
