// The layout of a printout's bytes on sheets (what a pdf: printer draws): text, form feeds,
// LaserJet raster rows and Epson bit-image bands, read from a file of printouts in runs. The
// bytes are laid out read in runs of the size the input's first byte picks and at once, and
// the sheets must be the same.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/host/pdf_printout.h"

namespace {

class Pieces : public qf::platform::PrintoutBytes {
 public:
  Pieces(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t read(char* into, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, bytes_.size()});
    std::memcpy(into, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

bool same(const qf::platform::PrintedPage& a, const qf::platform::PrintedPage& b) {
  if (a.lines != b.lines || a.pictures.size() != b.pictures.size()) return false;
  for (std::size_t i = 0; i < a.pictures.size(); ++i) {
    const auto& p = a.pictures[i];
    const auto& q = b.pictures[i];
    if (p.top != q.top || p.dpi_x != q.dpi_x || p.dpi_y != q.dpi_y || p.width != q.width || p.rows != q.rows) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr std::array<std::size_t, 5> PIECES{1, 2, 7, 300, 65536};
  const std::size_t piece = PIECES[data[0] % PIECES.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<qf::platform::PrintedPage> whole = qf::platform::lay_out_printout(bytes);
  Pieces pieces(bytes, piece);
  std::size_t sheet = 0;
  qf::platform::lay_out_printout(pieces, [&](qf::platform::PrintedPage&& page) {
    if (sheet >= whole.size() || !same(page, whole[sheet])) std::abort();
    ++sheet;
  });
  if (sheet != whole.size()) std::abort();
  return 0;
}
