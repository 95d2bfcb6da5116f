#pragma once
// CHD files (version 5) written by the tests, for what chdman does not write: hunks packed with
// zstd where this chdman lacks it, the older forms of the track metadata, and images damaged in
// one chosen place. Written as chdman lays a CD's image out: the header, the metadata, the
// hunks, the compressed hunk map last. The writer is the tests' own, made from the format's
// description, not from the reader.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qf::test {

// A track as a BIN file holds it: 2352 bytes a frame, audio samples little-endian.
struct ChdTrackBytes {
  std::string type = "MODE1_RAW";  // as the metadata names it
  std::string frames;              // the pregap's frames first when `pregap_held`
  std::uint32_t pregap = 0;
  bool pregap_held = false;
  std::uint32_t postgap = 0;
};

enum class ChdTrackMetadata { cht2, chtr, chcd };

// An entry of the hunk map before it is coded: kind 0 (the header's first codec), 4 (stored),
// 5 (a copy of hunk `offset`) or 6 (from the parent at unit `offset`).
struct ChdMapEntry {
  std::uint8_t kind = 0;
  std::uint32_t length = 0;
  std::uint64_t offset = 0;
  std::uint16_t crc = 0;
};

struct ChdWriteOptions {
  std::string codec = "cdzs";  // the header's first codec: "cdzs", "cdzl"; "" stores every hunk
  std::uint32_t hunk_frames = 8;
  ChdTrackMetadata metadata = ChdTrackMetadata::cht2;
  // Changes a hunk's packed bytes (its number, the bytes) before they are written.
  std::function<void(std::size_t, std::string&)> edit_hunk;
  // Changes the map's entries before the map is coded (its CRC taken over what they then are).
  std::function<void(std::vector<ChdMapEntry>&)> edit_map;
};

struct ChdFile {
  std::string bytes;
  std::uint64_t metadata_offset = 0;
  std::uint64_t map_offset = 0;
  std::vector<std::uint64_t> hunk_offsets;
};

ChdFile write_chd(const std::vector<ChdTrackBytes>& tracks, const ChdWriteOptions& options = {});

// A hunk of `frames` CD frames packed by a CD codec ("cdzs" or "cdzl") from its two streams:
// no sync or parity left out, the sectors' bytes, the subcode's.
std::string pack_cd_streams(const std::string& codec, const std::string& sectors, const std::string& subcode,
                            std::size_t frames, std::size_t hunk_bytes);

// The CRC-16 of the format (polynomial 1021h, from FFFFh), bit by bit.
std::uint16_t chd_test_crc16(const std::string& bytes);

}  // namespace qf::test
