#include "export/document_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "documents/line_rule.h"

namespace qf {

namespace {

// Bytes read at a time, and the most a piece holds.
constexpr long RUN = 64 * 1024;

// Splits line bytes into lines as the viewer's window does: a line runs to the first NUL, and
// the line after it starts a line end on (the NUL and the byte after it). Empty lines are held
// back until a line with text follows, so the closing one is never handed out.
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view, bool)>& piece) : piece_(piece) {}

  void feed(const char* text, long n) {
    long i = 0;
    while (i < n) {
      if (skip_ > 0) {
        // The rest of a line end, which may lie in the next piece.
        --skip_;
        ++i;
        continue;
      }
      const void* nul = std::memchr(text + i, '\0', static_cast<std::size_t>(n - i));
      const long stop = nul ? static_cast<long>(static_cast<const char*>(nul) - text) : n;
      if (nul && buffer_.empty() && stop > i && stop - i <= RUN) {
        // A whole line in the bytes given: handed on where it lies.
        hand_on({text + i, static_cast<std::size_t>(stop - i)}, true);
        i = stop;
      } else {
        while (i < stop) {
          const long take = std::min(stop - i, RUN - static_cast<long>(buffer_.size()));
          buffer_.append(text + i, static_cast<std::size_t>(take));
          i += take;
          if (static_cast<long>(buffer_.size()) >= RUN) hand_on(false);
        }
        if (!nul) return;
        hand_on(true);
      }
      skip_ = LINE_END_BYTES - 1;
      ++i;
    }
  }

  // After the closing line: the empty lines held but the last.
  void end() {
    for (; held_empty_ > 1; --held_empty_) piece_({}, true);
  }

 private:
  void hand_on(bool line_ends) {
    if (buffer_.empty() && !in_line_) {
      if (line_ends) ++held_empty_;
      return;
    }
    hand_on({buffer_.data(), buffer_.size()}, line_ends);
    buffer_.clear();
  }
  void hand_on(std::string_view text, bool line_ends) {
    for (; held_empty_ > 0; --held_empty_) piece_({}, true);
    piece_(text, line_ends);
    in_line_ = !line_ends;
  }

  const std::function<void(std::string_view, bool)>& piece_;
  std::string buffer_;
  int skip_ = 0;  // bytes of a line end still to pass
  bool in_line_ = false;  // part of the current line has been handed on
  long held_empty_ = 0;
};

}  // namespace

// The text is read on from the start of the document until a read comes up short, as the
// viewer's window reads it; its end is the last byte above a blank, so a stretch of blanks and
// line ends is held back until text follows it: as its length when it is blanks alone, else as
// where it starts, to be read again.
bool for_each_body_piece(DocumentFile& f, std::int32_t body_position,
                         const std::function<void(std::string_view, bool)>& piece) {
  const std::int64_t body = std::max<std::int32_t>(0, body_position);
  LineSplitter lines(piece);
  const auto run = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(RUN));
  // Hands on the text from `from` to `to` (file offsets), the part of it in the body.
  auto feed = [&](std::int64_t from, std::int64_t to, const char* bytes) {
    const std::int64_t start = std::max(from, body);
    if (start < to) lines.feed(bytes + (start - from), static_cast<long>(to - start));
  };
  // Made when first needed: most documents hold no stretch of blanks as long as a run.
  std::string again;
  // The held stretch from `from` to `to`; a read that now fails ends the text.
  auto feed_held = [&](std::int64_t from, std::int64_t to, bool blanks_only) {
    while (from < to) {
      const long want = static_cast<long>(std::min<std::int64_t>(RUN, to - from));
      long n = want;
      if (blanks_only) {
        again.assign(static_cast<std::size_t>(want), ' ');
      } else {
        again.resize(static_cast<std::size_t>(want));
        n = std::clamp<long>(f.read_span(from, again.data(), want), 0, want);
        if (f.failed()) return false;
        to_line_bytes(again.data(), static_cast<std::size_t>(n));
      }
      feed(from, from + n, again.data());
      if (n < want) return false;
      from += n;
    }
    return true;
  };

  std::int64_t at = 0;
  std::int64_t end = 0;       // just past the last byte above a blank
  bool held_ends = false;     // the stretch held from `end` on holds a line end
  for (;;) {
    const long n = std::clamp<long>(f.read_span(at, run.get(), RUN), 0, RUN);
    if (f.failed()) return false;
    to_line_bytes(run.get(), static_cast<std::size_t>(n));
    const long last = text_end(run.get(), n);
    if (last > 0) {
      if (end < at && !feed_held(end, at, !held_ends)) {
        if (f.failed()) return false;
        break;
      }
      feed(at, at + last, run.get());
      end = at + last;
      held_ends = false;
    }
    held_ends = held_ends || std::memchr(run.get() + last, '\0', static_cast<std::size_t>(n - last)) != nullptr;
    if (n < RUN) break;
    at += n;
  }
  // The closing line end and empty line, as far as they lie in the body.
  const char closing[TEXT_CLOSING_BYTES] = {};
  feed(end, end + TEXT_CLOSING_BYTES, closing);
  lines.end();
  return true;
}

bool for_each_body_line(DocumentFile& f, std::int32_t body_position, const std::function<void(std::string_view)>& line) {
  std::string whole;
  return for_each_body_piece(f, body_position, [&](std::string_view text, bool line_ends) {
    whole += text;
    if (!line_ends) return;
    line(whole);
    whole.clear();
  });
}

}  // namespace qf
