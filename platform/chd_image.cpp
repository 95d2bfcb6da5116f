/*
 * Turns an open CHD into a track layout whose pieces read the disc out of the packed file. The
 * header is checked first, since the hunk map and the tracks are found through its offsets; then a
 * ChdImage presents the hunks as one flat run of frames, and lay_out_tracks cuts that run into
 * pieces. Data pieces read the ChdImage itself, audio pieces read it through LittleEndianSamples,
 * and all of them share its one cache. Laying out expands no hunk, so a damaged hunk shows up when
 * a piece is read, through read_error, and not when the file is opened.
 */
#include "platform/chd_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "base/invariant.h"
#include "platform/chd_hunk_map.h"
#include "platform/chd_hunks.h"
#include "platform/chd_tracks.h"
#include "platform/named_file.h"

namespace qf::platform {

namespace {

constexpr std::uint32_t HEADER_BYTES = 124;
constexpr std::uint32_t VERSION = 5;
constexpr std::string_view TAG = "MComprHD";
// The frames of the longest CD (100 minutes) and the padding of 99 tracks.
constexpr std::uint64_t MOST_FRAMES = 100 * 60 * 75 + 99 * 3;
// Sector addresses are counted in 64 bits while the tracks are laid out, and then held to this
// bound so that each one fits a signed 32-bit number.
constexpr std::int64_t LAST_SECTOR = std::numeric_limits<std::int32_t>::max();

// Shifts the bytes in from the most significant on: 00 00 09 90 gives 0x990, which is 2448. More
// than 8 bytes would push the first ones out.
std::uint64_t be(const std::uint8_t* b, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
  return v;
}

struct Header {
  std::array<std::uint32_t, 4> codecs{};
  std::uint64_t logical_bytes = 0;
  std::uint64_t map_offset = 0;
  std::uint64_t metadata_offset = 0;
  std::uint32_t hunk_bytes = 0;
  std::uint32_t unit_bytes = 0;
  bool parent = false;
};

// Works in two reads: 16 bytes reach as far as the version, so a CHD of another version is named
// as such even when its header is shorter than 124 bytes; the whole header is read only after
// that. Each refusal sets error.
std::optional<Header> read_header(ByteSource& file, std::string& error) {
  const std::string& name = file.name();
  std::array<std::uint8_t, HEADER_BYTES> b{};
  if (!is_chd_image(file)) {
    error = name + " is not a CHD image";
    return std::nullopt;
  }
  if (file.size() < 16 || !file.read(0, 16, reinterpret_cast<char*>(b.data()))) {
    error = name + ": its header is cut short";
    return std::nullopt;
  }
  if (const std::uint64_t version = be(b.data() + 12, 4); version != VERSION) {
    error = name + " is a CHD of version " + std::to_string(version) +
            ", which is not read: chdman copy -i " + name + " -o NEW.chd makes one of version 5";
    return std::nullopt;
  }
  if (be(b.data() + 8, 4) != HEADER_BYTES || file.size() < HEADER_BYTES ||
      !file.read(0, HEADER_BYTES, reinterpret_cast<char*>(b.data()))) {
    error = name + ": its header is cut short";
    return std::nullopt;
  }
  Header h;
  for (std::size_t i = 0; i < 4; ++i) h.codecs[i] = static_cast<std::uint32_t>(be(b.data() + 16 + 4 * i, 4));
  h.logical_bytes = be(b.data() + 32, 8);
  h.map_offset = be(b.data() + 40, 8);
  h.metadata_offset = be(b.data() + 48, 8);
  h.hunk_bytes = static_cast<std::uint32_t>(be(b.data() + 56, 4));
  h.unit_bytes = static_cast<std::uint32_t>(be(b.data() + 60, 4));
  // The parent's SHA-1 fills the last 20 bytes, 104 to 123; one byte other than zero is enough to
  // mean a parent.
  h.parent = std::any_of(b.begin() + 104, b.end(), [](std::uint8_t x) { return x != 0; });
  if (h.parent) {
    error = chd_parent_refusal(name);
    return std::nullopt;
  }
  if (h.unit_bytes != CD_FRAME_BYTES) {
    error = name + " is not the image of a CD (its units are not CD frames)";
    return std::nullopt;
  }
  // The test for zero comes first because the next one divides by hunk_bytes. Whole frames to a
  // hunk are needed by the CD codecs (19584 / 2448 = 8), and the bound on frames also limits how
  // many hunks the map is asked for.
  if (h.hunk_bytes == 0 || h.hunk_bytes % h.unit_bytes != 0 || h.hunk_bytes > CHD_LARGEST_HUNK ||
      h.logical_bytes % h.unit_bytes != 0 || h.logical_bytes / h.unit_bytes > MOST_FRAMES) {
    error = name + ": its header is damaged";
    return std::nullopt;
  }
  // An empty slot is 0 and passes. An unknown codec is refused here even if no hunk turns out to
  // use it.
  for (std::uint32_t codec : h.codecs)
    if (codec != 0 && !chd_codec(codec)) {
      error = name + " is packed with the codec '" + chd_tag_text(codec) + "', which is not read: chdman copy -i " +
              name + " -o NEW.chd -c cdlz,cdzl,cdfl packs it with those that are";
      return std::nullopt;
    }
  return h;
}

// The expanded image, read by ranges, a hunk at a time.
class ChdImage : public ByteSource {
 public:
  ChdImage(std::shared_ptr<ByteSource> file, const Header& header, std::vector<ChdHunk> map,
           std::shared_ptr<ChdCodecs> codecs)
      : file_(std::move(file)), header_(header), map_(std::move(map)), codecs_(std::move(codecs)) {
    // Tags are translated once, here. A slot without a codec stays empty, and expand refuses a
    // hunk that points to it.
    for (std::size_t i = 0; i < 4; ++i)
      if (header_.codecs[i] != 0) codec_[i] = chd_codec(header_.codecs[i]);
  }
  std::uint64_t size() const override { return header_.logical_bytes; }
  const std::string& name() const override { return file_->name(); }
  std::string read_error() const override { return error_; }

