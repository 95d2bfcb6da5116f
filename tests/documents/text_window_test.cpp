// The block window and the row layout over it, against the whole document read at once: every
// row must show the line that stands there in the document, whatever the window did to get it,
// and the window reads each block it needs once, not again at every move.
#include "documents/text_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "documents/text_window.h"

namespace qf {
namespace {

constexpr int SLOTS = 11;
constexpr int ROWS = 23;

// A document on a "disc" that counts the reads of each block.
struct CountedDocument {
  std::string bytes;
  std::vector<int> reads;
  explicit CountedDocument(std::string b)
      : bytes(std::move(b)), reads(static_cast<std::size_t>(bytes.size() / BLOCK_SIZE + 1), 0) {}
  TextWindow::BlockReader reader() {
    return [this](long block, int count, char* out) -> long {
      long n = 0;
      for (long b = block; b < block + count; ++b) {
        ++reads[static_cast<std::size_t>(b)];
        const std::size_t from = static_cast<std::size_t>(b) * BLOCK_SIZE;
        if (from >= bytes.size()) break;
        const std::size_t got = std::min<std::size_t>(BLOCK_SIZE, bytes.size() - from);
        std::memcpy(out + n, bytes.data() + from, got);
        n += static_cast<long>(got);
        if (got < BLOCK_SIZE) break;
      }
      return n;
    };
  }
  int total_reads() const {
    int n = 0;
    for (const int r : reads) n += r;
    return n;
  }
  int most_reads_of_a_block() const { return *std::max_element(reads.begin(), reads.end()); }
  void forget_reads() { std::fill(reads.begin(), reads.end(), 0); }
};

// The text as the window would hold it if it held the whole document: a slice boundary with
// no line end in the slice before it ends that slice, as a line end would.
std::string normalised_whole(const std::string& doc) {
  std::string s = doc;
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = '\0';
    else if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  for (std::size_t b = LINE_SLICE; b <= doc.size(); b += LINE_SLICE)
    if (doc.find_first_of("\r\n", b - LINE_SLICE) >= b) s[b - 2] = s[b - 1] = '\0';
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  s.append(3, '\0');
  return s;
}

struct Layout {
  CountedDocument doc;
  std::string whole;
  int body;
  TextWindow window;
  TextRows rows;
  Layout(std::string bytes, int body_at = 0)
      : doc(std::move(bytes)),
        whole(normalised_whole(doc.bytes)),
        body(body_at),
        window(SLOTS, static_cast<long>(doc.bytes.size()), doc.reader()),
        rows(window, ROWS, body, 2500, BLOCK_SIZE + 2500) {
    window.load(1);
    rows.layout_body();
  }
  long file_offset(int at) const { return at < BLOCK_SIZE ? at : at + static_cast<long>(window.first() - 1) * BLOCK_SIZE; }
  std::string line_at_file(long f) const {
    return whole.substr(static_cast<std::size_t>(f), whole.find('\0', static_cast<std::size_t>(f)) - static_cast<std::size_t>(f));
  }
  // Every row shows the document's line there, the rows follow one another, and past the
  // closing empty line there is nothing.
  void expect_rows_match(const std::string& when) const {
    long expected = -1;
    for (int r = 0; r < rows.count(); ++r) {
      const int at = rows.at(r);
      if (at == TextRows::NONE) {
        ASSERT_EQ(expected, static_cast<long>(whole.size()) - 1 + 2) << when << ", row " << r << " is past the end too soon";
        return;
      }
      const long f = file_offset(at);
      if (expected >= 0) {
        ASSERT_EQ(f, expected) << when << ", row " << r;
      }
      const std::string want = line_at_file(f);
      ASSERT_EQ(std::string(window.line(at), static_cast<std::size_t>(window.line_length(at))), want) << when << ", row " << r;
      ASSERT_EQ(window.line_prefix(at, 80), want.substr(0, 80)) << when << ", row " << r;
      expected = f + static_cast<long>(want.size()) + 2;
    }
  }
  bool bottom_past_end() const { return rows.bottom() == TextRows::NONE; }
  void down() {
    rows.scroll_up();
    rows.keep_window();
  }
  void up() {
    rows.scroll_down();
    rows.keep_window();
  }
};

std::string lines_of(int count, int width) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    std::string l = "line " + std::to_string(i) + " ";
    l.resize(static_cast<std::size_t>(width), static_cast<char>('a' + i % 26));
    s += l + "\r\n";
  }
  return s;
}

