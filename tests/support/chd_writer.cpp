/*
 * Builds a whole CHD file in memory. The tracks are expanded to units of one frame with its
 * subcode, the units are cut into hunks, and each hunk is packed or stored after the header and
 * metadata. The header is written first with zero offsets, which are filled in at the end when the
 * places of the map and metadata are known. The two edit hooks run at fixed points between these
 * steps, which decides whether the lengths, offsets and CRCs in the map still fit the damaged
 * bytes.
 */
#include "tests/support/chd_writer.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <stdexcept>

namespace qf::test {

namespace {

// A unit is a sector and its subcode: 2352 + 96 = 2448.
constexpr std::uint32_t UNIT = 2448, SECTOR = 2352, SUBCODE = 96;

// Appends the low `bytes` bytes of the value, highest first, and drops what is above them: 124 in
// 4 bytes is 00 00 00 7C.
void put_be(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Overwrites bytes already there and never grows the string, so the field must have been laid
// before.
void set_be(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (bytes - 1 - i)) & 0xFF);
}

// The width that holds every value up to `max`: 5 needs 3 bits, 8 needs 4. For 0 it is 0, and
// Bits::put then writes nothing.
int bits_for(std::uint64_t max) {
  int bits = 0;
  while (max >> bits) ++bits;
  return bits;
}

// Packs numbers from the highest bit of each byte down: put(5, 3) then put(1, 1) gives 1011 0000,
// or B0h. The unused bits of the last byte stay zero.
class Bits {
 public:
  void put(std::uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (count_ % 8 == 0) bytes_.push_back('\0');
      if (value >> i & 1) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (count_ % 8)));
      ++count_;
    }
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

std::string zstd(const std::string& in) {
  // The bound is the largest size the packed data can have, so the buffer cannot be too short; it
  // is cut to the real size below.
  std::string out(ZSTD_compressBound(in.size()), '\0');
  const std::size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error("zstd");
  out.resize(n);
  return out;
}

std::string deflate_raw(const std::string& in) {
  z_stream z{};
  // Negative window bits make zlib write a bare deflate stream, without its header and checksum.
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // The output has room for deflateBound bytes, so one call must finish the stream; any other
  // result is an error.
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A hunk of CD frames packed by a CD codec.
std::string pack_cd_hunk(const std::string& hunk, const std::string& codec) {
  const std::size_t frames = hunk.size() / UNIT;
  std::string sectors, subcode;
  for (std::size_t f = 0; f < frames; ++f) {
    // The two kinds of bytes are gathered apart, since each becomes its own stream: a hunk of 8
    // frames gives 18816 bytes of sectors and 768 of subcode.
    sectors += hunk.substr(f * UNIT, SECTOR);
    subcode += hunk.substr(f * UNIT + SECTOR, SUBCODE);
  }
  return pack_cd_streams(codec, sectors, subcode, frames, hunk.size());
}

std::uint32_t type_number(const std::string& type) {
  // The place in this list is the number written to the file, so the order must not change: MODE1
  // is 0, AUDIO is 7.
  const char* names[] = {"MODE1", "MODE1_RAW", "MODE2", "MODE2_FORM1", "MODE2_FORM2", "MODE2_FORM_MIX", "MODE2_RAW", "AUDIO"};
  for (std::uint32_t i = 0; i < 8; ++i)
    if (type == names[i]) return i;
  throw std::runtime_error("no track type " + type);
}

std::uint32_t frame_bytes(const std::string& type) { return type == "MODE1" || type == "MODE2_FORM1" ? 2048 : SECTOR; }

// The metadata entries, chained from `at`.
std::string metadata(const std::vector<ChdTrackBytes>& tracks, ChdTrackMetadata form, std::uint64_t at) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (form == ChdTrackMetadata::chcd) {
    std::string data;
    put_be(data, tracks.size(), 4);
    // All 99 slots are written, however few tracks there are, so the entry has a fixed size: 4 +
    // 99 * 6 * 4 = 2380 bytes.
    for (std::size_t i = 0; i < 99; ++i) {
      const ChdTrackBytes* t = i < tracks.size() ? &tracks[i] : nullptr;
      const std::uint32_t frames = t ? static_cast<std::uint32_t>(t->frames.size() / frame_bytes(t->type)) : 0;
      for (std::uint64_t v : {std::uint64_t{t ? type_number(t->type) : 0}, std::uint64_t{2},
                              std::uint64_t{t ? frame_bytes(t->type) : 0}, std::uint64_t{0}, std::uint64_t{frames},
                              std::uint64_t{(4 - frames % 4) % 4}})
        put_be(data, v, 4);
    }
    entries.emplace_back("CHCD", data);
  } else {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const ChdTrackBytes& t = tracks[i];
      std::string text = "TRACK:" + std::to_string(i + 1) + " TYPE:" + t.type + " SUBTYPE:NONE FRAMES:" +
                         std::to_string(t.frames.size() / frame_bytes(t.type));
      // Only this form can tell of gaps. The V before the pregap's type marks a pregap whose
      // frames are in the track's data, and FRAMES then counts them too.
      if (form == ChdTrackMetadata::cht2)
        text += " PREGAP:" + std::to_string(t.pregap) + " PGTYPE:" + (t.pregap_held ? "V" + t.type : "MODE1") +
                " PGSUB:NONE POSTGAP:" + std::to_string(t.postgap);
      entries.emplace_back(form == ChdTrackMetadata::cht2 ? "CHT2" : "CHTR", text + '\0');
    }
  }
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [tag, data] = entries[i];
    // The next entry starts after this one's 16 byte header (tag 4, flag 1, length 3, link 8) and
    // its data: from 124 with 80 bytes of data, at 220. The link must be worked out before the tag
    // is appended, while out.size() is still this entry's start. Zero ends the chain.
    const std::uint64_t next = i + 1 < entries.size() ? at + out.size() + 16 + data.size() : 0;
    out += tag;
    out.push_back('\x01');
    put_be(out, data.size(), 3);
    put_be(out, next, 8);
    out += data;
  }
  return out;
}

}  // namespace

