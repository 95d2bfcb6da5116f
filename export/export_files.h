#pragma once
// Every file qf export writes goes through write_export_file: one place that decides how a
// file reaches the output.
#include <functional>
#include <string>
#include <string_view>

#include "platform/output_folder.h"

namespace qf {

// Writes the file `name` of the output (see platform::OutputFolder::create), its bytes put in
// by `fill`; false, with a message naming the file, when it cannot be made whole.
bool write_export_file(platform::OutputFolder& out, std::string_view name,
                       const std::function<bool(platform::OutputFile&, std::string& error)>& fill, std::string& error);

// The same for a file held whole in memory.
bool write_export_text(platform::OutputFolder& out, std::string_view name, std::string_view bytes, std::string& error);

}  // namespace qf
