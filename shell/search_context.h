#pragma once
// qf search --context: the lines of a document found where the search's words stand, the hits
// marked as grep --color marks them on a terminal (and plain elsewhere). The hits are the ones
// the viewer highlights (documents/highlight.h): a query's words, phrases and patterns.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_store.h"
#include "documents/highlight.h"
#include "documents/word_match.h"

namespace qf {

// A line of a document with hits: its number as qf show prints the lines (from 1), its text
// as the disc has it, and the hits on it in order, none overlapping another.
struct ContextLine {
  long number = 0;
  std::string text;
  std::vector<WordMatch> hits;
};

// The lines of the document `name` that hold a hit, each handed to `line` as it is found (a
// document is read a piece at a time: memory stays bounded however long it is). Nothing for a
// document the store cannot open.
void for_each_context_line(DocumentStore& store, std::string_view name, const Highlighter& highlighter,
                           const std::function<void(const ContextLine&)>& line);

// "  12: text", the hits (and the number) in grep's colours when `colour` is set.
std::string context_line_text(const ContextLine& line, bool colour);
// The hits as JSON, {"line": N, "text": TEXT, "hits": [[START, LENGTH], ...]}, in characters of
// the text.
std::string context_line_json(const ContextLine& line);

}  // namespace qf
