/*
 * Turns the bytes of a console font into 256 glyphs in code page 437 order. read_console_font
 * inflates a gzip stream if it finds one, then picks a reader by the magic bytes. Each reader
 * checks the header and the size of the glyph area before it takes a view of the glyphs, maps
 * characters to glyph numbers when a table follows, and passes both to gather. gather starts from
 * the built-in font, so a code without a glyph in the file keeps the built-in one. A refusal is an
 * empty optional with the reason in the error string.
 */
#include "platform/text_font.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <vector>

#include "format/cp437.h"
#include "format/little_endian.h"

namespace qf::platform {

namespace {

constexpr std::uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr std::uint8_t PSF1_MODE_512 = 0x01;
constexpr std::uint8_t PSF1_MODE_TABLE = 0x06;  // a Unicode table (with or without sequences)
constexpr std::uint16_t PSF1_SEQUENCE = 0xFFFE, PSF1_END = 0xFFFF;
constexpr std::size_t PSF1_HEADER = 4;

constexpr std::uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t PSF2_FLAG_TABLE = 0x01;
constexpr std::uint8_t PSF2_SEQUENCE = 0xFE, PSF2_END = 0xFF;
constexpr std::size_t PSF2_HEADER = 32;
constexpr std::uint32_t MAX_GLYPHS = 65536;

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// A gzip stream inflated, up to MAX_FONT_BYTES; false when it is damaged or larger.
bool inflate_gzip(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::string& error) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    error = "the font cannot be unpacked";
    return false;
  }
  // The byte beyond the limit tells two failures apart: an unfinished stream that filled the
  // buffer is too large, one that stopped earlier is damaged.
  out.assign(MAX_FONT_BYTES + 1, 0);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  if (r != Z_STREAM_END) {
    error = produced > MAX_FONT_BYTES ? "the font is larger than 1 MB unpacked" : "the font's compressed data is damaged";
    return false;
  }
  out.resize(produced);
  return true;
}

// One UTF-8 character from `at` (which moves past it); 0xFFFFFFFF for a malformed one.
char32_t next_utf8(std::span<const std::uint8_t> bytes, std::size_t& at) {
  // Reads without a check, so the caller must pass an `at` inside the bytes. At least this byte is
  // consumed even when malformed, which keeps the table loop moving.
  const std::uint8_t lead = bytes[at++];
  const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return 0xFFFFFFFF;
  // The lead byte's payload bits, then six from each following byte: E2 94 80 gives 2, then 94h,
  // then 2500h.
  char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1Fu : extra == 2 ? lead & 0x0Fu : lead & 0x07u;
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed, so an FE or FF that cuts a character short is still seen
    // as a marker by read_psf2.
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = (c << 6) | (bytes[at++] & 0x3Fu);
  }
  return c;
}

// The glyphs of a font by code page 437 code: through its Unicode table when it has one
// (`glyph_of` maps a character to its glyph), else in their order.
TextFont gather(std::span<const std::uint8_t> glyphs, std::uint32_t count, const std::map<char32_t, std::uint32_t>* glyph_of) {
  TextFont font = builtin_text_font();
  font.from_file = 0;
  const std::u32string_view points = cp437_codepoints();
  for (std::size_t c = 0; c < 256; ++c) {
    std::uint32_t g = static_cast<std::uint32_t>(c);
    if (glyph_of) {
      const auto it = glyph_of->find(points[c]);
      if (it == glyph_of->end()) continue;
      g = it->second;
    }
    // A font without a table may hold fewer than 256 glyphs; with 128, codes 128 to 255 stay built
    // in and are not counted.
    if (g >= count) continue;
    std::copy_n(glyphs.begin() + static_cast<std::ptrdiff_t>(g) * GLYPH_HEIGHT, GLYPH_HEIGHT, font.glyphs[c].begin());
    ++font.from_file;
  }
  return font;
}

