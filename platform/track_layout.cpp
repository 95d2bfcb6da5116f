/*
 * Serves a disc's data track and its audio from the pieces of a layout. layout_data_track and
 * layout_audio take the layout by value and move the pieces they need into a reader, which then
 * turns disc addresses into file offsets. The data reader holds a single piece; the audio reader
 * holds a sorted list and crosses from piece to piece.
 */
#include "platform/track_layout.h"

#include <algorithm>
#include <cstring>

namespace qf::platform {

namespace {

// Raw sectors read at a time for their user data.
constexpr std::uint32_t RAW_PIECE = 16;

// Reads from one piece whose file must be set; layout_data_track passes no other.
class LaidDataTrack : public SectorSource {
 public:
  explicit LaidDataTrack(TrackPiece piece) : piece_(std::move(piece)) {}
  std::uint32_t first() const override { return static_cast<std::uint32_t>(piece_.first); }
  std::uint32_t end() const override { return static_cast<std::uint32_t>(piece_.first + piece_.count); }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    error_.clear();
    // The count is compared with what is left of the track, because sector + count could wrap. The
    // error was cleared above, so a range outside the track reports no reason.
    if (sector < first() || sector >= end() || count > end() - sector) return false;
    const std::uint64_t at = piece_.offset + std::uint64_t{sector - first()} * piece_.stride;
    // Sectors of exactly 2048 bytes lie back to back as user data and go straight to the caller.
    // Others pass through raw_: with a stride of 2352 and a skip of 16, the track's sector 10
    // starts at 23520 and its data at 23536, counted from the piece's offset.
    if (piece_.stride == DATA_SECTOR) return file_read(at, std::size_t{count} * DATA_SECTOR, into);
    raw_.resize(std::size_t{RAW_PIECE} * piece_.stride);
    for (std::uint32_t done = 0; done < count;) {
      const std::uint32_t n = std::min(RAW_PIECE, count - done);
      // A failure here can leave earlier sectors already copied into the caller's buffer.
      if (!file_read(at + std::uint64_t{done} * piece_.stride, std::size_t{n} * piece_.stride, raw_.data()))
        return false;
      for (std::uint32_t i = 0; i < n; ++i)
        std::memcpy(into + std::size_t{done + i} * DATA_SECTOR, raw_.data() + std::size_t{i} * piece_.stride + piece_.skip,
                    DATA_SECTOR);
      done += n;
    }
    return true;
  }
  std::string name() const override { return piece_.name; }
  std::string read_error() const override { return error_; }

 private:
  bool file_read(std::uint64_t offset, std::size_t count, char* into) {
    if (piece_.file->read(offset, count, into)) return true;
    error_ = piece_.file->read_error();
    return false;
  }

  TrackPiece piece_;
  std::vector<char> raw_;
  std::string error_;
};

class LaidAudio : public AudioTrack {
 public:
  explicit LaidAudio(std::vector<TrackPiece> pieces) : pieces_(std::move(pieces)) {}

  // Consecutive audio pieces play on from one into the next, as a drive plays on into the next
  // track.
  std::uint32_t playable(std::uint32_t first, std::uint32_t count) override {
    // With pieces covering 0 to 99 and 100 to 149, a request for 100 sectors from 90 takes 10,
    // then 50, and returns 60. It stops at the first address no piece holds.
    std::uint32_t n = 0;
    while (n < count) {
      const TrackPiece* p = piece_at(std::int64_t{first} + n);
      if (p == nullptr) break;
      n += static_cast<std::uint32_t>(std::min<std::int64_t>(count - n, p->first + p->count - (first + n)));
    }
    return n;
  }
  bool read(std::uint32_t first, std::uint32_t count, std::uint8_t* into) override {
    // The whole range is checked first, so a range that is only partly playable fails before
    // anything is written.
    if (count == 0 || playable(first, count) != count) return false;
    for (std::uint32_t done = 0; done < count;) {
      const std::int64_t at = std::int64_t{first} + done;
      const TrackPiece* p = piece_at(at);
      if (p == nullptr) return false;
      const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(count - done, p->first + p->count - at));
      char* out = reinterpret_cast<char*>(into) + std::size_t{done} * CD_AUDIO_SECTOR;
      // A gap has no file; zero samples are silence.
      if (p->file == nullptr) {
        std::memset(out, 0, std::size_t{n} * CD_AUDIO_SECTOR);
      } else if (!read_frames(*p, at, n, out)) {
        return false;
      }
      done += n;
    }
    return true;
  }

 private:
  // `n` frames of a piece from disc address `at` on; a piece whose sectors hold more than the
  // frame (subcode after it) is read a frame at a time.
  static bool read_frames(const TrackPiece& p, std::int64_t at, std::uint32_t n, char* out) {
    const std::uint64_t from = p.offset + static_cast<std::uint64_t>(at - p.first) * p.stride;
    if (p.stride == CD_AUDIO_SECTOR && p.skip == 0) return p.file->read(from, std::size_t{n} * CD_AUDIO_SECTOR, out);
    for (std::uint32_t i = 0; i < n; ++i)
      if (!p.file->read(from + std::uint64_t{i} * p.stride + p.skip, CD_AUDIO_SECTOR, out + std::size_t{i} * CD_AUDIO_SECTOR))
        return false;
    return true;
  }

  const TrackPiece* piece_at(std::int64_t sector) const {
    // Finds the first piece that starts after the sector, so the one before it is the only
    // candidate. This relies on the pieces being sorted; the end check then rejects a sector in a
    // hole between pieces.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), sector,
                               [](std::int64_t s, const TrackPiece& p) { return s < p.first; });
    if (it == pieces_.begin()) return nullptr;
    --it;
    return sector < it->first + it->count ? &*it : nullptr;
  }

  std::vector<TrackPiece> pieces_;  // audio only, in disc order, none empty, none missing
};

}  // namespace

std::vector<std::string> layout_notes(const TrackLayout& layout) {
  std::vector<std::string> notes;
  auto add = [&](std::string_view note) {
    // Several pieces may share a file, whose note would otherwise repeat. The search keeps the
    // order in which notes were first met.
    if (!note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end()) notes.emplace_back(note);
  };
  for (const TrackPiece& p : layout.pieces)
    if (p.file) add(p.file->note());
  for (const std::string& n : layout.notes) add(n);
  return notes;
}

std::unique_ptr<SectorSource> layout_data_track(TrackLayout layout, const std::string& image, std::string& error) {
  // A data piece without a file is a gap and is passed over.
  for (TrackPiece& p : layout.pieces)
    if (!p.audio && p.file) return std::make_unique<LaidDataTrack>(std::move(p));
  error = image + " has no data track";
  return nullptr;
}

std::unique_ptr<AudioTrack> layout_audio(TrackLayout layout, const std::string& image, std::string& error) {
  std::vector<TrackPiece> audio;
  std::string missing;
  for (TrackPiece& p : layout.pieces) {
    if (!p.audio || p.count <= 0) continue;
    if (!p.missing.empty()) {
      // Only the first reason is kept, and it becomes the error only if no other audio piece is
      // left to play.
      if (missing.empty()) missing = p.missing;
      continue;
    }
    audio.push_back(std::move(p));
  }
  if (audio.empty()) {
    error = missing.empty() ? image + " has no audio track" : missing;
    return nullptr;
  }
  return std::make_unique<LaidAudio>(std::move(audio));
}

}  // namespace qf::platform
