#include "platform/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>

namespace qf::platform {

namespace {

enum class Kind { file, folder, child };

// A place in the table: free, being filled or emptied, or armed (the handler acts on it).
constexpr int FREE = 0;
constexpr int BUSY = 1;
constexpr int ARMED = 2;

struct Slot {
  std::atomic<int> state{FREE};
  Kind kind = Kind::file;
  int dir_fd = -1;
  pid_t pid = 0;
  char name[256] = {};
};

constexpr int SLOTS = 32;
constexpr int DEEPEST = 16;

// The one table of the process: a signal handler can reach nothing but what lies outside
// every object, and the leftovers of every writer must be found there.
Slot g_slots[SLOTS];

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// Removes a folder and what it holds, with system calls alone (it runs in a signal handler).
void remove_tree(int dir_fd, const char* name, int depth) {
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    // A listing read while its entries go may pass over some: it is read again until it
    // yields nothing more to remove.
    for (int pass = 0; pass < 8; ++pass) {
      bool removed = false;
      ::lseek(fd, 0, SEEK_SET);
      alignas(8) char buffer[2048];
      for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
          unsigned short length = 0;
          unsigned char type = DT_UNKNOWN;
          std::memcpy(&length, buffer + at + offsetof(struct dirent64, d_reclen), sizeof length);
          std::memcpy(&type, buffer + at + offsetof(struct dirent64, d_type), sizeof type);
          const char* entry = buffer + at + offsetof(struct dirent64, d_name);
          at += length;
          if (length == 0) break;
          if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
          if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
          }
          if (type == DT_DIR && depth < DEEPEST) remove_tree(fd, entry, depth + 1);
          else ::unlinkat(fd, entry, 0);
          removed = true;
        }
      }
      if (!removed) break;
    }
    ::close(fd);
  }
  ::unlinkat(dir_fd, name, AT_REMOVEDIR);
}

extern "C" void remove_leftovers_and_end(int sig) {
  const int saved_errno = errno;
  // The helpers first, so that they stop writing into what is removed next.
  for (Slot& s : g_slots)
    if (s.state.load() == ARMED && s.kind == Kind::child) ::kill(s.pid, SIGTERM);
  for (Slot& s : g_slots) {
    if (s.state.load() != ARMED) continue;
    if (s.kind == Kind::file) ::unlinkat(s.dir_fd, s.name, 0);
    else if (s.kind == Kind::folder) remove_tree(s.dir_fd, s.name, 0);
  }
  struct sigaction end {};
  end.sa_handler = SIG_DFL;
  sigemptyset(&end.sa_mask);
  ::sigaction(sig, &end, nullptr);
  // Delivered, with its default action, when the handler returns.
  ::raise(sig);
  errno = saved_errno;
}

// Takes over each fatal signal that would end the program without a word.
void arm_handlers() {
  for (int sig : FATAL_SIGNALS) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0) continue;
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
    struct sigaction take {};
    take.sa_handler = remove_leftovers_and_end;
    sigemptyset(&take.sa_mask);
    for (int other : FATAL_SIGNALS) sigaddset(&take.sa_mask, other);
    ::sigaction(sig, &take, nullptr);
  }
}

int claim(Kind kind, int dir_fd, pid_t pid, std::string_view name) {
  if (name.size() >= sizeof(Slot::name) || name.find('\0') != std::string_view::npos) return -1;
  for (int i = 0; i < SLOTS; ++i) {
    int expected = FREE;
    if (!g_slots[i].state.compare_exchange_strong(expected, BUSY)) continue;
    Slot& s = g_slots[i];
    s.kind = kind;
    s.dir_fd = dir_fd;
    s.pid = pid;
    std::memcpy(s.name, name.data(), name.size());
    s.name[name.size()] = '\0';
    arm_handlers();
    s.state.store(ARMED);
    return i;
  }
  return -1;
}

// A number, or numbers with dots between ("1234", "1234.0.5678").
bool numbers(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  return true;
}

// Whether the process whose number a working folder's name begins with still runs. Its folder
// is made before it is locked, so the lock alone would let another build take a folder that
// is being set up.
bool owner_runs(std::string_view rest) {
  long pid = 0;
  for (char c : rest) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    pid = pid * 10 + (c - '0');
    if (pid > 4194304) return false;  // past any process number
  }
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool all_alphanumeric(std::string_view s) {
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Calls `visit` with each name in `parent` that starts with `prefix` and the rest after it.
template <typename Visit>
void each_name(const std::filesystem::path& parent, std::string_view prefix, Visit visit) {
  const std::filesystem::path dir = parent.empty() ? std::filesystem::path(".") : parent;
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name.size() > prefix.size() && name.starts_with(prefix)) visit(::dirfd(listing), name, name.substr(prefix.size()));
  }
  ::closedir(listing);
}

}  // namespace

Leftover Leftover::file(int dir_fd, std::string_view name) { return Leftover(claim(Kind::file, dir_fd, 0, name)); }
Leftover Leftover::folder(int dir_fd, std::string_view name) { return Leftover(claim(Kind::folder, dir_fd, 0, name)); }
Leftover Leftover::child(pid_t pid) { return Leftover(claim(Kind::child, -1, pid, "")); }

Leftover& Leftover::operator=(Leftover&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void Leftover::release() {
  if (slot_ < 0) return;
  g_slots[slot_].state.store(FREE);
  slot_ = -1;
}

bool mark_in_use(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void remove_stale_files(const std::filesystem::path& parent, std::string_view name) {
  const std::string prefix = "." + std::string(name) + ".";
  each_name(parent, prefix, [](int dir_fd, std::string_view entry, std::string_view rest) {
    if (rest.size() != 6 || !all_alphanumeric(rest)) return;
    const std::string n(entry);
    const int fd = ::openat(dir_fd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && mark_in_use(fd))
      ::unlinkat(dir_fd, n.c_str(), 0);
    ::close(fd);
  });
}

void remove_stale_folders(const std::filesystem::path& parent, std::string_view prefix) {
  each_name(parent, prefix, [&parent](int dir_fd, std::string_view entry, std::string_view rest) {
    if (!numbers(rest) || owner_runs(rest)) return;
    const std::string n(entry);
    const int fd = ::openat(dir_fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && mark_in_use(fd)) {
      std::error_code ec;
      std::filesystem::remove_all((parent.empty() ? std::filesystem::path(".") : parent) / n, ec);
    }
    ::close(fd);
  });
}

}  // namespace qf::platform
