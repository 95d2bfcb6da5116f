#pragma once
// The one way the program writes a file of the user's (a copy, a printout, a PDF, PRINTER.CFG,
// a figure frame, an export): the bytes go to a working file made exclusively in the target's
// folder (a fresh name, never a link followed), every write is checked, and only when all of
// them, the file's fsync and its close have gone well is it renamed over the target and the
// folder synced. Otherwise the working file is removed and the target is left as it was.
//
// A target that is a device or a pipe (or a link to one, as /dev/stdout is) is written in
// place, as a printer port is: it cannot be replaced. Any other link is replaced, never
// written through.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qf::platform {

// Faults a test plants in the writer's own system calls, to see that each one is caught.
struct WriteFaults {
  std::int64_t disk_full_after = -1;  // bytes the disk takes before it is full; -1: no limit
  bool fsync_fails = false;
  bool close_fails = false;
  bool rename_fails = false;
  friend bool operator==(const WriteFaults&, const WriteFaults&) = default;
};

// When a committed file reaches the disk: at its commit, or when the caller syncs the file
// system once after many files (an export of thousands of pages).
enum class Durability { at_commit, by_caller };

class SafeFile {
 public:
  SafeFile() = default;
  // Starts a file that will replace `target`; is_open() is false (and error() says why) when
  // the working file cannot be made or the target is a folder.
  static SafeFile create(const std::filesystem::path& target, const WriteFaults& faults = {},
                         Durability durability = Durability::at_commit);
  // The same, starting with the bytes the target holds now (a plain file, not one a link
  // names), so that what is written is added to its end: a printout appended to a file.
  static SafeFile append(const std::filesystem::path& target, const WriteFaults& faults = {});
  ~SafeFile() { discard(); }
  SafeFile(SafeFile&& other) noexcept { *this = std::move(other); }
  SafeFile& operator=(SafeFile&& other) noexcept;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  explicit operator bool() const { return is_open(); }
  // False when not every byte was taken (a full disk); the file then can no longer be committed.
  // A file is not written once it has been committed or discarded.
  bool write(const void* data, std::size_t size) { return put(data, size, false); }
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // The same, except that a write that took none of its bytes leaves the file fit to commit, for
  // a caller that tries the same bytes again (a printer port's retry).
  bool try_write(const void* data, std::size_t size) { return put(data, size, true); }
  // Moving about in what was written, for an encoder that goes back to fill in its header;
  // a position past the end is refused. The next write goes where the position is.
  bool seek(std::int64_t position);
  std::int64_t tell() const;
  std::int64_t length() const;
  // Reads back from the position what was written; the count read.
  std::size_t read(void* into, std::size_t size);
  bool failed() const { return failed_; }
  std::int64_t bytes_written() const { return written_; }
  // Puts the file in the target's place; true only when the target now holds every byte
  // written, durably. On false the target is as it was before (unless only the folder's sync
  // failed, after the rename) and the working file is gone.
  bool commit();
  // Drops what was written; the target stays as it was.
  void discard();
  // Why the last step failed, for a message ("No space left on device", ...).
  const std::string& error() const { return error_; }
  int error_number() const { return errno_; }
  // The file being written: the working file, or the target itself when written in place.
  const std::filesystem::path& working_path() const { return working_; }
  bool in_place() const { return in_place_; }

 private:
  bool fail(std::string_view what, int err);
  bool put(const void* data, std::size_t size, bool may_retry);

  int fd_ = -1;
  bool in_place_ = false;
  Durability durability_ = Durability::at_commit;
  bool failed_ = false;
  bool closed_ = false;  // committed or discarded: written no more
  std::int64_t written_ = 0;
  int errno_ = 0;
  std::filesystem::path target_;
  std::filesystem::path working_;
  WriteFaults faults_;
  std::string error_;
};

// The whole of `bytes` as the file `target`, through a SafeFile; false with the reason in `error`.
bool write_file_whole(const std::filesystem::path& target, std::string_view bytes, std::string& error,
                      const WriteFaults& faults = {});

}  // namespace qf::platform
