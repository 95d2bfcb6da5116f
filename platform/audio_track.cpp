/*
 * Serves CD audio by sector number, from a WAV file or from a drive through libcdio. The two open
 * functions check the source first and give either nullptr with a message or an object that owns
 * the file or drive handle until it is destroyed. A WAV file is one run of sectors from 0; a disc
 * is a list of audio track spans, gathered in track order, which playable walks.
 */
#include "platform/audio_track.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <span>
#include <vector>

#include <cdio/cdio.h>
#include <cdio/audio.h>
#include <cdio/logging.h>

#include "format/wav_format.h"
#include "platform/cdio_source.h"

namespace qf::platform {

namespace {

class WavAudio : public AudioTrack {
 public:
  WavAudio(std::FILE* f, long data_start, std::uint32_t sectors) : file_(f), data_start_(data_start), sectors_(sectors) {}
  ~WavAudio() override { std::fclose(file_); }
  WavAudio(const WavAudio&) = delete;
  WavAudio& operator=(const WavAudio&) = delete;

  std::uint32_t playable(std::uint32_t first, std::uint32_t count) override {
    if (first >= sectors_) return 0;
    return std::min(count, sectors_ - first);
  }
  bool read(std::uint32_t first, std::uint32_t count, std::uint8_t* into) override {
    // A range that runs past the last sector is refused whole, not shortened: with 100 sectors,
    // first 95 and count 10 make playable 5, so the read is false.
    if (count == 0 || playable(first, count) != count) return false;
    const long at = data_start_ + static_cast<long>(first) * static_cast<long>(CD_AUDIO_SECTOR);
    if (std::fseek(file_, at, SEEK_SET) != 0) return false;
    const std::size_t bytes = static_cast<std::size_t>(count) * CD_AUDIO_SECTOR;
    return std::fread(into, 1, bytes, file_) == bytes;
  }

 private:
  std::FILE* file_;
  long data_start_;
  std::uint32_t sectors_;
};

class CdAudio : public AudioTrack {
 public:
  struct Span {
    std::uint32_t first, last;
  };
  CdAudio(std::unique_ptr<CdioSource> source, std::vector<Span> spans)
      : source_(std::move(source)), cdio_(source_->get()), spans_(std::move(spans)) {}

  std::uint32_t playable(std::uint32_t first, std::uint32_t count) override {
    // Consecutive audio tracks play on from one into the next, as a drive does.
    std::uint32_t n = 0;
    // Relies on the spans being in ascending order. With spans 0-99 and 100-199, first 90 and
    // count 50 take 10 sectors from the one and 40 from the other; a gap after the first match
    // ends the count.
    for (const Span& s : spans_) {
      const std::uint32_t at = first + n;
      if (n == count) break;
      if (at < s.first || at > s.last) {
        if (n != 0) break;
        continue;
      }
      n += std::min(count - n, s.last - at + 1);
    }
    return n;
  }
  bool read(std::uint32_t first, std::uint32_t count, std::uint8_t* into) override {
    return count != 0 &&
           cdio_read_audio_sectors(cdio_, into, static_cast<lsn_t>(first), count) == DRIVER_OP_SUCCESS;
  }
  bool drive_play(std::uint32_t first, std::uint32_t count) override {
    // The end time below is that of the last sector wanted, so a count of 0 would put it before
    // the start.
    if (count == 0) return false;
    msf_t start, end;
    cdio_lsn_to_msf(static_cast<lsn_t>(first), &start);
    cdio_lsn_to_msf(static_cast<lsn_t>(first + count - 1), &end);
    return cdio_audio_play_msf(cdio_, &start, &end) == DRIVER_OP_SUCCESS;
  }
  void drive_stop() override {
    cdio_audio_stop(cdio_);
  }

 private:
  // Must stay declared before cdio_, whose initialiser calls get() on this member.
  std::unique_ptr<CdioSource> source_;
  CdIo_t* cdio_;
  std::vector<Span> spans_;
};

}  // namespace

std::unique_ptr<AudioTrack> open_wav_audio(const std::filesystem::path& wav, std::string& error) {
  std::FILE* f = std::fopen(wav.c_str(), "rb");
  if (!f) {
    error = "cannot open " + wav.string();
    return nullptr;
  }
  // Closes f on a failure, as no WavAudio owns it yet; once one is made, its destructor does so.
  auto refuse = [&](const std::string& why) -> std::unique_ptr<AudioTrack> {
    std::fclose(f);
    error = wav.string() + ": " + why;
    return nullptr;
  };
  if (std::fseek(f, 0, SEEK_END) != 0) return refuse("not a WAV file");
  const long size = std::ftell(f);
  const auto read = [f](std::uint64_t offset, std::span<std::uint8_t> bytes) {
    return offset <= static_cast<std::uint64_t>(LONG_MAX) && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  };
  const WavSamples samples = find_wav_samples(read, size < 0 ? 0 : static_cast<std::uint64_t>(size));
  switch (samples.fault) {
    case WavFault::none: break;
    case WavFault::not_wav: return refuse("not a WAV file");
    case WavFault::no_samples: return refuse("no sound data");
    case WavFault::damaged_format: return refuse("a damaged format chunk");
    case WavFault::not_cd_audio: return refuse("not 44.1 kHz 16-bit stereo PCM, as a CD's audio is");
    case WavFault::samples_before_format: return refuse("sound data before its format");
  }
  // The division drops a partial last sector: 5000 bytes make 2 sectors of 2352, and the remaining
  // 296 bytes are not played.
  return std::make_unique<WavAudio>(f, static_cast<long>(samples.offset),
                                    static_cast<std::uint32_t>(samples.bytes / CD_AUDIO_SECTOR));
}

std::unique_ptr<AudioTrack> open_cd_audio(const std::string& source, std::string& error) {
  // Set before the drive is opened, to keep libcdio's own messages below assert level quiet.
  cdio_loglevel_default = CDIO_LOG_ASSERT;
  auto opened = std::make_unique<CdioSource>(source, error);
  if (!*opened) return nullptr;
  CdIo_t* cdio = opened->get();
  std::vector<CdAudio::Span> spans;
  const track_t first = cdio_get_first_track_num(cdio);
  const track_t tracks = cdio_get_num_tracks(cdio);
  if (first != CDIO_INVALID_TRACK && tracks != CDIO_INVALID_TRACK)
    for (track_t t = first; t < first + tracks; ++t) {
      if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO) continue;
      const lsn_t a = cdio_get_track_lsn(cdio, t), b = cdio_get_track_last_lsn(cdio, t);
      // A negative sector number is no valid start; the track is left out before the cast could
      // turn it into a huge unsigned one.
      if (a >= 0 && b >= a) spans.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    }
  if (spans.empty()) {
    error = source + " has no audio track";
    return nullptr;
  }
  return std::make_unique<CdAudio>(std::move(opened), std::move(spans));
}

}  // namespace qf::platform
