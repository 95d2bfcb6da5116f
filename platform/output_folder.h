#pragma once
// Where qf export writes: a folder of files of the program's own names (or one file, for the
// formats that are one file). A file is written under a working name and takes its own name
// only once it is whole, so an interrupted export never leaves half a file under a real name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qf::platform {

// A file being written. Positions are bytes from its start; a seek beyond the end is refused.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool write(const void* data, std::size_t size) = 0;
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  virtual bool seek(std::int64_t position) = 0;
  virtual std::int64_t tell() = 0;
  virtual std::int64_t length() = 0;
  // Reads back what was written (an encoder that revisits its header); the count read.
  virtual std::size_t read(void* into, std::size_t size) = 0;
  // Takes back what was written from `length` on, the position then at the new end (a record
  // that could not be finished); false where that cannot be done.
  virtual bool cut_back(std::int64_t length) {
    (void)length;
    return false;
  }
};

class OutputFolder {
 public:
  virtual ~OutputFolder() = default;
  // A new file. `name` is a path below the folder of parts separated by '/', each made of
  // letters, digits, '-', '_' and '.' and not beginning with '.', or "" for the output itself
  // when it is one file; anything else is refused. Folders on the way are made.
  virtual std::unique_ptr<OutputFile> create(std::string_view name, std::string& error) = 0;
  // Puts a whole file in place under its name (replacing one there); false with a message,
  // and then nothing is left of it.
  virtual bool commit(std::unique_ptr<OutputFile> file, std::string& error) = 0;
  // Makes every file put in place reach the disk (once, at the end: a sync per file would
  // make an export of thousands of pages crawl); false with a message.
  virtual bool finish(std::string& error) = 0;
};

// True for a name an OutputFolder takes (see create).
bool is_output_name(std::string_view name);

}  // namespace qf::platform
