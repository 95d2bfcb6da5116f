/*
 * Finds the blocks of the message file and reads their text. load_message_index keeps the file
 * open and stores the offsets of the marker lines in Screen::messages; read_message_block and
 * get_banner_line seek to one of these and read on. When the file or the block is not there, the
 * first returns false and the second falls back on the built-in banner.
 */
#include "ui/messages.h"

#include "ui/screen.h"

namespace qf {

namespace {

constexpr std::string_view BANNER_PUBLISHER = "The Quillfinder Project  ";  // 25 characters

}  // namespace

void load_message_index(Screen& s, char disc_drive_letter) {
  MessageState& m = s.messages;
  m.count = 0;
  m.index.fill(0);
  std::string path = std::string(1, disc_drive_letter) + ":\\msgtext.";
  m.file = platform::File::open(s.platform.dos, path, "rt");
  if (!m.file) return;
  std::string line;
  for (;;) {
    const long offset = m.file.tell();
    if (!m.file.gets(line, MESSAGE_LINE_MAX)) break;
    if (line.empty() || line[0] != '#') continue;
    if (is_end_marker(line)) break;
    int number = 0;
    // The number in the marker is checked but not kept: a block is known by its place in the file,
    // counted from 0. Blocks beyond MESSAGE_BLOCKS_MAX are passed over.
    if (scan_marker(line, 'M', 1, &number) == 1 && m.count < MESSAGE_BLOCKS_MAX)
      m.index[static_cast<std::size_t>(m.count++)] = offset;
  }
}

void close_messages(Screen& s) { s.messages.file.close(); }

bool read_message_block(Screen& s, int block, int max_lines, std::vector<std::string>& lines) {
  MessageState& m = s.messages;
  lines.clear();
  if (!m.file || block < 0 || block >= m.count) return false;
  if (m.file.seek(m.index[static_cast<std::size_t>(block)], platform::SeekOrigin::set) != 0) return false;
  std::string line;
  if (!m.file.gets(line, MESSAGE_LINE_MAX)) return false;  // the marker line
  // The count is tested before the read, so no line is taken beyond max_lines. The next marker or
  // the file's end stops the block earlier.
  while (static_cast<int>(lines.size()) < max_lines && m.file.gets(line, MESSAGE_LINE_MAX)) {
    if (line[0] == '#') break;
    lines.push_back(line);
  }
  return true;
}

std::string built_in_banner() {
  // 4 blanks, 25 characters of publisher, 9 blanks and 32 of title make the 70.
  return "    " + std::string(BANNER_PUBLISHER) + std::string(9, ' ') + "Quillfinder -- Search In Seconds";
}

std::string get_banner_line(Screen& s) {
  std::string banner = built_in_banner();
  MessageState& m = s.messages;
  if (!m.file || m.count <= MESSAGE_BANNER) return banner;
  if (m.file.seek(m.index[MESSAGE_BANNER], platform::SeekOrigin::set) != 0) return banner;
  std::string line;
  if (!m.file.gets(line, MESSAGE_LINE_MAX) || line[0] != '#') return banner;
  if (!m.file.gets(line, MESSAGE_LINE_MAX)) return banner;
  return line;
}

}  // namespace qf