TEST(TextWindow, OpeningAOneLineDocumentReadsEachBlockOnce) {
  // A document that is one long line: the window grows to hold all of it, block by block, up to
  // a slice; a longer line is shown in slices, and the window never holds more than its most.
  for (const int blocks : {40, LINE_SLICE_BLOCKS, 400}) {
    SCOPED_TRACE(blocks);
    std::string doc(static_cast<std::size_t>(blocks) * BLOCK_SIZE - 100, 'w');
    for (std::size_t i = 7; i < doc.size(); i += 11) doc[i] = '-';
    doc += "\r\n";
    Layout l(doc);
    EXPECT_EQ(l.doc.most_reads_of_a_block(), 1);
    l.expect_rows_match("opened");
    const int whole_line = static_cast<int>(doc.size()) - 2;
    EXPECT_EQ(l.window.line_length(l.rows.top()), std::min(whole_line, LINE_SLICE - 2));
    EXPECT_LE(l.window.slots(), TEXT_WINDOW_MAX_SLOTS);
    while (!l.bottom_past_end()) l.down();
    l.expect_rows_match("at the end");
    while (!l.rows.at_body_top()) l.up();
    l.expect_rows_match("back at the top");
    EXPECT_LE(l.window.slots(), TEXT_WINDOW_MAX_SLOTS);
  }
}

// A document of more than 2 GB that is one line: the window stays at its most, the walk to the
// end and back shows the same slices, and offsets past 2 GB are reached (64-bit arithmetic).
TEST(TextWindow, AVastOneLineDocumentIsShownInSlicesInBoundedMemory) {
  const std::int64_t size = (std::int64_t{1} << 31) + 5 * BLOCK_SIZE + 77;
  std::int64_t read_past_2gb = 0;
  const TextWindow::BlockReader vast = [&](long block, int count, char* out) -> long {
    const std::int64_t from = std::int64_t{block} * BLOCK_SIZE;
    const std::int64_t n = std::clamp<std::int64_t>(size - from, 0, std::int64_t{count} * BLOCK_SIZE);
    for (std::int64_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + (from + i) % 26);
    if (from + n > (std::int64_t{1} << 31)) read_past_2gb += n;
    return static_cast<long>(n);
  };
  TextWindow window(11, size, vast);
  TextRows rows(window, ROWS, 0, 2500, BLOCK_SIZE + 2500);
  window.load(1);
  rows.layout_body();
  for (int r = 0; r < ROWS; ++r) {
    ASSERT_EQ(rows.at(r) == TextRows::NONE ? -1 : window.line_length(rows.at(r)), LINE_SLICE - 2) << r;
  }
  rows.show_end(ROWS - 2);
  EXPECT_GT(read_past_2gb, 0);
  EXPECT_EQ(rows.at(ROWS - 1), TextRows::NONE);
  // The last slice is the end of the line, after the last boundary.
  const int last = rows.at(ROWS - 3);
  const std::int64_t last_slice = size - (size / LINE_SLICE) * LINE_SLICE;
  EXPECT_EQ(window.line_length(last), static_cast<int>(last_slice));
  EXPECT_EQ(window.line_prefix(last, 3), std::string(1, static_cast<char>('a' + (size - last_slice) % 26)) +
                                              static_cast<char>('a' + (size - last_slice + 1) % 26) +
                                              static_cast<char>('a' + (size - last_slice + 2) % 26));
  for (int i = 0; i < 300; ++i) {
    rows.scroll_down();
    rows.keep_window();
  }
  EXPECT_EQ(window.line_length(rows.top()), LINE_SLICE - 2);
  EXPECT_LE(window.slots(), TEXT_WINDOW_MAX_SLOTS);
}