  // Copies hunk by hunk. With hunks of 19584 bytes, 20000 bytes from offset 20000 are 19168 from
  // hunk 1, starting at its byte 416, and then 832 from the start of hunk 2. A range outside the
  // image fails with read_error empty; a failure part of the way leaves the earlier hunks' bytes
  // in `into`.
  bool read(std::uint64_t offset, std::size_t count, char* into) override {
    error_.clear();
    // Comparing with size() - offset, after offset is known to be no larger, avoids a sum that
    // could wrap round.
    if (offset > size() || count > size() - offset) return false;
    while (count > 0) {
      const std::uint64_t number = offset / header_.hunk_bytes;
      const std::size_t at = static_cast<std::size_t>(offset % header_.hunk_bytes);
      const std::size_t n = std::min<std::size_t>(count, header_.hunk_bytes - at);
      // The pointer leads into a cache slot that a later call may overwrite, so the bytes are
      // copied out before the next hunk is asked for.
      const std::vector<std::uint8_t>* bytes = hunk(number);
      if (bytes == nullptr) return false;
      std::memcpy(into, bytes->data() + at, n);
      into += n;
      offset += n;
      count -= n;
    }
    return true;
  }

 private:
  struct Slot {
    std::uint64_t number = 0;
    std::uint64_t used = 0;  // 0: holds nothing
    std::vector<std::uint8_t> bytes;
  };

