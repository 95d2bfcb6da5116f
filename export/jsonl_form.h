#pragma once
// The JSON Lines form of qf export: one file, a JSON object a line per document, each after an
// action line for a search cluster's bulk loader when an index is named.
#include <memory>
#include <optional>
#include <string>

#include "export/export_form.h"

namespace qf {

// `bulk_index`: the index of the action lines (UTF-8), or none for no action lines.
std::unique_ptr<ExportForm> make_jsonl_form(std::optional<std::string> bulk_index);

}  // namespace qf
