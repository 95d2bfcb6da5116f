#pragma once
// DOS services over files held in memory, for the fuzz targets: one drive, names matched
// without regard to case, nothing ever touches the host's files. Writes go to memory too.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace qf::fuzz {

class MemoryDos : public platform::Dos {
 public:
  explicit MemoryDos(char drive = 'D') : drive_(drive) {}
  // path: a DOS path from the root ("QF\GEN0\GEN00001.txt", "/" also separates).
  void put(std::string_view path, std::string_view bytes) {
    files_[key(path)] = std::make_shared<std::string>(bytes);
  }
  void clear() {
    files_.clear();
    handles_.clear();
  }

  char current_drive() override { return drive_; }
  bool drive_exists(char letter) override { return upper(letter) == drive_ || upper(letter) == 'C' || upper(letter) == 'D'; }
  bool select_drive(char letter) override { return drive_exists(letter); }
  std::string current_directory(char) override { return "\\"; }
  bool change_directory(std::string_view path) override { return key(path).empty(); }
  int open(std::string_view path, platform::OpenMode mode) override;
  int create(std::string_view path) override;
  // Memory takes every write, so a file written whole is one created in place.
  int create_whole(std::string_view path) override { return create(path); }
  bool rename(std::string_view from, std::string_view to) override;
  bool remove(std::string_view path) override { return files_.erase(key(path)) != 0; }
  long read(int handle, void* buffer, long count) override;
  long write(int handle, const void* buffer, long count) override;
  long seek(int handle, long offset, platform::SeekOrigin origin) override;
  long length(int handle) override;
  int close(int handle) override;
  std::optional<std::uint16_t> file_date(std::string_view path) override;
  bool exists(std::string_view path) override { return files_.count(key(path)) != 0; }
  std::optional<std::string> get_env(std::string_view name) override {
    auto it = environment_.find(std::string(name));
    if (it == environment_.end()) return std::nullopt;
    return it->second;
  }
  bool set_env(std::string_view name, std::string_view value) override {
    environment_[std::string(name)] = std::string(value);
    return true;
  }
  void console_write(std::string_view) override {}
  void take_over_screen() override { taken_over_ = true; }
  bool screen_taken_over() const override { return taken_over_; }

 private:
  // A handle keeps its file's bytes alive, as an open file outlives its name being removed.
  struct Handle {
    std::shared_ptr<std::string> file;
    long position = 0;
    bool open = false;
  };
  static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  static std::string key(std::string_view path);
  Handle* handle_of(int handle);
  int add(std::shared_ptr<std::string> file);

  char drive_;
  bool taken_over_ = false;
  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::vector<Handle> handles_;
  std::map<std::string, std::string> environment_;
};

// Splits a fuzz input into files: "@@NAME\n" begins a file and the bytes up to the next
// "\n@@" (or the end) are its contents. Bytes before the first marker go to `first`.
struct InputFile {
  std::string name;
  std::string_view bytes;
};
std::vector<InputFile> split_files(std::string_view input, std::string_view first);

}  // namespace qf::fuzz
