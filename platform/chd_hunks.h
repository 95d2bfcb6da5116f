#pragma once
// How a CHD hunk packed by one of its header's codecs is expanded. The general codecs pack the
// whole hunk with one decompressor; the CD codecs pack a hunk of CD frames (2352 bytes of
// sector, then 96 of subcode, each) in two streams, the sectors' bytes and then the subcode,
// and may leave out what can be rebuilt:
//
//   cdlz, cdzl, cdzs:  ECC bitmap   (frames + 7) / 8 bytes: bit f % 8 of byte f / 8 set when
//                                    frame f's sync and P and Q parity were left out (zero)
//                      sector size  2 bytes, big-endian (3 for a hunk of 65536 bytes or
//                                    more): the length of the sectors' stream
//                      sectors      frames * 2352 bytes: LZMA (cdlz), deflate (cdzl) or
//                                    zstd (cdzs)
//                      subcode      the rest, frames * 96 bytes: deflate (cdlz, cdzl) or
//                                    zstd (cdzs)
//   cdfl:              sectors      FLAC frames of the sectors as 16-bit big-endian stereo
//                                    samples, in blocks of (frames * 2352 / 4, halved until
//                                    at most 2352) samples
//                      subcode      deflate, from where the FLAC frames end
//
//   zlib, lzma, zstd:  the hunk in one stream
//   flac:              'L' or 'B' (the samples little- or big-endian), then FLAC frames of
//                      the hunk as 16-bit stereo, in blocks of (hunk / 4, halved until at
//                      most 2048) samples
//
// A frame whose ECC bit is set gets its sync and its P and Q parity back (format/cd_sector.h);
// its header and EDC were kept.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/chd_codecs.h"

namespace qf::platform {

inline constexpr std::uint32_t CD_FRAME_BYTES = 2352 + 96;  // a CD frame in a CHD: sector, subcode

enum class ChdCodec { zlib, lzma, zstd, flac, cd_lzma, cd_zlib, cd_zstd, cd_flac };

// The codec of a header's four-character tag ('cdlz'); nothing for one this program does not
// read.
std::optional<ChdCodec> chd_codec(std::uint32_t tag);
// A tag as its four characters, for messages ("huff").
std::string chd_tag_text(std::uint32_t tag);
// Whether a codec packs CD frames, so that its hunks must hold whole frames.
bool is_cd_codec(ChdCodec codec);

// Expands a hunk packed by `codec` into `out` (the whole hunk); `work` is room the call may use.
// False when the packed bytes are damaged or expand to another size.
bool expand_chd_hunk(ChdCodec codec, std::span<const std::uint8_t> in, std::span<std::uint8_t> out, ChdCodecs& codecs,
                     std::vector<std::uint8_t>& work);

// The check of a hunk's bytes and of the hunk map: CRC-16 (polynomial 1021h, from FFFFh).
std::uint16_t chd_crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

}  // namespace qf::platform
