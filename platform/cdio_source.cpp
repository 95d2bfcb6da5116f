/*
 * Opens a cue sheet or device with libcdio and keeps the handle for the object's lifetime. For a
 * cue sheet it first reads the FILE lines, and when the one BIN file is not where libcdio looks,
 * it opens a pair of links with matching names instead. Each failure leaves the handle null and a
 * message in error.
 */
#include "platform/cdio_source.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <cdio/cdio.h>

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

bool is_cue_sheet(const std::string& source) {
  const std::string ext = fs::path(source).extension().string();
  // The length of 4 counts the dot; upper and lower case are both accepted.
  return ext.size() == 4 && std::tolower(static_cast<unsigned char>(ext[1])) == 'c' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'u' && std::tolower(static_cast<unsigned char>(ext[3])) == 'e';
}

// A private folder (mode 0700) under the temporary folder.
fs::path make_private_folder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "qf-cue-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

std::vector<std::string> cue_sheet_files(const fs::path& cue) {
  std::vector<std::string> files;
  std::ifstream in(cue, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, 5, "FILE ") != 0) continue;
    i = line.find_first_not_of(" \t", i + 5);
    if (i == std::string::npos) continue;
    std::string name;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) continue;
      // The quotes let a name contain blanks: FILE "a b.bin" BINARY gives a b.bin.
      name = line.substr(i + 1, end - i - 1);
    } else {
      // The carriage return is among the ends because the file is read in binary mode, where a DOS
      // line keeps it.
      name = line.substr(i, line.find_first_of(" \t\r", i) - i);
    }
    if (!name.empty()) files.push_back(name);
  }
  return files;
}

CdioSource::CdioSource(const std::string& source, std::string& error) {
  std::string open_as = source;
  if (is_cue_sheet(source)) {
    const std::vector<std::string> files = cue_sheet_files(source);
    if (files.size() > 1) {
      error = source + " names " + std::to_string(files.size()) +
              " BIN files; only a cue sheet of one BIN file is read";
      return;
    }
    if (files.size() == 1) {
      fs::path bin = files[0];
      if (bin.is_relative()) bin = fs::path(source).parent_path() / bin;
      fs::path expected = source;
      expected.replace_extension(".bin");
      std::error_code ec;
      // Compares the files themselves, not their names. A missing file also counts as different
      // and leads to the links.
      if (!fs::equivalent(bin, expected, ec)) {
        link_folder_ = make_private_folder();
        if (link_folder_.empty()) {
          error = "cannot make a temporary folder to read " + source;
          return;
        }
        // The targets are made absolute because a relative one would be looked up from the link's
        // own folder.
        fs::create_symlink(fs::absolute(source), link_folder_ / "disc.cue", ec);
        if (!ec) fs::create_symlink(fs::absolute(bin), link_folder_ / "disc.bin", ec);
        open_as = (link_folder_ / "disc.cue").string();
      }
    }
  }
  cdio_ = cdio_open(open_as.c_str(), DRIVER_UNKNOWN);
  if (cdio_ == nullptr) error = "cannot read " + source;
}

CdioSource::~CdioSource() {
  // The handle is closed before the folder goes; removing the folder deletes the links, not the
  // files they point to.
  if (cdio_ != nullptr) cdio_destroy(cdio_);
  if (!link_folder_.empty()) {
    std::error_code ec;
    fs::remove_all(link_folder_, ec);
  }
}

}  // namespace qf::platform
