#pragma once
// DOS services over the files a website ships for its search: a database's index files and its
// excluded words, handed over by the page that holds them, read only. A file is known by the
// name the search engine opens it by, from the disc's root ("\KJV\WORDS.MAS").
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace qf {

// Where the bytes come from: the page's scripts in a browser, memory in a test.
class ShippedSource {
 public:
  virtual ~ShippedSource() = default;
  // The file's size, or -1 when the site has no such file.
  virtual long size(const std::string& key) = 0;
  // Copies count bytes from offset (fewer at the end); the count copied, or -1.
  virtual long read(const std::string& key, std::uint64_t offset, void* into, long count) = 0;
};

// The name a path is known by: upper case, parts between '\', from the root, no drive.
std::string shipped_key(std::string_view path);

class ShippedFiles final : public platform::Dos {
 public:
  explicit ShippedFiles(ShippedSource& source) : source_(source) {}

  char current_drive() override { return 'D'; }
  bool drive_exists(char letter) override { return letter == 'D' || letter == 'd'; }
  bool select_drive(char letter) override { return drive_exists(letter); }
  std::string current_directory(char) override { return "\\"; }
  bool change_directory(std::string_view path) override { return shipped_key(path) == "\\"; }
  int open(std::string_view path, platform::OpenMode mode) override;
  int create(std::string_view) override { return -1; }
  int create_whole(std::string_view) override { return -1; }
  bool rename(std::string_view, std::string_view) override { return false; }
  bool remove(std::string_view) override { return false; }
  long read(int handle, void* buffer, long count) override;
  long write(int, const void*, long) override { return -1; }
  long seek(int handle, long offset, platform::SeekOrigin origin) override;
  long read_at(int handle, std::uint64_t offset, void* buffer, long count) override;
  long length(int handle) override;
  int close(int handle) override;
  std::optional<std::uint16_t> file_date(std::string_view) override { return std::nullopt; }
  bool exists(std::string_view path) override { return source_.size(shipped_key(path)) >= 0; }
  std::optional<std::string> get_env(std::string_view) override { return std::nullopt; }
  bool set_env(std::string_view, std::string_view) override { return false; }
  void console_write(std::string_view) override {}
  void take_over_screen() override {}
  bool screen_taken_over() const override { return false; }

 private:
  struct Handle {
    std::string key;
    long size = 0;
    long position = 0;
    bool open = false;
  };
  Handle* handle_of(int handle);

  ShippedSource& source_;
  std::vector<Handle> handles_;
};

}  // namespace qf
