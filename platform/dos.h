#pragma once
// DOS services: drives, directories, files, the environment and console output.
// Paths are DOS paths: an optional drive letter and colon, components separated by "\",
// relative to the drive's current directory unless they begin with "\".
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::platform {

enum class OpenMode { read, write, read_write };
enum class SeekOrigin { set, current, end };

// Why a file of a disc could not be opened or read, in the user's terms: the reason, which
// names what failed, and what it comes from, which may strike other files as well ("disc
// (Track 1).bin holds 4700 of the 9640 sectors its volume needs"; the reason again when it is
// the file's own). Empty when nothing failed.
struct ReadFault {
  std::string reason;
  std::string cause;
  explicit operator bool() const { return !reason.empty(); }
};

class Dos {
 public:
  virtual ~Dos() = default;

  virtual char current_drive() = 0;
  virtual bool drive_exists(char letter) = 0;
  virtual bool select_drive(char letter) = 0;
  // Current directory of a drive without the drive letter, "\" for the root.
  virtual std::string current_directory(char drive) = 0;
  virtual bool change_directory(std::string_view path) = 0;
  // Why the disc in a drive, or the last of its directories or files that failed (since
  // forget_read_fault), cannot be read, in the user's terms ("disc (Track 2).bin, named by
  // disc.cue, was not found"); empty while everything could be read, and for a drive that is
  // no disc drive.
  virtual std::string disc_error(char letter) {
    (void)letter;
    return {};
  }
  // The fault of the last directory or file of the disc in a drive that failed since
  // forget_read_fault, or why the disc cannot be read at all; empty when none failed. A read
  // that returned -1 has left its own.
  virtual ReadFault read_fault(char letter) {
    std::string why = disc_error(letter);
    return {why, why};
  }
  // Forgets the drive's last fault, so that one met next is known to be the next call's own.
  virtual void forget_read_fault(char letter) { (void)letter; }
  // What was read otherwise than the disc's image says, in the user's terms ("disc.cue names
  // disc (track 1).bin: read Disc (Track 1).bin, its name in another case"); empty for a disc
  // read as it is.
  virtual std::vector<std::string> disc_notes(char letter) {
    (void)letter;
    return {};
  }

  // Files by handle; every call on a bad handle fails with -1.
  virtual int open(std::string_view path, OpenMode mode) = 0;
  virtual int create(std::string_view path) = 0;  // replaces an existing file
  // A file the user keeps, written whole or not at all: the writes go to a working file of its
  // own beside it, commit() puts that in the path's place once every byte is on the disk, and
  // close() without a commit drops it, leaving the old file as it was. The host form takes a
  // host path ("/dir/name", "~/name"); a device named so is written in place. -1 when the
  // file cannot be made (a read-only drive, a folder, a path that leaves its drive).
  virtual int create_whole(std::string_view path) = 0;
  virtual int create_whole_host_file(std::string_view host_path) {
    (void)host_path;
    return -1;
  }
  // Ends a file from create_whole: true when it now holds every byte written; on false the old
  // file is kept. On any other handle, a close that reports its success.
  virtual bool commit(int handle) { return close(handle) == 0; }
  // Renames a file over another (replacing it), and removes a file.
  virtual bool rename(std::string_view from, std::string_view to) = 0;
  virtual bool remove(std::string_view path) = 0;
  virtual long read(int handle, void* buffer, long count) = 0;
  virtual long write(int handle, const void* buffer, long count) = 0;
  virtual long seek(int handle, long offset, SeekOrigin origin) = 0;  // new position or -1
  // Reads count bytes at offset, whatever the handle's position: the bytes read (fewer at the
  // file's end, 0 past it), or -1. Afterwards the handle's position is not to be relied on.
  // A seek and a read unless the file can be read where it lies in one call.
  virtual long read_at(int handle, std::uint64_t offset, void* buffer, long count) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return 0;
    if (seek(handle, static_cast<long>(offset), SeekOrigin::set) < 0) return -1;
    return read(handle, buffer, count);
  }
  // Hints for a file read by positioned reads; neither changes what a read returns. The
  // file's reads come in no order, so that reading ahead of them would be wasted; and `count`
  // bytes at `offset` are wanted soon, so that they may be fetched while other work goes on.
  virtual void expect_scattered_reads(int handle) { (void)handle; }
  virtual void will_need(int handle, std::uint64_t offset, std::uint64_t count) {
    (void)handle;
    (void)offset;
    (void)count;
  }
  virtual long length(int handle) = 0;
  virtual int close(int handle) = 0;
  // The file's date as DOS keeps it: ((year - 1980) << 9) | (month << 5) | day.
  virtual std::optional<std::uint16_t> file_date(std::string_view path) = 0;
  virtual bool exists(std::string_view path) = 0;

  virtual std::optional<std::string> get_env(std::string_view name) = 0;
  virtual bool set_env(std::string_view name, std::string_view value) = 0;

  // Console output: teletype at the cursor once the program has taken the screen over,
  // plain standard output before.
  virtual void console_write(std::string_view text) = 0;
  virtual void take_over_screen() = 0;
  virtual bool screen_taken_over() const = 0;
};

}  // namespace qf::platform
