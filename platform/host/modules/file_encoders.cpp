// The file encoders of qf export: WAV and FLAC files written by libsndfile through the output's
// own file (its virtual I/O), so the samples go out a piece at a time; PNG files by libpng.
#include <png.h>
#include <sndfile.h>

#include <vector>

#include "platform/file_encoders.h"
#include "platform/host/host_modules.h"

namespace qf::platform {
namespace {

sf_count_t file_length(void* user) { return static_cast<OutputFile*>(user)->length(); }
// The base is 0 for any whence but SEEK_CUR and SEEK_END, so SEEK_SET offsets count from the
// start. In a file of 1000 bytes, offset -4 from SEEK_END gives 996. The answer is the new
// position, or -1 when the seek fails.
sf_count_t file_seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<OutputFile*>(user);
  const sf_count_t base = whence == SEEK_CUR ? f->tell() : whence == SEEK_END ? f->length() : 0;
  return f->seek(base + offset) ? f->tell() : -1;
}
sf_count_t file_read(void* into, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(static_cast<OutputFile*>(user)->read(into, static_cast<std::size_t>(count)));
}
// The output's write tells only success or failure, so a failed write counts as 0 bytes, which
// libsndfile sees as a short write.
sf_count_t file_write(const void* from, sf_count_t count, void* user) {
  return static_cast<OutputFile*>(user)->write(from, static_cast<std::size_t>(count)) ? count : 0;
}
sf_count_t file_tell(void* user) { return static_cast<OutputFile*>(user)->tell(); }

class SndfileEncoder : public AudioEncoder {
 public:
  bool encode(OutputFile& out, AudioFileFormat format, std::int64_t frames, const SampleSource& samples,
              std::string& error) override {
    SF_VIRTUAL_IO io{file_length, file_seek, file_read, file_write, file_tell};
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = (format == AudioFileFormat::flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    // The address of `out` comes back to the callbacks as `user`, so `out` has to outlive the
    // handle, up to sf_close.
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!sf) {
      // With no handle to ask, the null one gives the reason the open failed.
      error = sf_strerror(nullptr);
      return false;
    }
    constexpr long PIECE = 588 * 75;  // a second of CD audio
    // A frame is a left and a right sample: 44100 frames need 88200 values.
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(PIECE) * 2);
    bool ok = true;
    for (std::int64_t left = frames; ok && left > 0;) {
      // 100000 frames are asked for as 44100, 44100 and 11800.
      const long want = left < PIECE ? static_cast<long>(left) : PIECE;
      const long got = samples(buffer.data(), want);
      // Fewer frames than asked are fine, as the loop asks again for the rest. A count of 0 must
      // end it, or `left` would never shrink.
      if (got <= 0 || got > want) {
        error = "the disc's audio ended early";
        ok = false;
      } else if (sf_writef_short(sf, buffer.data(), got) != got) {
        error = sf_strerror(sf);
        ok = false;
      } else {
        left -= got;
      }
    }
    // The close runs after a failure too, since it frees the handle; the earlier error is then
    // kept.
    if (sf_close(sf) != 0 && ok) {
      error = "the audio file could not be finished";
      ok = false;
    }
    return ok;
  }
};

class LibpngEncoder : public PngEncoder {
 public:
  bool encode(int width, int height, const std::vector<std::uint8_t>& pixels, const std::array<std::uint8_t, 768>* palette,
              std::string& png, std::string& error) override {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = palette ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
    image.colormap_entries = palette ? 256 : 0;
    // libpng gets no length for the pixels, so their size must match exactly: 320 by 200 takes
    // 64000 bytes with a palette and 192000 as RGB.
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (palette ? 1 : 3);
    if (width <= 0 || height <= 0 || pixels.size() != expected) {
      error = "no picture to write";
      return false;
    }
    const void* map = palette ? palette->data() : nullptr;
    png_alloc_size_t size = 0;
    // Without a buffer this call only works out the size needed; the row stride of 0 means rows
    // packed without gaps.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) {
      error = image.message;
      return false;
    }
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, map)) {
      error = image.message;
      png_image_free(&image);
      return false;
    }
    // The second call sets `size` to the bytes it really wrote.
    png.resize(size);
    return true;
  }
};

}  // namespace
}  // namespace qf::platform

QF_HOST_MODULE_FACTORY qf::platform::AudioEncoder* qf_make_audio_encoder() { return new qf::platform::SndfileEncoder; }
QF_HOST_MODULE_FACTORY qf::platform::PngEncoder* qf_make_png_encoder() { return new qf::platform::LibpngEncoder; }
