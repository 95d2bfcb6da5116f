// The viewer's scan for rows where a hit may begin: rows inside a stretch known to hold no
// word a hit begins with are passed without a look, and the stretch is found afresh at its ends.
#include "documents/hit_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf {
namespace {

struct Row {
  long from, to;
  bool may_begin;
  int looks;  // looks through the text this row costs
};

struct Case {
  const char* what;
  long length;                // of the text, all dots but for the words
  std::vector<long> words;    // where a word that may begin a hit stands ("hit")
  long start;                 // the file offset of the text's first byte
  std::vector<Row> rows;      // asked in this order
};

TEST(HitScan, RowsAskedForwardAndBack) {
  constexpr long B = BLOCK_SIZE;
  const Case cases[] = {
      {"forward: one look finds the word, the rows before it are passed",
       100, {50}, 0,
       {{0, 10, false, 1}, {10, 20, false, 0}, {40, 50, false, 0}, {50, 60, true, 0}, {60, 70, false, 1},
        {70, 80, false, 0}, {90, 100, false, 0}}},
      {"forward: a word just inside a row's end",
       100, {29}, 0,
       {{0, 10, false, 1}, {20, 30, true, 0}}},
      {"forward: no word at all: the whole text in one look",
       300, {}, 0,
       {{0, 80, false, 1}, {80, 160, false, 0}, {160, 240, false, 0}, {240, 300, false, 0}}},
      {"back: a block is looked through at once",
       2 * B, {10}, 0,
       {{2 * B - 20, 2 * B, false, 1}, {2 * B - 40, 2 * B - 20, false, 1}, {B, B + 20, false, 0},
        {30, 50, false, 2}, {0, 20, true, 1}}},
      {"back: a word found in the look back ends the stretch",
       2 * B, {B + 100}, 0,
       {{2 * B - 20, 2 * B, false, 1}, {B + 120, B + 140, false, 2}, {B + 90, B + 110, true, 1}}},
      {"file offsets that do not start at 0",
       100, {50}, 3 * B,
       {{3 * B, 3 * B + 10, false, 1}, {3 * B + 45, 3 * B + 55, true, 0}, {3 * B + 60, 3 * B + 100, false, 1}}},
  };
  for (const Case& c : cases) {
    std::string bytes(static_cast<std::size_t>(c.length), '.');
    for (long w : c.words) bytes.replace(static_cast<std::size_t>(w), 3, "hit");
    const ScanText text{bytes, c.start};
    auto scan_text = [&text] { return text; };
    int looks = 0;
    auto first_possible = [&looks](std::string_view t) {
      ++looks;
      const std::size_t at = t.find("hit");
      return at == std::string_view::npos ? t.size() : at;
    };
    HitScan scan;
    for (const Row& r : c.rows) {
      looks = 0;
      EXPECT_EQ(scan.may_begin(r.from, r.to, scan_text, first_possible), r.may_begin)
          << c.what << ": row " << r.from - c.start << ".." << r.to - c.start;
      EXPECT_EQ(looks, r.looks) << c.what << ": row " << r.from - c.start << ".." << r.to - c.start;
    }
  }
}

// Rows asked one after another, forward or back and in rows of any width: a row where a word
// starts is never passed.
TEST(HitScan, NeverPassesARowWhereAWordStarts) {
  constexpr long LENGTH = 3 * BLOCK_SIZE;
  std::string bytes(LENGTH, '.');
  const std::vector<long> words{5, 700, 2047, 2048, 4000, LENGTH - 3};
  for (long w : words) bytes.replace(static_cast<std::size_t>(w), 3, "hit");
  const ScanText text{bytes, 0};
  auto scan_text = [&text] { return text; };
  auto first_possible = [](std::string_view t) {
    const std::size_t at = t.find("hit");
    return at == std::string_view::npos ? t.size() : at;
  };
  for (long step : {80L, 37L}) {
    for (bool backward : {false, true}) {
      HitScan scan;
      for (long k = 0; k * step < LENGTH; ++k) {
        const long from = backward ? ((LENGTH - 1) / step - k) * step : k * step;
        const long to = std::min(LENGTH, from + step);
        bool starts = false;
        for (long w : words) starts = starts || (w >= from && w < to);
        if (starts) {
          EXPECT_TRUE(scan.may_begin(from, to, scan_text, first_possible))
              << "step " << step << (backward ? " back" : " forward") << ", row " << from;
        } else {
          scan.may_begin(from, to, scan_text, first_possible);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qf
