#pragma once
// The host the shell's commands run on in a test: one disc (a folder, an image or a cue sheet),
// exports written to the host's folders, and figures encoded by the host module.
#include <filesystem>
#include <string>

#include "platform/host/host_modules.h"
#include "platform/host/host_output_folder.h"
#include "shell/shell_tools.h"
#include "tests/support/temp_folder.h"

namespace qf::test {

inline ToolHost tool_host_for(const std::filesystem::path& disc) {
  ToolHost host;
  host.disc = [disc](const std::string&, std::string& error) { return platform::disc_source(disc, error); };
  host.output = [](const std::string& out, bool one_file, bool force, std::string& error) {
    return platform::open_host_output(out, one_file ? platform::OutputShape::one_file : platform::OutputShape::folder,
                                      force, error);
  };
  host.png_encoder = [] {
    return platform::open_host_module<platform::PngEncoder>(platform::host_module_folders(), "qf-file-encoders.so",
                                                            "qf_make_png_encoder");
  };
  // The search module the build made beside qf, when it made one.
  host.search_module = [] { return read_file(std::filesystem::path(QF_BINARY_DIR) / "qf-search.js"); };
  return host;
}

}  // namespace qf::test
