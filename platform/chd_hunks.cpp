/*
 * Expands one packed hunk with the decompressors the caller hands in, and works out the CRC-16
 * used for CHD data. A codec's four-character tag becomes a ChdCodec through chd_codec(), and
 * expand_chd_hunk() then passes plain codecs straight to the matching decompressor, while CD
 * codecs go through expand_cd_hunk(), which unpacks sectors and subcode apart and weaves them
 * together again. Expanding does not compare any CRC; that is a separate call to chd_crc16().
 * Nothing is kept between calls except what the caller holds in `work`.
 */
#include "platform/chd_hunks.h"

#include <array>
#include <cstring>

#include "format/cd_sector.h"

namespace qf::platform {

namespace {

constexpr std::uint32_t SECTOR_BYTES = 2352;
constexpr std::uint32_t SUBCODE_BYTES = 96;

// The first character lands in the top byte, so "zlib" is 0x7A6C6962; the fifth element is the
// terminator.
constexpr std::uint32_t tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

struct CodecTag {
  std::uint32_t tag;
  ChdCodec codec;
};
constexpr std::array CODEC_TAGS{
    CodecTag{tag("zlib"), ChdCodec::zlib},    CodecTag{tag("lzma"), ChdCodec::lzma},
    CodecTag{tag("zstd"), ChdCodec::zstd},    CodecTag{tag("flac"), ChdCodec::flac},
    CodecTag{tag("cdlz"), ChdCodec::cd_lzma}, CodecTag{tag("cdzl"), ChdCodec::cd_zlib},
    CodecTag{tag("cdzs"), ChdCodec::cd_zstd}, CodecTag{tag("cdfl"), ChdCodec::cd_flac},
};

// CRC16[k][b]: the CRC of byte b followed by k zero bytes, so that eight bytes are taken at once.
using Crc16Tables = std::array<std::array<std::uint16_t, 256>, 8>;
constexpr Crc16Tables make_crc16_tables() {
  Crc16Tables t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    // Takes the byte through bit by bit with the polynomial 0x1021: byte 1 gives 0x1021.
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
    t[0][i] = static_cast<std::uint16_t>(c);
  }
  // Each further table feeds one more zero byte to the entry of the table before.
  for (std::size_t k = 1; k < t.size(); ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<std::uint16_t>(t[k - 1][i] << 8 ^ t[0][t[k - 1][i] >> 8]);
  return t;
}
constexpr Crc16Tables CRC16 = make_crc16_tables();

// The FLAC block the packer picks for `bytes` of samples: a quarter of them (stereo, 16 bits),
// halved until at most `most`.
std::uint32_t flac_block(std::size_t bytes, std::uint32_t most) {
  // For 8 CD sectors, 18816 bytes give 4704 samples, halved once to 2352.
  auto block = static_cast<std::uint32_t>(bytes / 4);
  while (block > most) block /= 2;
  return block;
}

// The sectors' and the subcode's streams of a CD codec, expanded into `work` (all the sectors,
// then all the subcode) and laid back as frames into `out`.
bool expand_cd_hunk(ChdCodec codec, std::span<const std::uint8_t> in, std::span<std::uint8_t> out, ChdCodecs& codecs,
                    std::vector<std::uint8_t>& work) {
  const std::size_t frames = out.size() / CD_FRAME_BYTES;
  if (frames == 0 || frames * CD_FRAME_BYTES != out.size()) return false;
  // This has to come before the spans, since resizing may move the buffer.
  work.resize(out.size());
  const std::span<std::uint8_t> sectors(work.data(), frames * SECTOR_BYTES);
  const std::span<std::uint8_t> subcode(work.data() + sectors.size(), frames * SUBCODE_BYTES);
  std::span<const std::uint8_t> ecc;
  if (codec == ChdCodec::cd_flac) {
    std::size_t used = 0;
    // The CD form of FLAC has no length and no parity bits in front; `used` is what tells where
    // the subcode starts.
    if (!codecs.unflac(in, flac_block(sectors.size(), SECTOR_BYTES), true, sectors, used) || used > in.size())
      return false;
    if (!codecs.inflate(in.subspan(used), subcode)) return false;
  } else {
    // One bit for each frame, rounded up to bytes: 8 frames take 1 byte, 9 take 2.
    const std::size_t ecc_bytes = (frames + 7) / 8;
    // The width of the length depends on the expanded size: 2 bytes for a hunk of 19584, 3 from
    // 65536 on.
    const std::size_t size_bytes = out.size() < 65536 ? 2 : 3;
    if (in.size() < ecc_bytes + size_bytes) return false;
    ecc = in.first(ecc_bytes);
    std::size_t base = 0;
    for (std::size_t i = 0; i < size_bytes; ++i) base = base << 8 | in[ecc_bytes + i];
    const std::span<const std::uint8_t> streams = in.subspan(ecc_bytes + size_bytes);
    if (base > streams.size()) return false;
    const std::span<const std::uint8_t> packed_sectors = streams.first(base), packed_subcode = streams.subspan(base);
    switch (codec) {
      case ChdCodec::cd_lzma:
        if (!codecs.unlzma(packed_sectors, sectors) || !codecs.inflate(packed_subcode, subcode)) return false;
        break;
      case ChdCodec::cd_zlib:
        if (!codecs.inflate(packed_sectors, sectors) || !codecs.inflate(packed_subcode, subcode)) return false;
        break;
      case ChdCodec::cd_zstd:
        if (!codecs.unzstd(packed_sectors, sectors) || !codecs.unzstd(packed_subcode, subcode)) return false;
        break;
      // A new CD codec needs a case here as well as its place in CODEC_TAGS and is_cd_codec().
      default:
        return false;
    }
  }
  for (std::size_t f = 0; f < frames; ++f) {
    std::uint8_t* frame = out.data() + f * CD_FRAME_BYTES;
    std::memcpy(frame, sectors.data() + f * SECTOR_BYTES, SECTOR_BYTES);
    std::memcpy(frame + SECTOR_BYTES, subcode.data() + f * SUBCODE_BYTES, SUBCODE_BYTES);
    // Bits count from the lowest: frame 10 is bit 2 of byte 1. The sync goes in after the copy,
    // which would otherwise overwrite it.
    if (!ecc.empty() && (ecc[f / 8] & (1u << (f % 8))) != 0) {
      std::memcpy(frame, CD_SYNC.data(), CD_SYNC.size());
      put_cd_parity(frame);
    }
  }
  return true;
}

}  // namespace

std::optional<ChdCodec> chd_codec(std::uint32_t t) {
  for (const CodecTag& c : CODEC_TAGS)
    if (c.tag == t) return c.codec;
  return std::nullopt;
}

// Bytes outside printable ASCII become '?', so 0x7A6C6900 reads "zli?".
std::string chd_tag_text(std::uint32_t t) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>(t >> shift & 0xFF);
    s += c >= ' ' && c <= '~' ? c : '?';
  }
  return s;
}

