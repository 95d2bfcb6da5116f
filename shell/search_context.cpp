#include "shell/search_context.h"

#include <algorithm>
#include <optional>

#include "documents/document_header.h"
#include "export/document_text.h"
#include "format/user_text.h"

namespace qf {

namespace {

// grep's own colours (GREP_COLORS' defaults): a match bold red, a line number green, the
// separator cyan; each followed by an erase to the line's end, as grep does it.
constexpr std::string_view MATCH_COLOUR = "\x1b[01;31m\x1b[K", NUMBER_COLOUR = "\x1b[32m\x1b[K",
                           SEPARATOR_COLOUR = "\x1b[36m\x1b[K", PLAIN = "\x1b[m\x1b[K";

// A line is matched on at most this much of its start: a line that runs on without a line end
// is handed out in pieces, each taken as a line.
constexpr std::size_t MATCHED_MAX = 64 * 1024;

// The marks sorted and merged where they meet or overlap.
std::vector<WordMatch> merged(std::vector<WordMatch> marks, int length) {
  std::sort(marks.begin(), marks.end(), [](const WordMatch& a, const WordMatch& b) { return a.position < b.position; });
  std::vector<WordMatch> out;
  for (WordMatch m : marks) {
    m.position = std::clamp(m.position, 0, length);
    m.length = std::clamp(m.length, 0, length - m.position);
    if (m.length == 0) continue;
    if (!out.empty() && m.position <= out.back().position + out.back().length) {
      out.back().length = std::max(out.back().length, m.position + m.length - out.back().position);
      continue;
    }
    out.push_back(m);
  }
  return out;
}

}  // namespace

void for_each_context_line(DocumentStore& store, std::string_view name, const Highlighter& highlighter,
                           const std::function<void(const ContextLine&)>& line) {
  DocumentFile f = store.open(name);
  if (!f || !highlighter.active()) return;
  const DocumentHeader header = read_document_header(f);
  // A line is looked at once the next is known, which a phrase may run on into.
  std::optional<ContextLine> held;
  int carried = 0;  // characters at the start of the held line that a phrase ran on into
  auto look_at = [&](const std::string* next) {
    ContextLine& l = *held;
    const std::string lowered = lower_cased(l.text);
    RowHits hits;
    if (highlighter.may_hit(lowered))
      hits = highlighter.row_hits(lowered, [next]() -> std::string_view { return next ? std::string_view(*next) : ""; });
    if (carried > 0) hits.marks.push_back({0, carried});
    carried = hits.next_row;
    l.hits = merged(std::move(hits.marks), static_cast<int>(l.text.size()));
    if (!l.hits.empty()) line(l);
  };
  long number = 0;
  std::string piece;
  for_each_body_piece(f, header.body_position, [&](std::string_view text, bool line_ends) {
    if (piece.size() < MATCHED_MAX) piece.append(text.substr(0, MATCHED_MAX - piece.size()));
    if (!line_ends && piece.size() < MATCHED_MAX) return;
    ++number;
    if (held) look_at(&piece);
    held = ContextLine{number, std::move(piece), {}};
    piece.clear();
  });
  if (held) look_at(nullptr);
}

std::string context_line_text(const ContextLine& l, bool colour) {
  std::string out = "  ";
  if (colour) out += std::string(NUMBER_COLOUR) + std::to_string(l.number) + std::string(PLAIN) + std::string(SEPARATOR_COLOUR) + ":" + std::string(PLAIN);
  else out += std::to_string(l.number) + ":";
  out += " ";
  std::size_t at = 0;
  for (const WordMatch& h : l.hits) {
    const auto start = static_cast<std::size_t>(h.position), length = static_cast<std::size_t>(h.length);
    append_disc_text(out, std::string_view(l.text).substr(at, start - at));
    if (colour) out += MATCH_COLOUR;
    append_disc_text(out, std::string_view(l.text).substr(start, length));
    if (colour) out += PLAIN;
    at = start + length;
  }
  append_disc_text(out, std::string_view(l.text).substr(at));
  return out + "\n";
}

std::string context_line_json(const ContextLine& l) {
  std::string out = "{\"line\": " + std::to_string(l.number) + ", \"text\": " + disc_json(l.text) + ", \"hits\": [";
  for (std::size_t i = 0; i < l.hits.size(); ++i)
    out += (i == 0 ? "[" : ", [") + std::to_string(l.hits[i].position) + ", " + std::to_string(l.hits[i].length) + "]";
  return out + "]}";
}

}  // namespace qf
