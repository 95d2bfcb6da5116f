#pragma once
// The website form of qf export: a page per document, table, text and figure, the contents of
// each database, the list of databases, its style sheet and its search.
#include <memory>

#include "export/export_form.h"

namespace qf {

// `write` puts a file of the site in place as the walk goes (the texts its search reads).
std::unique_ptr<ExportForm> make_html_form(const ExportSite& site, const SiteFile& write);

}  // namespace qf
