#pragma once
// Indexes of the help file and the message file. Both files stay open for the run and are read
// by seeking to the offsets found when they were scanned at start-up.
#include <array>

#include "format/help_format.h"
#include "platform/file.h"

namespace qf {

struct HelpState {
  platform::File file;
  std::array<long, HELP_TOPICS> index{};  // offset of each topic's marker line; 0 when absent
  // The open topic: where each page shown began, and where the user is.
  std::array<long, HELP_MAX_PAGES> page_starts{};
  int history_count = 0;
  int current_page = 0;
  int page_count = 0;
  // 0 when the index was built, -1 when there is no help file or a marker line is malformed.
  int load_result = -1;
};

struct MessageState {
  platform::File file;
  std::array<long, MESSAGE_BLOCKS_MAX> index{};  // offsets of the block markers, in file order
  int count = 0;                                 // blocks found
};

}  // namespace qf
