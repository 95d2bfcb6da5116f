/*
 * Makes a uniquely named folder, writes and reads files below it, and removes the whole tree on
 * destruction. The free functions read a file's bytes and split text into lines.
 */
#include "tests/support/temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>

namespace qf::test {

TempFolder::TempFolder() {
  std::random_device rd;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() / ("qf-test-" + std::to_string(rd()));
    // create_directory returns false when the folder is already there, so a name in use leads to
    // another try and two tests never share a folder.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::write(const std::string& relative, std::string_view bytes) const {
  std::filesystem::path p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempFolder::read(const std::string& relative) const { return read_file(path_ / relative); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // Empty lines are kept, but a final line feed adds none: "a\n\nb\n" gives "a", "" and "b".
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace qf::test
