#include "format/user_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "format/cp437.h"

namespace qf {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of `s` and its code point, or 0 when
// the first byte begins none.
std::size_t utf8_sequence(std::string_view s, char32_t& code) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    code = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t lowest = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    code = b0 & 0x1Fu;
    lowest = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    code = b0 & 0x0Fu;
    lowest = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    code = b0 & 0x07u;
    lowest = 0x10000;
  } else {
    return 0;  // a continuation byte, or a lead byte no valid sequence begins with
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3Fu);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

namespace {

bool plain(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  return b >= 0x20 && b < 0x7F;
}

// Whether all eight bytes of a word are plain ASCII (0x20-0x7E): none has bit 7 set, none lies
// below 0x20, none is 0x7F.
bool all_plain(std::uint64_t w) {
  constexpr std::uint64_t HIGH = 0x8080808080808080ull, ONES = 0x0101010101010101ull;
  const std::uint64_t below_space = (w - 0x20 * ONES) & ~w;
  const std::uint64_t del = w ^ (0x7F * ONES);
  const std::uint64_t is_del = (del - ONES) & ~del;
  return ((w | below_space | is_del) & HIGH) == 0;
}

}  // namespace

// Each code's UTF-8 in the low bytes of a word (first byte lowest), its length in the top one;
// a plain character is itself.
struct Utf8Table {
  std::array<std::uint32_t, 256> codes{};
  Utf8Table() {
    for (std::size_t c = 0; c < codes.size(); ++c) {
      if (plain(static_cast<char>(c))) {
        codes[c] = 1u << 24 | static_cast<std::uint32_t>(c);
        continue;
      }
      const std::string_view u = platform::cp437_to_utf8(static_cast<std::uint8_t>(c));
      std::uint32_t word = static_cast<std::uint32_t>(std::min<std::size_t>(u.size(), 3)) << 24;
      for (std::size_t i = 0; i < u.size() && i < 3; ++i)
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(u[i])) << (8 * i);
      codes[c] = word;
    }
  }
};

namespace {

// The bytes from i to n written after d: runs of plain characters eight bytes at a time, each
// other code from the table in one store of four bytes (three of UTF-8 at most, the fourth
// overwritten by what follows or cut off at the end). Where the writing ends.
char* convert_from(const Utf8Table& table, const char* p, std::size_t i, std::size_t n, char* d) {
  while (i < n) {
    for (std::uint64_t w; i + 8 <= n && (std::memcpy(&w, p + i, 8), all_plain(w)); i += 8, d += 8) std::memcpy(d, &w, 8);
    const std::size_t stop = std::min(n, i + 8);
    for (; i < stop; ++i) {
      const std::uint32_t code = table.codes[static_cast<unsigned char>(p[i])];
      std::memcpy(d, &code, 4);
      d += code >> 24;
    }
  }
  return d;
}

}  // namespace

void append_disc_text(std::string& out, std::string_view cp437) {
  static const Utf8Table table;
  const char* p = cp437.data();
  const std::size_t n = cp437.size();
  // Most text is plain throughout: then it goes over in one copy. Sixteen bytes are looked at a
  // time, in a vector register where the compiler has one.
  std::size_t plain_to = 0;
  using Bytes = unsigned char __attribute__((vector_size(16)));
  for (; plain_to + 16 <= n; plain_to += 16) {
    Bytes v;
    std::memcpy(&v, p + plain_to, 16);
    const auto outside = static_cast<Bytes>(v - 0x20) >= 0x5F;  // below a blank, or from 0x7F on
    std::uint64_t any[2];
    std::memcpy(any, &outside, 16);
    if ((any[0] | any[1]) != 0) break;
  }
  while (plain_to < n && plain(p[plain_to])) ++plain_to;
  if (plain_to == n) {
    out.append(p, n);
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + plain_to + 3 * (n - plain_to) + 1);
  char* d = out.data() + at;
  std::memcpy(d, p, plain_to);
  d += plain_to;
  std::size_t i = plain_to;
  d = convert_from(table, p, i, n, d);
  out.resize(static_cast<std::size_t>(d - out.data()));
}

// The bytes are copied as they are looked at, sixteen at a time (in a vector register where
// the compiler has one): text plain throughout goes over in one pass.
char* write_disc_text(char* d, std::string_view cp437) {
  static const Utf8Table table;
  const char* p = cp437.data();
  const std::size_t n = cp437.size();
  std::size_t i = 0;
  using Bytes = unsigned char __attribute__((vector_size(16)));
  // Copies the sixteen bytes at `from` to the same place after `d`'s start; whether all are plain.
  char* const start = d;
  const auto plain16 = [&](std::size_t from) {
    Bytes v;
    std::memcpy(&v, p + from, 16);
    std::memcpy(start + from, &v, 16);
    const auto outside = static_cast<Bytes>(v - 0x20) >= 0x5F;  // below a blank, or from 0x7F on
    std::uint64_t any[2];
    std::memcpy(any, &outside, 16);
    return (any[0] | any[1]) == 0;
  };
  for (; i + 16 <= n && plain16(i); i += 16) {
  }
  d = start + i;
  // The last sixteen bytes, over some already copied: a plain text ends without a byte taken alone.
  if (i < n && n >= 16 && i + 16 > n && plain16(n - 16)) return start + n;
  return convert_from(table, p, i, n, d);
}

std::string disc_text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  append_disc_text(out, cp437);
  return out;
}

std::string host_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t code = 0;
    const std::size_t n = utf8_sequence(bytes, code);
    if (n == 0) {
      out.append(REPLACEMENT);
      bytes.remove_prefix(1);
      continue;
    }
    if (code < 0x20 || code == 0x7F) out.append(platform::cp437_to_utf8(static_cast<std::uint8_t>(code)));
    else if (code >= 0x80 && code <= 0x9F) out.append(REPLACEMENT);
    else out.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  return out;
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  out.reserve(utf8.size() + 2);
  for (const char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (b < 0x20 || b == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace qf
