#pragma once
// A Nero image (NAME.nrg): the disc's sectors, then a chain of chunks that describe its tracks,
// found by a footer at the file's very end. The byte grammar is at the top of nrg_image.cpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/track_layout.h"

namespace qf::platform {

struct NrgTrack {
  int number = 0;
  int session = 1;
  std::uint8_t mode = 0;          // the image's code for the sectors' kind
  std::uint32_t sector_size = 0;  // bytes a sector takes in the image
  // Byte offsets in the image: where the track's pregap begins, where the track proper
  // (INDEX 1) begins, and the byte after its last sector.
  std::uint64_t index0 = 0, index1 = 0, end = 0;
  // The disc address of its INDEX 1, when the image gives it (its cue points, or the start of a
  // track written on its own); else the track follows the one before.
  std::optional<std::int64_t> start;
};

struct NrgImage {
  int version = 2;                 // 1: the footer "NERO", 2: "NER5"
  std::vector<NrgTrack> tracks;    // in disc order
};

// Reads the footer and the chunks of the image in `file`; nothing, with the reason.
std::optional<NrgImage> read_nrg(ByteSource& file, std::string& error);

// Whether a file ends as a Nero image does (its footer).
bool recognises_nrg(ByteSource& file);

// The disc the image at `nrg` holds.
std::optional<TrackLayout> lay_out_nrg(const std::filesystem::path& nrg, std::string& error);

}  // namespace qf::platform
