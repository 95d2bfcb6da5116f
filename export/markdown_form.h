#pragma once
// The Markdown form of qf export: a .md file per document (its header fields as YAML front
// matter), per table and text, and the contents of each database and the list of databases.
#include <memory>

#include "export/export_form.h"

namespace qf {

std::unique_ptr<ExportForm> make_markdown_form();

}  // namespace qf