  // The expanded bytes of a hunk, from the cache or read into it; nullptr with error_ set.
  const std::vector<std::uint8_t>* hunk(std::uint64_t number) {
    const ChdHunk& h = map_[static_cast<std::size_t>(number)];
    // For a copy, offset is the number of another hunk and not a place in the file. Going on with
    // that number lets a hunk and its copies share one slot.
    if (h.kind == ChdHunk::Kind::copy) number = h.offset;
    QF_INVARIANT(number < map_.size() && map_[static_cast<std::size_t>(number)].kind != ChdHunk::Kind::copy,
                 "a copy is of a hunk that is no copy");
    // Counted up before use, so that a filled slot never gets 0, the mark of an empty one.
    ++clock_;
    for (Slot& s : cache_)
      if (s.used != 0 && s.number == number) {
        QF_INVARIANT(s.bytes.size() == header_.hunk_bytes, "a slot of the cache holds a whole hunk");
        s.used = clock_;
        return &s.bytes;
      }
    // Empty slots have used 0 and are therefore taken before the least recently used one is given
    // up.
    Slot& slot = *std::min_element(cache_.begin(), cache_.end(), [](const Slot& a, const Slot& b) { return a.used < b.used; });
    // The slot counts as empty while it is overwritten. If expand fails, its half-written bytes
    // cannot be found later under the old number.
    slot.used = 0;
    slot.bytes.resize(header_.hunk_bytes);
    if (!expand(number, slot.bytes)) return nullptr;
    slot.number = number;
    slot.used = clock_;
    return &slot.bytes;
  }

  // Fills `out`, already sized to a whole hunk, or returns false with error_ set. Stored and
  // packed hunks go on to the check below the switch; a hunk of zeros has no bytes in the file and
  // returns at once.
  bool expand(std::uint64_t number, std::vector<std::uint8_t>& out) {
    const ChdHunk& h = map_[static_cast<std::size_t>(number)];
    const std::string which = name() + ": hunk " + std::to_string(number);
    switch (h.kind) {
      case ChdHunk::Kind::zeros:
        std::fill(out.begin(), out.end(), 0);
        return true;
      case ChdHunk::Kind::stored:
        if (!file_->read(h.offset, out.size(), reinterpret_cast<char*>(out.data()))) {
          error_ = which + " cannot be read";
          return false;
        }
        break;
      case ChdHunk::Kind::packed:
        packed_.resize(h.length);
        if (!file_->read(h.offset, packed_.size(), reinterpret_cast<char*>(packed_.data()))) {
          error_ = which + " cannot be read";
          return false;
        }
        // The order matters: the codec slot and the decompressors are both tested before they are
        // dereferenced. An image whose first codec slot is empty is built without decompressors.
        if (!codec_[h.codec] || !codecs_ || !expand_chd_hunk(*codec_[h.codec], packed_, out, *codecs_, work_)) {
          error_ = which + " is damaged: it does not expand to the " + std::to_string(out.size()) + " bytes of a hunk";
          return false;
        }
        break;
      case ChdHunk::Kind::copy:
        QF_INVARIANT(false, "the map resolves every copy to the hunk it copies");
        return false;
    }
    // The CRC is taken over the expanded bytes, so it covers what the decompressor made as well as
    // what the file held.
    if (h.checked && chd_crc16(out) != h.crc) {
      error_ = which + " is damaged: its bytes do not match their check";
      return false;
    }
    return true;
  }

  std::shared_ptr<ByteSource> file_;
  Header header_;
  std::vector<ChdHunk> map_;
  std::shared_ptr<ChdCodecs> codecs_;
  std::array<std::optional<ChdCodec>, 4> codec_{};
  std::array<Slot, CHD_CACHED_HUNKS> cache_;
  // Goes up by one with each hunk asked for; a slot's `used` is its value at the last use.
  std::uint64_t clock_ = 0;
  // Buffers kept between calls to save allocations. Together with the cache they make read change
  // the object without a lock, so two threads must not read one image at the same time.
  std::vector<std::uint8_t> packed_, work_;
  std::string error_;
};

// An audio track's frames with their samples turned little-endian, as a BIN file holds them.
class LittleEndianSamples : public ByteSource {
 public:
  explicit LittleEndianSamples(std::shared_ptr<ByteSource> image) : image_(std::move(image)) {}
  std::uint64_t size() const override { return image_->size(); }
  const std::string& name() const override { return image_->name(); }
  std::string read_error() const override { return image_->read_error(); }
  // Widens the range to whole 16-bit samples, reads those, and picks each byte from the other half
  // of its pair. A frame is 2448 bytes, an even number, so pairs counted from the image's start
  // are also pairs within each frame.
  bool read(std::uint64_t offset, std::size_t count, char* into) override {
    if (offset > size() || count > size() - offset) return false;
    // The samples' bytes pair from an even offset on.
    const std::uint64_t from = offset & ~std::uint64_t{1};
    // For offset 3 and count 2 the range is 2 to 6, four bytes.
    const std::uint64_t to = std::min(size(), (offset + count + 1) & ~std::uint64_t{1});
    pairs_.resize(static_cast<std::size_t>(to - from));
    if (!image_->read(from, pairs_.size(), pairs_.data())) return false;
    // Flipping the lowest bit of an offset gives its partner: bytes 3 and 4 of the result come
    // from bytes 2 and 5 of the image.
    for (std::size_t i = 0; i < count; ++i) into[i] = pairs_[static_cast<std::size_t>((offset + i) ^ 1) - from];
    return true;
  }

