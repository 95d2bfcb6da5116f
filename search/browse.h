#pragma once
#include <string>
#include <string_view>

#include "search/index_kind_menu.h"
#include "ui/keys.h"
#include "ui/window_id.h"

namespace qf {
// The Browse entry of the main bar: menu 1 of the index kinds, then the index browser.
IndexMenuOutcome run_browse_menu(const SearchParts& parts, WindowId menu, int& row);
// How the index browser was left: with Escape, or at once when the index cannot be opened (the
// "No indexes available" box has said so).
enum class BrowseResult { left, no_index };
// The index browser of one index kind.
BrowseResult browse_index(const SearchParts& parts, IndexKind kind);
// The word that a chosen key hands on for highlighting: an author's surname, or a key up to
// and including its first "*".
std::string browse_term(IndexKind kind, std::string_view key);
}  // namespace qf
