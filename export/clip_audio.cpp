/*
 * Encodes a span of the disc's audio track into an audio file. Once the whole span is known to be
 * playable, write_clip hands the encoder a callback that reads the next sectors on demand. The
 * callback moves next on only after a good read.
 */
#include "export/clip_audio.h"

#include <algorithm>
#include <vector>

namespace qf {

bool write_clip(platform::OutputFile& out, platform::AudioTrack& track, platform::AudioEncoder& encoder,
                const ClipSpan& span, platform::AudioFileFormat format, std::string& error) {
  if (span.count == 0) {
    error = "the clip has no length";
    return false;
  }
  if (track.playable(span.first_sector, span.count) != span.count) {
    error = "the clip is not on the disc's audio track";
    return false;
  }
  std::uint32_t next = span.first_sector;
  const std::uint32_t end = span.first_sector + span.count;
  std::vector<std::uint8_t> sectors;
  bool read_failed = false;
  const auto source = [&](std::int16_t* into, long max) -> long {
    // Only whole sectors are read: at 588 frames each, room for 1500 frames takes 2 sectors, or
    // 1176 frames.
    const std::uint32_t want =
        std::min<std::uint32_t>(end - next, static_cast<std::uint32_t>(std::max(0L, max / CD_FRAMES_PER_SECTOR)));
    if (want == 0) return 0;
    sectors.resize(static_cast<std::size_t>(want) * CD_AUDIO_SECTOR);
    if (!track.read(next, want, sectors.data())) {
      read_failed = true;
      return 0;
    }
    for (std::size_t i = 0; i < sectors.size() / 2; ++i) into[i] = cd_audio_sample(&sectors[2 * i]);
    next += want;
    return static_cast<long>(want) * CD_FRAMES_PER_SECTOR;
  };
  const bool ok = encoder.encode(out, format, static_cast<std::int64_t>(span.count) * CD_FRAMES_PER_SECTOR, source, error);
  // The callback returns 0 both at the clip's end and on a failed read, so this flag makes the
  // clip fail even if the encoder reports success.
  if (read_failed) error = "the disc's audio track cannot be read there";
  return ok && !read_failed;
}

}  // namespace qf
