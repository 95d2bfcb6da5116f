/*
 * Turns an open document or table into printer text, pulling lines from a PrintSource and pushing
 * formatted pieces into a PrintSink, so nothing here touches a device or the screen. Both layouts
 * position the source themselves, send the heading and search criteria, then copy line by line,
 * asking the sink after each line whether the run is being left. No state is kept between calls,
 * which lets a restarted run simply call a layout again on the same source.
 */
#include "output/print_layout.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qf {

std::string format_text(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the whole text would have had, so a 1500-character result must be
  // cut to the 1023 that are in the buffer.
  return std::string(buffer, static_cast<std::size_t>(std::min(n, 1023)));
}

namespace {

constexpr int PAGE_LINES = 60;
constexpr int DOCUMENT_PIECE = 79;
constexpr int TABLE_ROW = 499;
constexpr int PART_COLUMNS = 80;


// A string_view need not end in a zero byte, which %s relies on; the copy supplies one.
std::string str(std::string_view s) { return std::string(s); }

// The search lines that led to the document; returns the number of operator lines printed.
int lay_out_criteria(const SearchCriteria* criteria, PrintSink& sink) {
  static constexpr std::array<const char*, 3> LABELS{"AND  ", " OR  ", "NOT  "};
  int printed = 0;
  if (criteria == nullptr || criteria->operators[0] == QueryOperator::OFF) {
    sink.text("Searched: No search criteria specified.");
  } else {
    sink.text(format_text("%8s: %.50s\n", "Searched", criteria->lines[0].c_str()));
    for (std::size_t i = 1; i < MAX_QUERY_LINES; ++i) {
      const QueryOperator op = criteria->operators[i];
      if (op == QueryOperator::NONE) break;
      // A line switched off, or one left without words, played no part in the search.
      if (op == QueryOperator::OFF || criteria->lines[i].empty()) continue;
      // The operator's value is the index into LABELS, so those that get this far must be 0 to 2
      // in the order AND, OR, NOT.
      sink.text(format_text("%8s: %.50s\n", LABELS[static_cast<std::size_t>(op)], criteria->lines[i].c_str()));
      ++printed;
    }
  }
  sink.text("\n\n");
  return printed;
}

}  // namespace

std::string printer_device_name(int port) {
  switch (port) {
    case 1: return "LPT1";
    case 2: return "LPT2";
    case 3: return "LPT3";
    default: return "PRN";
  }
}

std::string date_text(const platform::DateTime& t) {
  static constexpr std::array<const char*, 7> DAYS{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr std::array<int, 12> MONTH_OFFSETS{0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int month = std::clamp(t.month, 1, 12);
  const int y = month < 3 ? t.year - 1 : t.year;
  // January and February count with the previous year, so a leap day falls at its end. For 5 March
  // 1993: 1993 + 498 - 19 + 4 + 2 + 5 = 2483, and 2483 % 7 = 5, "Fri". The outer + 7 keeps the
  // index from going negative.
  const int weekday = ((y + y / 4 - y / 100 + y / 400 + MONTH_OFFSETS[static_cast<std::size_t>(month - 1)] + t.day) % 7 + 7) % 7;
  return format_text("%s %s %02d %02d:%02d:%02d %4d", DAYS[static_cast<std::size_t>(weekday)],
                     MONTHS[static_cast<std::size_t>(month - 1)], t.day, t.hour, t.minute, t.second, t.year);
}

void lay_out_document(PrintSource& source, const PrintHeading& h, std::string_view date_view, std::int32_t body_offset,
                      PrintSink& sink) {
  // A body that cannot be reached is not printed as if it were empty: the sheet is ejected.
  if (!source.seek(body_offset)) {
    sink.text("\f");
    return;
  }
  const std::string date = str(date_view);
  const std::string path = str(h.path);
  // Starting past PAGE_LINES makes the first line read open page 1.
  int line = 66;
  int page = 0;
  char piece[85];
  while (!source.at_end()) {
    std::memset(piece, 0, sizeof piece);
    if (!source.read_line(piece, DOCUMENT_PIECE + 1)) break;
    // Tested only once a line is in hand, so a document ending exactly at the foot of a page gets
    // no further heading.
    if (line >= PAGE_LINES) {
      ++page;
      if (page != 1)
        sink.text(format_text("\f\n    File: %-28s%24s%14s%-4d\n   Title: %.70s\n\n\n", path.c_str(), date.c_str(),
                              "Page: ", page, str(h.title).c_str()));
      sink.page(page);
      line = 6;
      if (page == 1) {
        sink.text(format_text("\n%s", str(h.banner).c_str()));
        sink.text(format_text("\n    File: %-28s%24s%14s%-4d\n\nDataBase: %.70s\n   Title: %.70s\n", path.c_str(),
                              date.c_str(), "Page: ", page, str(h.database_title).c_str(), str(h.title).c_str()));
        // The criteria lines shorten page 1: with two operator lines it starts at 6 + 2 + 4 = 12
        // and holds 48 lines, where later pages hold 54.
        line += lay_out_criteria(h.criteria, sink) + 4;
      }
    }
    sink.text(piece);
    ++line;
    if (sink.leaving()) return;
  }
  // A document that could not be read to its end gets no end marker: the sheet is ejected.
  sink.text(source.failed() ? "\f" : format_text("\n%48s\f", "<< End of Text >>"));
}

// Reads the whole table again for each part: a width of 200 gives parts at columns 0, 80 and 160.
// A width of 0 sends nothing.
void lay_out_table(PrintSource& source, const PrintHeading& h, std::string_view date_view,
                   std::span<const std::string> title_lines, int width, std::int32_t body_offset, PrintSink& sink) {
  source.seek(body_offset);
  const std::string date = str(date_view);
  const std::string path = str(h.path);
  std::vector<char> row(1024);
  for (int c = 0; c < width; c += PART_COLUMNS) {
    const bool reached = source.seek(body_offset);
    sink.text(format_text("\n%s", str(h.banner).c_str()));
    sink.text(format_text("\n    File: %-28s%24s%14s%-4d\n\nDataBase: %.70s\n    From: %.70s\n", path.c_str(),
                          date.c_str(), "Part: ", c / PART_COLUMNS + 1, str(h.database_title).c_str(),
                          str(h.title).c_str()));
    lay_out_criteria(h.criteria, sink);
    for (const std::string& t : title_lines) sink.text(format_text("%s\n", t.c_str()));
    sink.text("\n");
    if (sink.leaving()) return;
    while (!source.at_end()) {
      std::fill(row.begin(), row.end(), '\0');
      if (!source.read_line(row.data(), TABLE_ROW + 1)) break;
      const int n = static_cast<int>(std::strlen(row.data()));
      for (int i = 0; i < n; ++i)
        if (row[static_cast<std::size_t>(i)] < 0x20 || row[static_cast<std::size_t>(i)] > 0x7E) row[static_cast<std::size_t>(i)] = ' ';
      // What is left of the row from this part's first column, line end included. A row of 100
      // characters has n = 101, so part 2 gets r = 21 and prints 20.
      const int r = n - c;
      if (r > PART_COLUMNS)
        sink.text(format_text("%.80s\n", row.data() + c));
      else if (r >= 2)
        // The row's last character (its line end, now a blank) is left out.
        sink.text(format_text("%.*s\n", r - 1, row.data() + c));
      else
        sink.text("\n");
      if (sink.leaving()) return;
    }
    if (!reached || source.failed()) {
      sink.text("\f");
      return;
    }
    sink.text(format_text("\n%49s\f", "<< End of Table >>"));
    if (sink.leaving()) return;
  }
}

}  // namespace qf
