#pragma once
// How a document's text is cut into lines, wherever it is read: by the viewer's window
// (documents/text_window) and by what hands the text on, qf show and qf export
// (export/document_text). Both keep to this, so that they show the same lines.
//
// A byte below 32 is no character of the text: CR and LF end a line, and every other one reads
// as a blank. A line end is two bytes, the CR or LF and the byte after it (the LF of a CR LF,
// whatever that byte is), so the next line starts two bytes after the last character of the
// line. The text ends after its last byte above a blank: blanks and line ends after it are no
// part of it, and the text is closed by a line end and one empty line.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qf {

// The bytes of a line end, the first of them where the line stops: the next line starts this
// far after the line's last character.
inline constexpr int LINE_END_BYTES = 2;
// What closes a text: the end of its last line and an empty line (three NULs).
inline constexpr int TEXT_CLOSING_BYTES = LINE_END_BYTES + 1;

// A byte as the lines are read: NUL where a line ends, a blank for any other control.
constexpr char line_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 32 ? (b == '\r' || b == '\n' ? '\0' : ' ') : c;
}

// Reads `n` bytes in place as line bytes; without branches, so that the compiler takes many
// bytes at once.
// Sixteen bytes are looked at a time, in a vector register where the compiler has one: most
// hold no control byte but the line end.
inline void to_line_bytes(char* text, std::size_t n) {
  auto* b = reinterpret_cast<unsigned char*>(text);
  using Bytes = unsigned char __attribute__((vector_size(16)));
  using Lanes = signed char __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Bytes v;
    std::memcpy(&v, b + i, 16);
    const Bytes control = reinterpret_cast<Bytes>(static_cast<Lanes>(v < 32));
    std::uint64_t any[2];
    std::memcpy(any, &control, 16);
    if ((any[0] | any[1]) == 0) continue;
    const Bytes line_end = reinterpret_cast<Bytes>(static_cast<Lanes>((v == '\r') | (v == '\n')));
    // A line end becomes 0, any other control byte a blank.
    v = (v & ~control) | (control & ~line_end & ' ');
    std::memcpy(b + i, &v, 16);
  }
  for (; i < n; ++i) {
    const unsigned char c = b[i];
    b[i] = c < 32 ? (c == '\r' || c == '\n' ? 0 : ' ') : c;
  }
}

// Whether `n` bytes of a document, as they stand on the disc, hold a line end.
inline bool holds_line_end(const char* raw, std::size_t n) {
  return std::memchr(raw, '\n', n) != nullptr || std::memchr(raw, '\r', n) != nullptr;
}

// How far text of `n` line bytes runs: to just after its last byte above a blank (0 for none).
inline long text_end(const char* text, long n) {
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return n;
}

}  // namespace qf
