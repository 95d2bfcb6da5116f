#pragma once
// An Alcohol image: its media descriptor (NAME.mds, a table of sessions and tracks) beside the
// sectors it describes (NAME.mdf). The byte grammar is at the top of mds_image.cpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/track_layout.h"

namespace qf::platform {

struct MdsTrack {
  int number = 0;
  int session = 1;
  std::uint8_t mode = 0;          // the descriptor's code for the sectors' kind
  std::uint32_t sector_size = 0;  // bytes a sector takes in the file
  std::int64_t start = 0;         // the disc address of its INDEX 1
  std::uint64_t offset = 0;       // of that sector in the file
  std::uint32_t pregap = 0;       // sectors before its INDEX 1
  std::optional<std::int64_t> length;  // its sectors, when the descriptor gives them
  std::string file;               // the file that holds it, as the descriptor names it
};

struct MdsDisc {
  std::vector<MdsTrack> tracks;  // in disc order
  // The lead-out of each session, by session (1 first).
  std::vector<std::int64_t> session_ends;
};

// Reads the descriptor in `file`; `mds` is the descriptor's own path ("*.mdf" names the file of
// its own name). Nothing, with the reason.
std::optional<MdsDisc> read_mds(ByteSource& file, const std::filesystem::path& mds, std::string& error);

// Whether a file begins as a media descriptor does ("MEDIA DESCRIPTOR").
bool recognises_mds(ByteSource& file);

// The disc the descriptor at `mds` and the files it names hold.
std::optional<TrackLayout> lay_out_mds(const std::filesystem::path& mds, std::string& error);

}  // namespace qf::platform
