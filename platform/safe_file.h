#pragma once
// The one way the programs write a file of the user's (a copy, a printout, a PDF, PRINTER.CFG,
// a figure frame, an export, a disc image): the bytes go to a working file made exclusively in
// the target's folder (".NAME.XXXXXX", a fresh name, never a link followed), every write is
// checked, and only when all of them, the file's fsync and its close have gone well is it
// renamed over the target, in one step, and the folder synced. Otherwise the working file is
// removed and the target is left as it was. The folder is opened once, so every step happens
// in the same folder whatever is renamed on the way to it meanwhile.
//
// While it exists the working file is marked in use and registered as a leftover (see
// leftovers.h): SIGTERM, SIGHUP or SIGINT take it along, and one left by kill -9 can be told.
//
// A target that is a character device or a FIFO (or a link to one, as /dev/stdout is) is
// written in place, as a printer port is: it cannot be replaced. It is opened without waiting
// (a FIFO that no program reads is refused at once, not waited on) and then written as usual.
// A socket or a block device is refused. Any other link is replaced, never written through.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/leftovers.h"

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

// What a target that is no plain file takes: written in place (a device or a FIFO), or refused
// with its kind (for a caller whose output must be a file, as an export's is).
enum class Devices { in_place, refused };

// How the bytes reached their place when they are added to a target's end.
enum class Added { yes, busy, failed };

class SafeFile {
 public:
  SafeFile() = default;
  // Starts a file that will replace `target`; is_open() is false (and error() says why) when
  // the working file cannot be made or the target is a folder.
  static SafeFile create(const std::filesystem::path& target, const WriteFaults& faults = {},
                         Durability durability = Durability::at_commit, Devices devices = Devices::in_place);
  // The same for the target `name` in the folder open as `dir_fd` (the file keeps a descriptor
  // of its own), `shown` as the target's path in messages.
  static SafeFile create_in(int dir_fd, const std::string& name, const std::filesystem::path& shown,
                            const WriteFaults& faults = {}, Durability durability = Durability::at_commit,
                            Devices devices = Devices::in_place);
  ~SafeFile();
  SafeFile(SafeFile&& other) noexcept { *this = std::move(other); }
  SafeFile& operator=(SafeFile&& other) noexcept;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  explicit operator bool() const { return is_open(); }
  // False when not every byte was taken (a full disk); the file then can no longer be committed.
  bool write(const void* data, std::size_t size);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // As much of the bytes as the disk takes: the count taken. What it did not take may be written
  // again (a printer port's retry): the file stays whole as far as it goes.
  std::size_t write_some(const void* data, std::size_t size);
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
  // Adds what was written to the end of the target instead (a printout to a file): in place,
  // with O_APPEND, under an advisory lock on the target held only while the bytes are added,
  // so that two programs adding at once each add theirs whole, one after the other. `busy`
  // while another holds the lock (the file stays open: ask again). A failure cuts the target
  // back to where it ended, so it never holds part of what was written. A target not there
  // yet, or that is a link, gets the file put in its place as commit() does.
  Added add_to_target();
  // Drops what was written; the target stays as it was.
  void discard();
  // Why the last step failed, for a message ("No space left on device", ...).
  const std::string& error() const { return error_; }
  int error_number() const { return errno_; }
  // The target itself is written (a device or a FIFO).
  bool in_place() const { return in_place_; }

 private:
  bool fail(std::string_view what, int err);
  bool fail_text(std::string text, int err);
  // The bytes the disk still takes of `size` (the planted full disk).
  std::size_t room(std::size_t size) const;
  bool rename_into_place();
  bool sync_folder();
  Added append_to(int target_fd);
  void close_fds();

  int dir_fd_ = -1;
  int fd_ = -1;
  bool in_place_ = false;
  Durability durability_ = Durability::at_commit;
  bool failed_ = false;
  bool closed_ = false;  // committed or discarded: written no more
  std::int64_t written_ = 0;
  std::int64_t disk_bytes_ = 0;  // every byte put on the disk, for the planted full disk
  int errno_ = 0;
  std::string name_;     // the target's name in its folder
  std::string working_;  // the working file's name there
  std::filesystem::path shown_;
  Leftover leftover_;
  WriteFaults faults_;
  std::string error_;
};

// The whole of `bytes` as the file `target`, through a SafeFile; false with the reason in `error`.
bool write_file_whole(const std::filesystem::path& target, std::string_view bytes, std::string& error,
                      const WriteFaults& faults = {});

// A file of scratch space in `folder` that has no name, so nothing of it is left however the
// program ends (O_TMPFILE, or a fresh name removed at once); -1 with the reason in `error`.
int open_scratch_file(const std::filesystem::path& folder, std::string& error);

}  // namespace qf::platform
