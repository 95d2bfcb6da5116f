#pragma once
// An audio clip of the disc as an audio file: exactly the clip's sectors of the disc's audio
// track, 588 stereo frames a sector.
#include <string>

#include "format/clip_format.h"
#include "platform/file_encoders.h"
#include "platform/audio_track.h"
#include "platform/output_folder.h"

namespace qf {

// False with a message when the clip is not (wholly) on the track or cannot be read or written.
bool write_clip(platform::OutputFile& out, platform::AudioTrack& track, platform::AudioEncoder& encoder,
                const ClipSpan& span, platform::AudioFileFormat format, std::string& error);

}  // namespace qf
