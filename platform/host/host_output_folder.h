#pragma once
// qf export's OUT on the host: a folder (or one file) that did not exist before, or, when the
// user forces it, one that did, whose files of the same names are replaced.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/output_folder.h"

namespace qf::platform {

enum class OutputShape { folder, one_file };

// Null with a message when OUT exists and `force` is not given, or cannot be made.
std::unique_ptr<OutputFolder> open_host_output(const std::filesystem::path& out, OutputShape shape, bool force,
                                               std::string& error);

}  // namespace qf::platform