bool is_cd_codec(ChdCodec codec) {
  return codec == ChdCodec::cd_lzma || codec == ChdCodec::cd_zlib || codec == ChdCodec::cd_zstd ||
         codec == ChdCodec::cd_flac;
}

// `work` is scratch for the CD codecs alone, and for them `out` is not touched until both streams
// have expanded.
bool expand_chd_hunk(ChdCodec codec, std::span<const std::uint8_t> in, std::span<std::uint8_t> out, ChdCodecs& codecs,
                     std::vector<std::uint8_t>& work) {
  switch (codec) {
    case ChdCodec::zlib:
      return codecs.inflate(in, out);
    case ChdCodec::lzma:
      return codecs.unlzma(in, out);
    case ChdCodec::zstd:
      return codecs.unzstd(in, out);
    case ChdCodec::flac: {
      // The first byte gives the byte order of the samples, 'B' for big-endian and 'L' for
      // little-endian, and is not part of the FLAC frames.
      if (in.empty() || (in[0] != 'L' && in[0] != 'B')) return false;
      std::size_t used = 0;
      return codecs.unflac(in.subspan(1), flac_block(out.size(), 2048), in[0] == 'B', out, used);
    }
    default:
      return expand_cd_hunk(codec, in, out, codecs, work);
  }
}

// Passing one call's result as the next call's `crc` gives the CRC of the pieces joined, as the
// hunk map does with its entries.
std::uint16_t chd_crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
  const std::uint8_t* b = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, b += 8) {
    // The running CRC is 16 bits wide, so it mixes into the first two bytes only. Each byte then
    // uses the table for the number of bytes after it: 7 for the first, 0 for the last.
    const unsigned x = crc ^ (unsigned{b[0]} << 8 | b[1]);
    crc = static_cast<std::uint16_t>(CRC16[7][x >> 8] ^ CRC16[6][x & 0xFF] ^ CRC16[5][b[2]] ^ CRC16[4][b[3]] ^
                                     CRC16[3][b[4]] ^ CRC16[2][b[5]] ^ CRC16[1][b[6]] ^ CRC16[0][b[7]]);
  }
  // The rest goes byte by byte: a 12-byte map entry leaves 4 for this loop.
  for (; n > 0; --n, ++b) crc = static_cast<std::uint16_t>(crc << 8 ^ CRC16[0][(crc >> 8 ^ *b) & 0xFF]);
  return crc;
}

}  // namespace qf::platform
