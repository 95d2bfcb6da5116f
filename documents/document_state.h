#pragma once
// State of the document store and the viewer shared with other subsystems.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace qf {

inline constexpr int TABLE_TITLE_LINES = 4;

// One member of a package's directory.
struct PackageMember {
  std::string name;  // at most 5 characters
  std::uint32_t offset = 0;  // from the start of the package file
  std::uint32_t length = 0;
};

// The package open in the packed layout: at most one at a time, reopened by every open.
struct PackageState {
  platform::File file;
  long file_length = 0;
  std::vector<PackageMember> directory;  // in file order
};

struct DocumentState {
  PackageState package;
  // The title of the entry being viewed (printing and copying head their output with it).
  std::string current_document_title;
  // The audio clip that plays with the picture being shown.
  std::string current_audio_name;
  // The table viewer's title lines, kept for printing the table.
  std::array<std::string, TABLE_TITLE_LINES> table_title_lines;
  int table_title_count = 0;
};

}  // namespace qf