 private:
  std::shared_ptr<ByteSource> image_;
  std::vector<char> pairs_;
};

// Where the user data of a data track's frames begins; nothing for a track without 2048 bytes of
// it to a sector.
std::optional<std::uint32_t> user_data_offset(ChdTrackType type) {
  switch (type) {
    case ChdTrackType::mode1:
    case ChdTrackType::mode2_form1:
      return 0;
    case ChdTrackType::mode1_raw:
      // 12 bytes of sync and 4 of header come first.
      return 16;
    case ChdTrackType::mode2:
    case ChdTrackType::mode2_form_mix:
      // These frames start at the subheader, which is 8 bytes long.
      return 8;
    case ChdTrackType::mode2_raw:
      // Sync, header and subheader: 12 + 4 + 8.
      return 24;
    case ChdTrackType::mode2_form2:
    case ChdTrackType::audio:
      break;
  }
  return std::nullopt;
}

// The tracks laid on the disc as the cue sheet they were made from lays them.
std::optional<TrackLayout> lay_out_tracks(const std::vector<ChdTrack>& tracks, const std::shared_ptr<ByteSource>& image,
                                          const std::string& name, std::string& error) {
  const auto samples = std::make_shared<LittleEndianSamples>(image);
  TrackLayout layout;
  // Two positions run side by side: `at` counts gaps but no padding, `frame` counts padding but no
  // gaps that the image lacks. After a first track of 9458 frames and 2 of padding, the next
  // begins at frame 9460 but at sector 9458 plus any gaps.
  std::int64_t at = 0;       // the disc's sectors, before sector 0 is placed
  std::uint64_t frame = 0;   // the image's frames
  std::int64_t sector_0 = 0;  // the first track's INDEX 01
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const ChdTrack& t = tracks[i];
    const bool audio = t.type == ChdTrackType::audio;
    // Tested before a piece is made, so that no piece reaches past the image. The sum is done in
    // 64 bits and cannot wrap.
    if (frame + t.frames + t.padding > image->size() / CD_FRAME_BYTES) {
      error = name + ": its tracks hold more frames than the image";
      return std::nullopt;
    }
    // A piece without a file stands for silence. The gaps of a data track get no piece, yet still
    // move `at` on.
    auto silence = [&](std::int64_t first, std::uint32_t count) {
      if (audio && count > 0) layout.pieces.push_back({first, count, nullptr, 0, 0, 0, true, {}});
    };
    // A pregap that no frame holds is silence before the track (none before the first).
    if (!t.pregap_held && i > 0) {
      silence(at, t.pregap);
      at += t.pregap;
    }
    // A data track's pregap that the frames hold is passed over; an audio track's is heard.
    const std::uint32_t skipped = t.pregap_held && !audio ? t.pregap : 0;
    if (i == 0) sector_0 = at + (t.pregap_held ? t.pregap : 0);
    const std::optional<std::uint32_t> skip = user_data_offset(t.type);
    // A track of another type gets no piece, but is still counted below, so the tracks after it
    // keep their addresses.
    if (audio || skip) {
      TrackPiece p;
      p.first = at + skipped;
      p.count = t.frames - skipped;
      p.file = audio ? samples : image;
      p.offset = (frame + skipped) * CD_FRAME_BYTES;
      p.stride = CD_FRAME_BYTES;
      p.skip = skip.value_or(0);
      p.audio = audio;
      p.name = name;
      layout.pieces.push_back(std::move(p));
    }
    at += t.frames;
    silence(at, t.postgap);
    at += t.postgap;
    frame += t.frames + t.padding;
  }
  // Sectors before sector 0 cannot be addressed.
  for (TrackPiece& p : layout.pieces) {
    p.first -= sector_0;
    if (p.first + p.count > LAST_SECTOR) {
      error = name + ": its tracks run past the end of any disc";
      return std::nullopt;
    }
    // Happens when the first track is audio with a held pregap: for 150 frames, first is -150, so
    // the piece loses 150 sectors and its offset moves on by 150 * 2448 bytes. A piece that lies
    // wholly before sector 0 stays in the list with count 0.
    if (p.first < 0) {
      const std::int64_t cut = std::min(-p.first, p.count);
      if (p.file) p.offset += static_cast<std::uint64_t>(cut) * p.stride;
      p.count -= cut;
      p.first = 0;
    }
  }
  return layout;
}

}  // namespace

