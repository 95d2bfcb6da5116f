#include "platform/cue_tracks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <vector>

#include "platform/cue_sheet.h"
#include "platform/image_file.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// A disc address past this is taken for a damaged sheet: no disc is that long.
constexpr std::int64_t LAST_SECTOR = std::numeric_limits<std::int32_t>::max();
// Raw sectors read at a time for their user data.
constexpr std::uint32_t RAW_PIECE = 16;

// Opens `path` when it is a regular file. It is looked at before it is opened, so that a FIFO
// or a device is never opened at all; the open file is then checked again, in case it was
// replaced in between.
std::shared_ptr<ImageFile> open_regular(const fs::path& path, const std::string& shown, const std::string& named_by,
                                        std::string& error) {
  const std::string by = named_by.empty() ? "" : ", named by " + named_by + ",";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno == ENOENT || errno == ENOTDIR ? shown + by + " was not found"
                                                : shown + by + " cannot be read (" + std::strerror(errno) + ")";
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = shown + " is not a regular file";
    return nullptr;
  }
  return ImageFile::open(path, shown, error);
}

// The host path of a BIN file the sheet names: relative to the sheet's folder and inside it.
// Sheets made on DOS and Windows write "\" between folders.
std::optional<fs::path> bin_path(const fs::path& cue, const std::string& name, const std::string& cue_name,
                                 std::string& error) {
  std::string written = name;
  std::replace(written.begin(), written.end(), '\\', '/');
  const fs::path relative(written);
  bool leaves = relative.is_absolute() || relative.has_root_name() || written.empty();
  for (const fs::path& part : relative) leaves = leaves || part == "..";
  if (leaves) {
    error = cue_name + ": the file " + name + " does not lie in the cue sheet's folder";
    return std::nullopt;
  }
  return cue.parent_path() / relative;
}

// A run of sectors on the disc: those of a BIN file (from `offset` on, `stride` bytes each, the
// user data `skip` bytes in), or silence that no file holds.
struct Piece {
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::shared_ptr<ImageFile> file;  // none: silence
  std::uint64_t offset = 0;
  std::uint32_t stride = CD_AUDIO_SECTOR;
  std::uint32_t skip = 0;
  bool audio = false;
  std::string name;  // the BIN file as the sheet names it
};

struct Layout {
  std::vector<Piece> pieces;  // in disc order
};

