#pragma once
// A disc as an image lays it out: runs of sectors, each held by a file of the image (from a
// byte offset on, `stride` bytes a sector, the 2048 bytes of user data `skip` bytes in) or by
// nothing (a gap, heard as silence). Every image kind (cue sheets, CloneCD, cdrdao, ...) reads its
// own table of contents into this form; the data track and the audio are then read from it
// the same way whatever the kind.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_track.h"
#include "platform/byte_source.h"
#include "platform/sector_source.h"

namespace qf::platform {

struct TrackPiece {
  std::int64_t first = 0;  // disc address of the first sector (sector 0 at 00:02:00)
  std::int64_t count = 0;
  std::shared_ptr<ByteSource> file;  // none: a gap
  std::uint64_t offset = 0;          // of the first sector in the file
  std::uint32_t stride = CD_AUDIO_SECTOR;
  std::uint32_t skip = 0;
  bool audio = false;
  std::string name;  // the file as the image names it, for messages
  // For audio whose file is missing: why (the rest of the disc is read without it). No sector
  // of the piece plays.
  std::string missing = {};
};

struct TrackLayout {
  std::vector<TrackPiece> pieces;  // in disc order
  // What was read otherwise than the image says (a file found in another case, audio that is
  // missing), for the user to be told once.
  std::vector<std::string> notes = {};
};

// The layout's notes and those of the files it reads (ByteSource::note), each once.
std::vector<std::string> layout_notes(const TrackLayout& layout);

// The layout's first data track; nullptr with "NAME has no data track" when it has none.
// `image` is what the messages call the image as a whole.
std::unique_ptr<SectorSource> layout_data_track(TrackLayout layout, const std::string& image, std::string& error);
// The layout's audio tracks, which play on from one into the next; nullptr with "NAME has no
// audio track" when it has none.
std::unique_ptr<AudioTrack> layout_audio(TrackLayout layout, const std::string& image, std::string& error);

}  // namespace qf::platform
