// The decompressors of CHD hunks: zlib (deflate), liblzma (LZMA), libzstd and libFLAC. Each
// expands one stream into a buffer of the size it must fill and is false for anything else:
// a damaged stream, one that ends short of it or one that holds more.
#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <array>
#include <cstring>

#include "platform/chd_codecs.h"
#include "platform/host/host_modules.h"

namespace qf::platform {
namespace {

// The dictionary the packer picks for `bytes`: the smallest 2 << n or 3 << n that holds them,
// at least 4 KB.
std::uint32_t lzma_dictionary(std::size_t bytes) {
  // Starts at 2 << 11, which is 4096, and tries 6144, 8192, 12288 and so on: 19584 bytes pass
  // 16384 and get 24576.
  for (unsigned n = 11; n <= 30; ++n) {
    if (bytes <= std::size_t{2} << n) return 2u << n;
    if (bytes <= std::size_t{3} << n) return 3u << n;
  }
  // Larger sizes get the largest dictionary of the series.
  return 3u << 30;
}

// A FLAC stream's header for the frames of a hunk: "fLaC" and its STREAMINFO block, marked the
// last, with the block size and 44.1 kHz, 2 channels, 16 bits, the length and MD5 unknown.
std::array<std::uint8_t, 42> flac_header(std::uint32_t block) {
  std::array<std::uint8_t, 42> h{'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22};
  // The smallest and the largest block size, both set to `block` with the high byte first: 4096 is
  // stored as 0x10 0x00.
  for (std::size_t at : {std::size_t{8}, std::size_t{10}}) {
    h[at] = static_cast<std::uint8_t>(block >> 8);
    h[at + 1] = static_cast<std::uint8_t>(block);
  }
  // Offset 18 lies past the marker, the block's own header, the two block sizes and the two frame
  // sizes: 4 + 4 + 4 + 6. The frame sizes stay zero, which FLAC reads as unknown.
  const std::array<std::uint8_t, 4> format{0x0A, 0xC4, 0x42, 0xF0};
  std::memcpy(h.data() + 18, format.data(), format.size());
  return h;
}

// Decodes bare FLAC frames by showing libFLAC one stream made of header_ and then the input. The
// callbacks get the object as a pointer and work on its fields, which decode() sets anew for each
// run.
class FlacFrames {
 public:
  FlacFrames() : decoder_(FLAC__stream_decoder_new()) {}
  ~FlacFrames() {
    if (decoder_) FLAC__stream_decoder_delete(decoder_);
  }
  FlacFrames(const FlacFrames&) = delete;
  FlacFrames& operator=(const FlacFrames&) = delete;

  bool decode(std::span<const std::uint8_t> in, std::uint32_t block, bool big_endian, std::span<std::uint8_t> out,
              std::size_t& used) {
    // A sample of two 16-bit channels takes 4 bytes, so any other size could not be filled
    // exactly.
    if (!decoder_ || out.size() % 4 != 0) return false;
    header_ = flac_header(block);
    in_ = in;
    read_ = 0;
    out_ = out;
    written_ = 0;
    big_endian_ = big_endian;
    failed_ = false;
    // The tell callback is there although seeking is not: libFLAC cannot give the decode position
    // without it.
    if (FLAC__stream_decoder_init_stream(decoder_, read, nullptr, tell, nullptr, nullptr, write, nullptr, error,
                                         this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
      return false;
    bool ok = FLAC__stream_decoder_process_until_end_of_metadata(decoder_);
    // Each step decodes a frame or reads on through the input, so the input bounds the steps.
    for (std::size_t steps = 0; ok && !failed_ && written_ < out_.size() && steps <= in.size(); ++steps) {
      ok = FLAC__stream_decoder_process_single(decoder_) &&
           FLAC__stream_decoder_get_state(decoder_) != FLAC__STREAM_DECODER_END_OF_STREAM;
    }
    FLAC__uint64 position = 0;
    // The decoder reads ahead, so read_ may lie beyond the last frame; the decode position is
    // where that frame really ended.
    ok = ok && !failed_ && written_ == out_.size() && FLAC__stream_decoder_get_decode_position(decoder_, &position) &&
         position >= header_.size() && position - header_.size() <= in.size();
    // The made-up header is no part of the input: position 1042 means 1000 bytes used.
    if (ok) used = static_cast<std::size_t>(position - header_.size());
    // Reached after failures as well, since the decoder has to be finished before it can be set up
    // for the next hunk.
    FLAC__stream_decoder_finish(decoder_);
    return ok;
  }

 private:
  static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                            void* self) {
    auto& f = *static_cast<FlacFrames*>(self);
    const std::size_t total = f.header_.size() + f.in_.size();
    // A read may cross from the header into the input: with 40 bytes read, a request for 10 takes
    // 2 from the header and 8 from the input.
    const std::size_t n = std::min(*bytes, total - f.read_);
    for (std::size_t i = 0; i < n; ++i, ++f.read_)
      buffer[i] = f.read_ < f.header_.size() ? f.header_[f.read_] : f.in_[f.read_ - f.header_.size()];
    *bytes = n;
    // An empty read tells libFLAC that the stream is over.
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  static FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self) {
    *offset = static_cast<FlacFrames*>(self)->read_;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const channels[], void* self) {
    auto& f = *static_cast<FlacFrames*>(self);
    // Checked before anything is written, so a frame cannot run past the buffer: 4000 bytes left
    // take at most 1000 samples. Dividing the room avoids an overflow in multiplying the samples.
    const std::uint32_t samples = frame->header.blocksize;
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
        samples > (f.out_.size() - f.written_) / 4) {
      f.failed_ = true;
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    std::uint8_t* to = f.out_.data() + f.written_;
    for (std::uint32_t i = 0; i < samples; ++i)
      for (int c = 0; c < 2; ++c, to += 2) {
        // The cast keeps the bits of negative samples: -2 is 0xFFFE, stored as FF FE in big-endian
        // order and FE FF otherwise. Left and right alternate.
        const auto v = static_cast<std::uint16_t>(channels[c][i]);
        to[f.big_endian_ ? 0 : 1] = static_cast<std::uint8_t>(v >> 8);
        to[f.big_endian_ ? 1 : 0] = static_cast<std::uint8_t>(v);
      }
    f.written_ += std::size_t{samples} * 4;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  // After an error libFLAC would look for the next frame and carry on, so the failure is noted
  // here to make decode() give up.
  static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
    static_cast<FlacFrames*>(self)->failed_ = true;
  }

  FLAC__StreamDecoder* decoder_;
  std::array<std::uint8_t, 42> header_{};
  // Borrowed from the caller, and used only while decode() runs.
  std::span<const std::uint8_t> in_;
  std::size_t read_ = 0;
  std::span<std::uint8_t> out_;
  std::size_t written_ = 0;
  bool big_endian_ = false;
  bool failed_ = false;
};

// The LZMA, Zstandard and FLAC decoders are kept from one hunk to the next, while zlib's is made
// for each call. The kept state means two threads must not use one object at the same time.
class HostChdCodecs : public ChdCodecs {
 public:
  HostChdCodecs() : zstd_(ZSTD_createDCtx()) {}
  ~HostChdCodecs() override {
    // Both calls accept a decoder that was never set up: lzma_end a stream with just its initial
    // value, ZSTD_freeDCtx a null pointer.
    lzma_end(&lzma_);
    ZSTD_freeDCtx(zstd_);
  }
  HostChdCodecs(const HostChdCodecs&) = delete;
  HostChdCodecs& operator=(const HostChdCodecs&) = delete;

  bool inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
    z_stream z{};
    // Negative window bits mean raw deflate data, without zlib's header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = ::inflate(&z, Z_FINISH);
    // Both tests are needed: a stream too long for the buffer does not reach its end, and one too
    // short ends with room left over.
    const bool ok = result == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return ok;
  }

  bool unlzma(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
    lzma_options_lzma options{};
    // Gives true on failure. The preset fills in the options that are not set below.
    if (lzma_lzma_preset(&options, 0)) return false;
    // A raw stream does not carry its settings, so the dictionary size, lc, lp and pb have to fit
    // those it was packed with.
    options.dict_size = lzma_dictionary(out.size());
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    // The size is known, so the stream ends there without an end mark.
    options.ext_flags = 0;
    options.ext_size_low = static_cast<std::uint32_t>(out.size());
    options.ext_size_high = static_cast<std::uint32_t>(std::uint64_t{out.size()} >> 32);
    // The entry with LZMA_VLI_UNKNOWN ends the list of filters.
    const std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
    // Sets up lzma_ again for each hunk; liblzma allows this without lzma_end in between.
    if (lzma_raw_decoder(&lzma_, filters.data()) != LZMA_OK) return false;
    lzma_.next_in = in.data();
    lzma_.avail_in = in.size();
    lzma_.next_out = out.data();
    lzma_.avail_out = out.size();
    return lzma_code(&lzma_, LZMA_FINISH) == LZMA_STREAM_END && lzma_.avail_out == 0;
  }

  bool unzstd(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
    if (!zstd_) return false;
    const std::size_t n = ZSTD_decompressDCtx(zstd_, out.data(), out.size(), in.data(), in.size());
    // The result is either a size or an error code in the same type, so it is tested for an error
    // before it counts as a length.
    return !ZSTD_isError(n) && n == out.size();
  }

  bool unflac(std::span<const std::uint8_t> in, std::uint32_t block, bool big_endian, std::span<std::uint8_t> out,
              std::size_t& used) override {
    return flac_.decode(in, block, big_endian, out, used);
  }

 private:
  lzma_stream lzma_ = LZMA_STREAM_INIT;
  ZSTD_DCtx* zstd_;
  FlacFrames flac_;
};

}  // namespace
}  // namespace qf::platform

// Declared outside the namespace, hence the full names. Nothing here keeps the object, so it is
// the caller's to delete.
QF_HOST_MODULE_FACTORY qf::platform::ChdCodecs* qf_make_chd_codecs() { return new qf::platform::HostChdCodecs; }