bool is_chd_image(ByteSource& file) {
  char tag[8];
  // The size is tested first, so a file too short for the tag is simply no CHD. The eight bytes
  // have no NUL at their end, hence memcmp.
  return file.size() >= sizeof tag && file.read(0, sizeof tag, tag) && std::memcmp(tag, TAG.data(), sizeof tag) == 0;
}

std::optional<TrackLayout> lay_out_chd(std::shared_ptr<ByteSource> file, const ChdCodecsLoader& codecs,
                                       std::string& error) {
  // A copy, because `file` is moved into the image before the last use of the name.
  const std::string name = file->name();
  const std::optional<Header> header = read_header(*file, error);
  if (!header) return std::nullopt;
  ChdMapShape shape;
  shape.offset = header->map_offset;
  // Rounded up, for the last hunk may be only partly used: 9460 frames in hunks of 8 take 1183
  // hunks.
  shape.hunks = (header->logical_bytes + header->hunk_bytes - 1) / header->hunk_bytes;
  shape.hunk_bytes = header->hunk_bytes;
  shape.unit_bytes = header->unit_bytes;
  for (std::size_t i = 0; i < 4; ++i) shape.codecs[i] = header->codecs[i] != 0;
  shape.compressed = shape.codecs[0];
  std::optional<std::vector<ChdHunk>> map = read_chd_hunk_map(*file, shape, name, error);
  if (!map) return std::nullopt;
  const std::optional<std::vector<ChdTrack>> tracks = read_chd_tracks(*file, header->metadata_offset, name, error);
  if (!tracks) return std::nullopt;
  std::shared_ptr<ChdCodecs> decompressors;
  // Asked for last, once the map and tracks have been read, and not at all for an image whose
  // hunks are stored plain.
  if (shape.compressed) {
    decompressors = codecs ? codecs() : nullptr;
    if (!decompressors) {
      error = name + " cannot be read: the decompressors of CHD images are not installed with this program";
      return std::nullopt;
    }
  }
  // The layout's pieces hold this image by shared pointer, and it holds the file, so both live as
  // long as a piece with frames does.
  const auto image = std::make_shared<ChdImage>(std::move(file), *header, std::move(*map), std::move(decompressors));
  return lay_out_tracks(*tracks, image, name, error);
}

std::optional<TrackLayout> lay_out_chd_file(const std::filesystem::path& path, const ChdCodecsLoader& codecs,
                                            std::string& error) {
  // Only the last part of the path serves as the name in messages.
  std::shared_ptr<ImageFile> file = open_regular_file(path, path.filename().string(), error);
  return file ? lay_out_chd(std::move(file), codecs, error) : std::nullopt;
}

}  // namespace qf::platform