// Reads and checks the sheet, opens its BIN files and lays its tracks on the disc.
std::optional<Layout> lay_out(const fs::path& cue, std::string& error) {
  const std::string cue_name = cue.filename().string();
  const std::shared_ptr<ImageFile> sheet_file = open_regular(cue, cue_name, "", error);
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

  std::vector<std::shared_ptr<ImageFile>> bins;
  for (const std::string& name : sheet->files) {
    const std::optional<fs::path> path = bin_path(cue, name, cue_name, error);
    if (!path) return std::nullopt;
    bins.push_back(open_regular(*path, name, cue_name, error));
    if (!bins.back()) return std::nullopt;
  }

  Layout layout;
  // The disc's sector 0 is the first track's INDEX 01; the gap before it is the lead-in's.
  const std::int64_t shift = -static_cast<std::int64_t>(sheet->tracks.front().index1);
  std::int64_t file_base = 0, gaps = 0;
  const auto& tracks = sheet->tracks;
  for (std::size_t f = 0; f < sheet->files.size(); ++f) {
    std::uint32_t stride = 0;
    std::int64_t sectors = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const CueTrack& t = tracks[i];
      if (t.file != f) continue;
      stride = cue_sector_bytes(t.mode);
      sectors = static_cast<std::int64_t>(bins[f]->size() / stride);
      const std::int64_t start = t.mode == CueMode::audio && t.index0 ? *t.index0 : t.index1;
      const bool last_in_file = i + 1 == tracks.size() || tracks[i + 1].file != f;
      const std::int64_t end =
          last_in_file ? sectors : static_cast<std::int64_t>(tracks[i + 1].index0.value_or(tracks[i + 1].index1));
      if (t.index1 > sectors) {
        error = cue_name + ": track " + std::to_string(t.number) + " starts past the end of " + sheet->files[f];
        return std::nullopt;
      }
      if (i > 0) gaps += t.pregap;
      auto silence = [&](std::int64_t first, std::uint32_t count) {
        if (t.mode == CueMode::audio && count > 0) layout.pieces.push_back({first + shift, count, nullptr, 0, 0, 0, true, {}});
      };
      silence(file_base + gaps - (i > 0 ? t.pregap : 0) + start, i > 0 ? t.pregap : 0);
      Piece p;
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
    }
    file_base += sectors;
  }
  // Sectors before sector 0 cannot be addressed; a sheet whose sectors run past any disc is damaged.
  for (Piece& p : layout.pieces) {
    if (p.first + p.count > LAST_SECTOR) {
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

class CueDataTrack : public SectorSource {
 public:
  explicit CueDataTrack(Piece piece) : piece_(std::move(piece)) {}
  std::uint32_t first() const override { return static_cast<std::uint32_t>(piece_.first); }
  std::uint32_t end() const override { return static_cast<std::uint32_t>(piece_.first + piece_.count); }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    if (sector < first() || sector >= end() || count > end() - sector) return false;
    const std::uint64_t at = piece_.offset + std::uint64_t{sector - first()} * piece_.stride;
    if (piece_.stride == DATA_SECTOR) return piece_.file->read(at, std::size_t{count} * DATA_SECTOR, into);
    raw_.resize(std::size_t{RAW_PIECE} * piece_.stride);
    for (std::uint32_t done = 0; done < count;) {
      const std::uint32_t n = std::min(RAW_PIECE, count - done);
      if (!piece_.file->read(at + std::uint64_t{done} * piece_.stride, std::size_t{n} * piece_.stride, raw_.data()))
        return false;
      for (std::uint32_t i = 0; i < n; ++i)
        std::memcpy(into + std::size_t{done + i} * DATA_SECTOR, raw_.data() + std::size_t{i} * piece_.stride + piece_.skip,
                    DATA_SECTOR);
      done += n;
    }
    return true;
  }
  std::string name() const override { return piece_.name; }

 private:
  Piece piece_;
  std::vector<char> raw_;
};

class CueAudio : public AudioTrack {
 public:
  explicit CueAudio(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

  // Consecutive audio pieces play on from one into the next, as a drive plays on into the next
  // track.
  std::uint32_t playable(std::uint32_t first, std::uint32_t count) override {
    std::uint32_t n = 0;
    while (n < count) {
      const Piece* p = piece_at(std::int64_t{first} + n);
      if (p == nullptr) break;
      n += static_cast<std::uint32_t>(std::min<std::int64_t>(count - n, p->first + p->count - (first + n)));
    }
    return n;
  }
  bool read(std::uint32_t first, std::uint32_t count, std::uint8_t* into) override {
    if (count == 0 || playable(first, count) != count) return false;
    for (std::uint32_t done = 0; done < count;) {
      const std::int64_t at = std::int64_t{first} + done;
      const Piece* p = piece_at(at);
      if (p == nullptr) return false;
      const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(count - done, p->first + p->count - at));
      char* out = reinterpret_cast<char*>(into) + std::size_t{done} * CD_AUDIO_SECTOR;
      if (const ImageFile* bin = p->file.get(); bin == nullptr) {
        std::memset(out, 0, std::size_t{n} * CD_AUDIO_SECTOR);
      } else if (!bin->read(p->offset + static_cast<std::uint64_t>(at - p->first) * CD_AUDIO_SECTOR,
                                   std::size_t{n} * CD_AUDIO_SECTOR, out)) {
        return false;
      }
      done += n;
    }
    return true;
  }

 private:
  const Piece* piece_at(std::int64_t sector) const {
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), sector,
                               [](std::int64_t s, const Piece& p) { return s < p.first; });
    if (it == pieces_.begin()) return nullptr;
    --it;
    return sector < it->first + it->count ? &*it : nullptr;
  }

  std::vector<Piece> pieces_;  // audio only, in disc order, none empty
};

}  // namespace

std::unique_ptr<SectorSource> open_cue_data_track(const fs::path& cue, std::string& error) {
  std::optional<Layout> layout = lay_out(cue, error);
  if (!layout) return nullptr;
  for (Piece& p : layout->pieces)
    if (!p.audio) return std::make_unique<CueDataTrack>(std::move(p));
  error = cue.filename().string() + " has no data track";
  return nullptr;
}

std::unique_ptr<DiscImage> open_cue_image(const fs::path& cue, std::string& error) {
  std::unique_ptr<SectorSource> track = open_cue_data_track(cue, error);
  return track ? open_volume(std::move(track), error) : nullptr;
}

std::unique_ptr<AudioTrack> open_cue_audio(const fs::path& cue, std::string& error) {
  std::optional<Layout> layout = lay_out(cue, error);
  if (!layout) return nullptr;
  std::vector<Piece> audio;
  for (Piece& p : layout->pieces)
    if (p.audio && p.count > 0) audio.push_back(std::move(p));
  if (audio.empty()) {
    error = cue.filename().string() + " has no audio track";
    return nullptr;
  }
  return std::make_unique<CueAudio>(std::move(audio));
}

}  // namespace qf::platform
