#pragma once
// The tracks of a cue sheet laid on the disc from its BIN files: one BIN for the whole disc or
// one per track, data tracks in MODE1/2048, MODE1/2352 or MODE2/2352 sectors, audio tracks of
// 2352-byte frames, the gaps that no file holds. Sector 0 is the first track's INDEX 01
// (00:02:00 of the disc), and the sectors count on through the files in the sheet's order.
//
// A BIN file must lie in the cue sheet's folder or below it and be a regular file; it is never
// opened when it is anything else, so a FIFO or a device cannot stall the program.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio_track.h"
#include "platform/disc_image.h"
#include "platform/sector_source.h"
#include "platform/track_layout.h"

namespace qf::platform {

// The sheet's tracks laid on the disc; nothing, with the reason, for a sheet that cannot be read.
std::optional<TrackLayout> lay_out_cue_sheet(const std::filesystem::path& cue, std::string& error);
// The sheet's first data track, its user data by disc address; nullptr with the reason.
std::unique_ptr<SectorSource> open_cue_data_track(const std::filesystem::path& cue, std::string& error);
// The volume on that track.
std::unique_ptr<DiscImage> open_cue_image(const std::filesystem::path& cue, std::string& error);
// The sheet's audio tracks, whichever BIN files hold them; nullptr with the reason.
std::unique_ptr<AudioTrack> open_cue_audio(const std::filesystem::path& cue, std::string& error);

}  // namespace qf::platform
