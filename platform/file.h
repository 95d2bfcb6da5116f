#pragma once
// A buffered stream over a DOS file handle, as the C run time gives it: binary ("b") or text
// mode (the default: CR LF reads as LF, LF writes as CR LF, Ctrl-Z ends the text).
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace qf::platform {

class File {
 public:
  File() = default;
  // Modes as fopen takes them: "r", "rb", "rt", "w", "wb", "wt", "a", "ab", "r+b", ...
  static File open(Dos& dos, std::string_view path, std::string_view mode);
  ~File() { close(); }
  File(File&& other) noexcept { *this = std::move(other); }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return dos_ != nullptr; }
  explicit operator bool() const { return is_open(); }
  int handle() const { return handle_; }

  int getc();  // next character, or -1 at the end
  // fgets: at most size - 1 characters, up to and including a line end; nullptr when nothing
  // could be read.
  char* gets(char* buffer, int size);
  // The same into a string (at most max_chars characters); false when nothing could be read.
  bool gets(std::string& line, int max_chars);
  std::size_t read(void* buffer, std::size_t count);
  // Reads count bytes from offset, as seek and read would, but from the buffer when it holds
  // them; otherwise the buffer is filled with the aligned block around offset. Records read
  // here and there in a file then cost a read of the file per block, not a seek and a read
  // each (binary mode; a text stream seeks and reads).
  std::size_t read_at(long offset, void* buffer, std::size_t count);
  // Makes the buffer (and so read_at's block) at least that large.
  void reserve_block(std::size_t bytes);
  // Makes it that large, larger or smaller: a reader of many records far apart takes a large
  // block for a while and gives its room back after.
  void set_block(std::size_t bytes);
  std::size_t write(const void* buffer, std::size_t count);
  std::size_t write(std::string_view text) { return write(text.data(), text.size()); }
  int seek(long offset, SeekOrigin origin);  // 0, or -1
  long tell();
  bool eof() const { return eof_; }
  bool error() const { return error_; }
  long length();
  int close();  // 0, or -1 when a write could not be completed

 private:
  bool fill();
  bool flush();

  Dos* dos_ = nullptr;
  int handle_ = -1;
  bool text_ = true;
  bool writing_ = false;
  bool append_ = false;
  bool eof_ = false;
  bool error_ = false;
  long buffer_pos_ = 0;  // file offset of buffer_[0]
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::string buffer_ = std::string(4096, '\0');
  std::string out_;
};

}  // namespace qf::platform