std::optional<TextFont> read_psf1(std::span<const std::uint8_t> f, std::string& error) {
  if (f.size() < PSF1_HEADER) {
    error = "the font's header is cut short";
    return std::nullopt;
  }
  const std::uint8_t mode = f[2], height = f[3];
  if (height != GLYPH_HEIGHT) {
    error = "the font's glyphs are not 8 x 16 (8 x " + std::to_string(height) + ")";
    return std::nullopt;
  }
  const std::uint32_t count = (mode & PSF1_MODE_512) ? 512 : 256;
  // With 512 glyphs the table starts at 4 + 512 * 16 = 8196, with 256 at 4100.
  const std::size_t table = PSF1_HEADER + std::size_t{count} * GLYPH_HEIGHT;
  if (f.size() < table) {
    error = "the font's glyphs are cut short";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> glyphs = f.subspan(PSF1_HEADER, table - PSF1_HEADER);
  if (!(mode & PSF1_MODE_TABLE)) return gather(glyphs, count, nullptr);
  std::map<char32_t, std::uint32_t> glyph_of;
  std::uint32_t g = 0;
  bool in_sequence = false;
  // A table that ends early is no error: the glyphs it does not reach just have no characters.
  // Testing at + 1 keeps the two-byte read inside the file when a single byte is left over.
  for (std::size_t at = table; g < count && at + 1 < f.size(); at += 2) {
    const std::uint16_t v = le16(&f[at]);
    if (v == PSF1_END) {
      ++g;
      in_sequence = false;
    } else if (v == PSF1_SEQUENCE) {
      in_sequence = true;
    } else if (!in_sequence) {
      // emplace keeps the first glyph that claims a character; later claims are ignored.
      glyph_of.emplace(v, g);
    }
  }
  return gather(glyphs, count, &glyph_of);
}

std::optional<TextFont> read_psf2(std::span<const std::uint8_t> f, std::string& error) {
  if (f.size() < PSF2_HEADER) {
    error = "the font's header is cut short";
    return std::nullopt;
  }
  const std::uint32_t header = le32(&f[8]), flags = le32(&f[12]), count = le32(&f[16]), bytes = le32(&f[20]),
                      height = le32(&f[24]), width = le32(&f[28]);
  if (width != GLYPH_WIDTH || height != GLYPH_HEIGHT || bytes != GLYPH_HEIGHT) {
    error = "the font's glyphs are not 8 x 16 (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return std::nullopt;
  }
  if (header < PSF2_HEADER || count == 0 || count > MAX_GLYPHS) {
    error = "the font's header is damaged";
    return std::nullopt;
  }
  // Summed in 64 bits, because a header size of FFFFFFF0h with one glyph would wrap to 0 in 32
  // bits and pass the size check below.
  const std::uint64_t table = std::uint64_t{header} + std::uint64_t{count} * GLYPH_HEIGHT;
  if (f.size() < table) {
    error = "the font's glyphs are cut short";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> glyphs = f.subspan(header, static_cast<std::size_t>(table) - header);
  if (!(flags & PSF2_FLAG_TABLE)) return gather(glyphs, count, nullptr);
  std::map<char32_t, std::uint32_t> glyph_of;
  std::uint32_t g = 0;
  bool in_sequence = false;
  // The loop has no step of its own; each branch moves `at` on.
  for (std::size_t at = static_cast<std::size_t>(table); g < count && at < f.size();) {
    // The markers are tested before decoding, which is unambiguous since neither FE nor FF occurs
    // in UTF-8.
    if (f[at] == PSF2_END) {
      ++g;
      in_sequence = false;
      ++at;
    } else if (f[at] == PSF2_SEQUENCE) {
      in_sequence = true;
      ++at;
    } else if (const char32_t c = next_utf8(f, at); !in_sequence && c != 0xFFFFFFFF) {
      glyph_of.emplace(c, g);
    }
  }
  return gather(glyphs, count, &glyph_of);
}

}  // namespace

std::optional<TextFont> read_console_font(std::span<const std::uint8_t> file, std::string& error) {
  if (file.size() > MAX_FONT_BYTES) {
    error = "the font is larger than 1 MB";
    return std::nullopt;
  }
  // Declared out here because `file` becomes a view into it and the readers below still use that
  // view.
  std::vector<std::uint8_t> inflated;
  if (file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B) {
    if (!inflate_gzip(file, inflated, error)) return std::nullopt;
    file = inflated;
  }
  if (starts_with(file, PSF1_MAGIC)) return read_psf1(file, error);
  if (starts_with(file, PSF2_MAGIC)) return read_psf2(file, error);
  error = "not a console font (PSF)";
  return std::nullopt;
}

}  // namespace qf::platform
