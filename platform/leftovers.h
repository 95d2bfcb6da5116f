#pragma once
// What a program leaves behind while it writes (a working file, a working folder, a helper
// program writing one of them), so that SIGTERM, SIGHUP or SIGINT ending it takes them along:
// each is registered while it exists, and the signal's handler removes what is registered and
// then ends the program with the same signal.
//
// The handler does only what a signal handler may: kill, unlinkat, openat, getdents64,
// fstatat, close, sigaction and raise on names registered beforehand, with no allocation and
// no lock. It is installed for a signal only while that signal would end the program anyway
// (its action is the default one): a program that handles the signal itself (the terminal
// ends the run) ends through its own code, which removes them as it unwinds.
//
// kill -9 cannot be caught. A working file or folder is locked while it is in use (an advisory
// lock on it, held by its open descriptor), so a later run can tell one whose program has gone
// and remove it (remove_stale_files, remove_stale_folders).
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace qf::platform {

class Leftover {
 public:
  Leftover() = default;
  // A file `name` in the folder open as `dir_fd` (which stays open while it is registered).
  static Leftover file(int dir_fd, std::string_view name);
  // A folder `name` in `dir_fd`, removed with everything in it (at most 16 levels deep).
  static Leftover folder(int dir_fd, std::string_view name);
  // A helper program that writes one of them: it is sent SIGTERM first.
  static Leftover child(pid_t pid);
  ~Leftover() { release(); }
  Leftover(Leftover&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  Leftover& operator=(Leftover&& other) noexcept;
  Leftover(const Leftover&) = delete;
  Leftover& operator=(const Leftover&) = delete;

  // False when it could not be registered (a name too long, every place taken): it is then
  // left to the program's own clean-up.
  bool registered() const { return slot_ >= 0; }
  // Forgets it: it has been removed, or put in its place.
  void release();

 private:
  explicit Leftover(int slot) : slot_(slot) {}
  int slot_ = -1;
};

// Marks the open file or folder as in use for as long as `fd` stays open. False when another
// holds it.
bool mark_in_use(int fd);

// Removes, in `parent`, the working files of the target `name` (".NAME.XXXXXX", as SafeFile
// makes them) that no running program holds: those of a run that was killed.
void remove_stale_files(const std::filesystem::path& parent, std::string_view name);

// Removes the folders in `parent` named `prefix` and a number, or numbers with dots between
// (".OUT.building.1234", "qfmkdisc-runs.1234.0.5678"), that no running program holds, with
// everything in them; only this user's.
void remove_stale_folders(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace qf::platform
