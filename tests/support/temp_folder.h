#pragma once
// Temporary folders for drives and fixture discs, removed when the test ends.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// The whole of a file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// A text's lines, without their line feeds (a last line without one counts too).
std::vector<std::string> lines_of(const std::string& text);

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder (folders made as needed) and returns its path.
  std::filesystem::path write(const std::string& relative, std::string_view bytes) const;
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace qf::test
