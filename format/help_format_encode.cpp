// The marker and text lines of the help and message files as the disc builder writes them.
#include <string>

#include "format/help_format.h"

namespace qf {

std::string help_topic_marker(int topic, int pages) {
  return "#H" + std::to_string(topic) + " " + std::to_string(pages) + "\r\n";
}

std::string help_text_file_line(std::string_view text) {
  std::string line = " \"";
  line += text;
  line += "\"\r\n";
  return line;
}

std::string message_block_marker(int block) { return "#M" + std::to_string(block) + "\r\n"; }

}  // namespace qf
