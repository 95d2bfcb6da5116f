#pragma once
// The website form of qf export: a page per document, table, text and figure, the contents of
// each database, the list of databases, its style sheet and its search.
#include <memory>

#include "export/export_form.h"

namespace qf {

std::unique_ptr<ExportForm> make_html_form();

}  // namespace qf
