// The picture decoder: a picture's header, palette, tree and chunks, decoded in pieces of the
// size the input's first byte picks, as the screen (a bank of video memory), printouts (rows)
// and single pixels take them; read from memory, or from a file of the disc.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figures/image_decoder.h"
#include "fuzz/memory_dos.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr std::array<std::size_t, 6> PIECES{65536, qf::IMAGE_WIDTH, 1, 4097, qf::IMAGE_PIXELS, 40961};
  const std::size_t piece = PIECES[(data[0] & 0x7F) % PIECES.size()];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  qf::fuzz::MemoryDos dos;
  qf::ImageDecoder decoder;
  if (data[0] & 0x80) {
    dos.put("QF\\SBFF\\SBFFL.scf", bytes);
    decoder = qf::open_image(dos, "D:\\QF\\SBFF\\SBFFL.scf");
  } else {
    decoder = qf::ImageDecoder(std::make_unique<qf::ImageBytes>(bytes));
  }
  std::vector<std::uint8_t> out(piece);
  // One piece past the picture's end, to see that the end is kept.
  for (std::size_t given = 0; given <= qf::IMAGE_PIXELS; given += piece)
    if (decoder.decode_pixels(out) < out.size() && !decoder.ok()) break;
  (void)qf::image_status_text(decoder.status());
  return 0;
}