std::string pack_cd_streams(const std::string& codec, const std::string& sectors, const std::string& subcode,
                            std::size_t frames, std::size_t hunk_bytes) {
  // Any codec name but "cdzs" is packed with deflate.
  const auto pack = [&](const std::string& s) { return codec == "cdzs" ? zstd(s) : deflate_raw(s); };
  const std::string base = pack(sectors);
  // One bit for each frame, rounded up to bytes, all zero.
  std::string out((frames + 7) / 8, '\0');
  // The hunk's unpacked size, not the packed length, chooses the width: 8 frames are 19584 bytes
  // and take 2, 27 frames are 66096 and take 3.
  put_be(out, base.size(), hunk_bytes < 65536 ? 2 : 3);
  return out + base + pack(subcode);
}

std::uint16_t chd_test_crc16(const std::string& bytes) {
  unsigned crc = 0xFFFF;
  for (const char c : bytes) {
    // The cast through unsigned char keeps a byte above 7Fh from spreading its sign into the
    // higher bits.
    crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

ChdFile write_chd(const std::vector<ChdTrackBytes>& tracks, const ChdWriteOptions& options) {
  // The expanded image: each frame's bytes and its (empty) subcode, audio big-endian, each
  // track padded to a multiple of 4 frames.
  std::string units;
  for (const ChdTrackBytes& t : tracks) {
    const std::uint32_t size = frame_bytes(t.type);
    const std::size_t frames = t.frames.size() / size;
    // The frames past the track's own are the padding and stay zero: 10 frames become 12, 8 stay
    // 8.
    for (std::size_t f = 0; f < frames + (4 - frames % 4) % 4; ++f) {
      std::string unit(UNIT, '\0');
      // A frame of 2048 bytes leaves the rest of its sector zero.
      if (f < frames) std::copy_n(t.frames.begin() + static_cast<std::ptrdiff_t>(f * size), size, unit.begin());
      if (t.type == "AUDIO")
        for (std::size_t i = 0; i + 1 < SECTOR; i += 2) std::swap(unit[i], unit[i + 1]);
      units += unit;
    }
  }
  // Taken before the last hunk is filled, so the header tells the image's own length: 12 frames in
  // hunks of 8 give 29376 bytes here, but two hunks of 19584.
  const std::uint64_t logical = units.size();
  const std::uint32_t hunk_bytes = options.hunk_frames * UNIT;
  const std::size_t hunks = (units.size() + hunk_bytes - 1) / hunk_bytes;
  units.resize(hunks * hunk_bytes, '\0');  // the last hunk filled with zeros
  const bool compressed = !options.codec.empty();

  ChdFile file;
  std::string& out = file.bytes;
  out = "MComprHD";
  put_be(out, 124, 4);
  put_be(out, 5, 4);
  // A codec name shorter than four characters throws here.
  for (int i = 0; i < 4; ++i) out.push_back(compressed ? options.codec.at(static_cast<std::size_t>(i)) : '\0');
  out.append(12, '\0');  // no second, third or fourth codec
  put_be(out, logical, 8);
  put_be(out, 0, 8);  // the map's offset, below
  put_be(out, 0, 8);  // the metadata's
  put_be(out, hunk_bytes, 4);
  put_be(out, UNIT, 4);
  out.append(60, '\0');  // no checksums are read; no parent

  std::vector<ChdMapEntry> map(hunks);
  std::vector<std::string> packed(hunks);
  for (std::size_t h = 0; h < hunks; ++h) {
    const std::string hunk = units.substr(h * hunk_bytes, hunk_bytes);
    packed[h] = compressed ? pack_cd_hunk(hunk, options.codec) : hunk;
    map[h].kind = compressed ? 0 : 4;
    // Taken over the unpacked hunk and before edit_hunk, so damage done there does not change the
    // CRC.
    map[h].crc = chd_test_crc16(hunk);
  }
  if (compressed) {
    file.metadata_offset = out.size();
    out += metadata(tracks, options.metadata, file.metadata_offset);
  } else {
    // The plain map has a known size, 4 bytes a hunk, so its room is kept ahead of the hunks. A
    // coded map's size is known only after them.
    file.map_offset = out.size();
    out.append(hunks * 4, '\0');
    file.metadata_offset = out.size();
    out += metadata(tracks, options.metadata, file.metadata_offset);
    // The plain map counts offsets in whole hunks, so the first hunk must start at a multiple of
    // the hunk size.
    out.resize((out.size() + hunk_bytes - 1) / hunk_bytes * hunk_bytes, '\0');
  }
  for (std::size_t h = 0; h < hunks; ++h) {
    // Runs before the offset and length are noted, so a packed hunk may change its size and the
    // map still fits. A stored hunk must keep its size, or those after it lose their alignment.
    if (options.edit_hunk) options.edit_hunk(h, packed[h]);
    map[h].offset = out.size();
    map[h].length = static_cast<std::uint32_t>(packed[h].size());
    file.hunk_offsets.push_back(out.size());
    out += packed[h];
  }
  if (options.edit_map) options.edit_map(map);

  if (!compressed) {
    for (std::size_t h = 0; h < hunks; ++h) set_be(out, file.map_offset + 4 * h, map[h].offset / hunk_bytes, 4);
  } else {
    // Each field is coded in just the bits its largest value needs, so the widths come from the
    // map as edited.
    std::uint64_t longest = 0, last_hunk = 0, last_unit = 0;
    for (const ChdMapEntry& e : map) {
      if (e.kind < 4) longest = std::max<std::uint64_t>(longest, e.length);
      if (e.kind == 5) last_hunk = std::max(last_hunk, e.offset);
      if (e.kind == 6) last_unit = std::max(last_unit, e.offset);
    }
    const int length_bits = bits_for(longest), self_bits = bits_for(last_hunk), parent_bits = bits_for(last_unit);
    Bits bits;
    for (int code = 0; code < 16; ++code) bits.put(4, 4);  // every kind's code 4 bits long: its number
    for (const ChdMapEntry& e : map) bits.put(e.kind, 4);
    // The map's CRC is taken over this expanded form, 12 bytes a hunk (kind 1, length 3, offset 6,
    // CRC 2), not over the coded bits. Offsets of packed and stored hunks appear only here; the
    // coded map gives just the first hunk's offset and the lengths.
    std::string entries;
    for (const ChdMapEntry& e : map) {
      if (e.kind < 4) bits.put(e.length, length_bits);
      if (e.kind == 5) bits.put(e.offset, self_bits);
      if (e.kind == 6) bits.put(e.offset, parent_bits);
      if (e.kind <= 4) bits.put(e.crc, 16);
      entries.push_back(static_cast<char>(e.kind));
      put_be(entries, e.kind == 4 ? hunk_bytes : e.kind < 4 ? e.length : 0, 3);
      put_be(entries, e.offset, 6);
      put_be(entries, e.kind <= 4 ? e.crc : 0, 2);
    }
    file.map_offset = out.size();
    put_be(out, bits.bytes().size(), 4);
    put_be(out, file.hunk_offsets.empty() ? out.size() : file.hunk_offsets.front(), 6);
    put_be(out, chd_test_crc16(entries), 2);
    out.push_back(static_cast<char>(length_bits));
    out.push_back(static_cast<char>(self_bits));
    out.push_back(static_cast<char>(parent_bits));
    out.push_back('\0');
    out += bits.bytes();
  }
  // The header's places for the two offsets, after 8 + 4 + 4 + 16 + 8 = 40 bytes.
  set_be(out, 40, file.map_offset, 8);
  set_be(out, 48, file.metadata_offset, 8);
  return file;
}

}  // namespace qf::test
