#pragma once
// The site's search: a query in qf search's words run over a database's shipped index files by
// the same engine and the same query loop as qf search, and the hits of its words marked in a
// document's text by the viewer's rules. Both answer in JSON for the page's script.
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "search/search_types.h"

namespace qf {

// {"lines": [{"line", "operator", "count", "message" (null when the line found documents),
// "combined"}], "total", "documents": [document numbers, in order], "highlight": the terms for
// the pages found}, or {"error": why the query could not be run}. `index`: "words" (also ""),
// "authors", "subjects" or "titles".
std::string site_query(platform::Dos& files, std::string_view database_code, std::string_view index,
                       std::string_view query);

// The hits of a search's terms in a text (UTF-8, its lines ended by line feeds) as the viewer
// marks them: [[line, start, length], ...] in the order of the text, positions in characters.
std::string site_marks(std::string_view highlight, std::string_view text);

// The terms a search hands to the pages it found (in their addresses), and back; false for a
// string that holds none.
std::string encode_highlight(int term_count, const TermList& terms);
bool decode_highlight(std::string_view text, int& term_count, TermList& terms);

}  // namespace qf
