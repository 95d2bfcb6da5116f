/*
 * Joins searching to the title list and the viewer: the search parts carry a callback that lists
 * the documents held in the search state, and the list opens an entry with the found terms and
 * criteria.
 */
#include "shell/screen_parts.h"

#include "catalogue/title_list.h"
#include "documents/viewer.h"

namespace qf {

void show_found_titles(Program& p, int term_count, const TermList* terms) {
  const OpenEntry open = [&p](const EntryLine& line, const FoundSet& found) {
    return open_document_view(p, line.code, line.text, found.term_count, found.terms, &found.criteria);
  };
  // The titles are entries of the chosen database's section, read as its contents are.
  const int database = p.shell.database_choice;
  // A choice below 0 or at database_count() and above has no section to look up, so it counts as
  // other.
  const SectionKind kind = database >= 0 && database < p.catalogue.database_count()
                               ? p.catalogue.section_kind(p.catalogue.database(database).section)
                               : SectionKind::other;
  show_title_list(p, p.catalogue, kind, p.titles, {p.search.result_docs, p.search.criteria, term_count, terms}, open);
}

SearchParts search_parts(Program& p) {
  // The callback keeps a reference to p, so the parts must not outlive it.
  return {p, p.search, p.catalogue, [&p](int term_count, const TermList* terms) { show_found_titles(p, term_count, terms); }};
}

}  // namespace qf