TEST(TextWindow, SlidingReadsOnlyTheBlocksThatCome) {
  Layout l(lines_of(3000, 70));  // about 100 blocks
  const int blocks = l.window.block_count();
  l.doc.forget_reads();
  int steps = 0;
  while (!l.bottom_past_end()) {
    const int before = l.doc.total_reads();
    const int first = l.window.first();
    l.down();
    ++steps;
    EXPECT_EQ(l.doc.total_reads() - before, std::abs(l.window.first() - first)) << "step " << steps;
    EXPECT_LE(std::abs(l.window.first() - first), SLOTS - 1) << "step " << steps;
  }
  l.expect_rows_match("at the end");
  // Down to the end, every block after the first window's is read once.
  EXPECT_EQ(l.doc.total_reads(), blocks - SLOTS);
  EXPECT_EQ(l.doc.most_reads_of_a_block(), 1);
  l.doc.forget_reads();
  while (!l.rows.at_body_top()) l.up();
  l.expect_rows_match("back at the top");
  EXPECT_EQ(l.doc.total_reads(), blocks - SLOTS);
  EXPECT_EQ(l.doc.most_reads_of_a_block(), 1);
}

TEST(TextWindow, TheEndOfTheTextComesAndGoesWithTheLastBlock) {
  // Trailing blanks and empty lines reach back over a whole block: they are cut while the end
  // is in the window, and come back as text when the window slides off it.
  std::string doc = lines_of(1500, 70);
  doc += "last words" + std::string(2 * BLOCK_SIZE + 300, ' ') + "\r\n\r\n  \r\n";
  Layout l(doc);
  l.rows.show_end(ROWS - 2);
  l.expect_rows_match("last page");
  for (int i = 0; i < 600; ++i) {
    l.up();
    l.expect_rows_match("back " + std::to_string(i));
  }
  while (!l.bottom_past_end()) l.down();
  l.expect_rows_match("down again");
}

TEST(TextWindow, RandomWalksShowTheDocumentsLines) {
  // Lines of every length, some far longer than the window, and moves of every kind.
  std::minstd_rand rng(12345);
  for (int round = 0; round < 6; ++round) {
    std::string doc = "Title: x\r\n\r\n";
    const int body = static_cast<int>(doc.size());
    const int lines = 300 + static_cast<int>(rng() % 900);
    for (int i = 0; i < lines; ++i) {
      const auto kind = rng() % 100;
      const std::size_t width = kind < 3 ? 20000 + rng() % 40000 : kind < 10 ? rng() % 3000 : rng() % 100;
      std::string line = "l" + std::to_string(i);
      while (line.size() < width) line += rng() % 7 == 0 ? '\t' : static_cast<char>('a' + rng() % 26);
      doc += line + "\r\n";
    }
    Layout l(doc, body);
    l.expect_rows_match("opened");
    for (int move = 0; move < 400; ++move) {
      const auto m = rng() % 20;
      std::string what;
      if (m < 8 && !l.bottom_past_end()) {
        l.down();
        what = "down";
      } else if (m < 16 && !l.rows.at_body_top()) {
        l.up();
        what = "up";
      } else if (m < 18) {
        l.rows.show_end(ROWS - 2);
        what = "end";
      } else {
        l.window.load(1);
        l.rows.layout_body();
        what = "home";
      }
      l.expect_rows_match("round " + std::to_string(round) + " move " + std::to_string(move) + " " + what);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(TextWindow, AFailedReadEndsTheText) {
  CountedDocument doc(lines_of(1000, 60));
  TextWindow window(SLOTS, static_cast<long>(doc.bytes.size()), [&doc](long block, int count, char* out) -> long {
    // Blocks 0-4 come; the read stops at block 5.
    const int before = static_cast<int>(std::clamp(5 - block, 0L, static_cast<long>(count)));
    return before == 0 ? -1 : doc.reader()(block, before, out);
  });
  TextRows rows(window, ROWS, 0, 2500, BLOCK_SIZE + 2500);
  window.load(1);
  rows.layout_body();
  // Blocks 0-4 only: the text ends at the last line begun in block 4, then the closing line.
  int at = rows.top();
  int last = at;
  for (int n = 0; at != TextRows::NONE && n < 1000; ++n) {
    last = at;
    at = window.next_line(at);
  }
  EXPECT_LE(last, 5 * BLOCK_SIZE + 2);
  EXPECT_EQ(window.line_length(last), 0);
}

}  // namespace
}  // namespace qf
