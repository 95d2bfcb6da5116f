#include "format/user_text.h"

#include <cstdint>
#include <cstdio>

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

void append_disc_text(std::string& out, std::string_view cp437) {
  for (const char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F) out.push_back(ch);
    else out.append(platform::cp437_to_utf8(b));
  }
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
