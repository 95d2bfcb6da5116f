#pragma once
// The general-purpose decompressors that a CHD's hunks are packed with. The CHD reader
// (chd_image.cpp, chd_hunks.cpp) does everything else itself; the host's decompressors are in
// a module (qf-chd-codecs.so, on zlib, liblzma, libzstd and libFLAC) that is loaded the first
// time a compressed CHD is opened, so that a run which opens none never loads those libraries.
//
// Each call expands `in` into exactly `out.size()` bytes, and is false when the stream is
// damaged, ends before it has given them or would give more.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace qf::platform {

class ChdCodecs {
 public:
  virtual ~ChdCodecs() = default;
  // Deflate without a zlib or gzip wrapper.
  virtual bool inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) = 0;
  // LZMA without its header and without an end mark, as CHDs pack it: lc 3, lp 0, pb 2, and the
  // dictionary the packer picks for `out.size()` bytes.
  virtual bool unlzma(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) = 0;
  // Zstandard frames.
  virtual bool unzstd(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) = 0;
  // FLAC frames of 16-bit stereo at 44.1 kHz, in blocks of `block` samples, without the
  // stream's own header: out.size() / 4 stereo samples, each written big-endian or
  // little-endian as asked. `used` is set to the bytes of `in` that the frames take (the CD
  // codec keeps the subcode after them).
  virtual bool unflac(std::span<const std::uint8_t> in, std::uint32_t block, bool big_endian,
                      std::span<std::uint8_t> out, std::size_t& used) = 0;
};

// How a run gets the decompressors, called when a compressed CHD is first opened: null when
// the host has none (its module is missing or does not load).
using ChdCodecsLoader = std::function<std::shared_ptr<ChdCodecs>()>;

}  // namespace qf::platform
