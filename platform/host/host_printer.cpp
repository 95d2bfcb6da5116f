#include "platform/host/host_printer.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

// How long a command may leave its input unread before a byte counts as refused.
constexpr int PIPE_TIME_OUT_MS = 10000;

bool writable_file(const fs::path& p) {
  std::error_code ec;
  if (fs::exists(p, ec)) return !fs::is_directory(p, ec) && ::access(p.c_str(), W_OK) == 0;
  fs::path dir = p.parent_path();
  if (dir.empty()) dir = ".";
  return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool parse_printer_targets(const std::vector<std::string>& options, PrinterTargets& out, std::string& error) {
  for (const std::string& o : options) {
    const auto eq = o.find('=');
    const std::string device = upper(o.substr(0, eq == std::string::npos ? o.size() : eq));
    if (eq == std::string::npos || !is_printer_device(device)) {
      error = "--printer wants DEVICE=TARGET with LPT1, LPT2, LPT3 or PRN, not \"" + o + "\"";
      return false;
    }
    const std::string target = o.substr(eq + 1);
    if (target.empty() || target == "|") {
      error = "--printer " + device + "= needs a file or a |command";
      return false;
    }
    out.targets[device] = target;
  }
  return true;
}

HostPrinter::HostPrinter(PrinterTargets targets) : targets_(std::move(targets)) {
  // A command that ends before it has read the job must show as a refused byte, not end the
  // program.
  std::signal(SIGPIPE, SIG_IGN);
}

HostPrinter::~HostPrinter() { close_job(); }

std::string HostPrinter::target(std::string_view device) const {
  const std::string d = upper(device);
  if (auto it = targets_.targets.find(d); it != targets_.targets.end()) return it->second;
  std::string name;
  for (char c : d) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return (targets_.default_folder / (name + ".txt")).string();
}

std::uint8_t HostPrinter::status(std::string_view device) {
  const std::string d = upper(device);
  if (!is_printer_device(d)) return PRINTER_IO_ERROR | PRINTER_TIME_OUT;
  if (auto it = failed_.find(d); it != failed_.end() && it->second) {
    // Told once: the next run goes ahead again.
    it->second = false;
    return PRINTER_IO_ERROR;
  }
  const std::string t = target(d);
  if (t.front() == '|') return PRINTER_READY;
  if (!targets_.targets.count(d)) {
    std::error_code ec;
    fs::create_directories(targets_.default_folder, ec);
  }
  return writable_file(t) ? PRINTER_READY : PRINTER_IO_ERROR;
}

bool HostPrinter::open_job(std::string_view device) {
  if (!is_printer_device(device)) return false;
  close_job();
  job_device_ = upper(device);
  return true;
}

// The sink is reached at the first byte, so that a target that cannot be written shows as a
// refused byte.
bool HostPrinter::start_sink() {
  const std::string t = target(job_device_);
  if (t.front() != '|') {
    if (!targets_.targets.count(job_device_)) {
      std::error_code ec;
      fs::create_directories(targets_.default_folder, ec);
    }
    fd_ = ::open(t.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The command's own output would land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string command = t.substr(1);
  std::string sh = "sh", dash_c = "-c";
  char* argv[] = {sh.data(), dash_c.data(), const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return false;
  }
  child_ = pid;
  fd_ = fds[1];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

int HostPrinter::write_once(std::uint8_t byte) {
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd_, POLLOUT, 0};
      if (::poll(&pfd, 1, PIPE_TIME_OUT_MS) > 0 && (pfd.revents & POLLOUT)) continue;
      return PRINTER_ERROR_NOT_READY;
    }
    return errno == ENOSPC ? PRINTER_ERROR_OUT_OF_PAPER : PRINTER_ERROR_WRITE_FAULT;
  }
}

int HostPrinter::put(std::uint8_t byte) {
  if (job_device_.empty()) return PRINTER_ERROR_NOT_READY;
  int code = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd_ < 0 && !start_sink()) {
      code = PRINTER_ERROR_NOT_READY;
      continue;
    }
    code = write_once(byte);
    if (code == 0) return 0;
  }
  return code;
}

int HostPrinter::close_job() {
  if (job_device_.empty()) return 0;
  int code = 0;
  if (fd_ >= 0 && ::close(fd_) != 0) code = PRINTER_ERROR_WRITE_FAULT;
  fd_ = -1;
  if (child_ > 0) {
    int wstatus = 0;
    pid_t r;
    do r = ::waitpid(child_, &wstatus, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0 || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) code = PRINTER_ERROR_WRITE_FAULT;
    child_ = -1;
  }
  if (code != 0) failed_[job_device_] = true;
  job_device_.clear();
  return code;
}

}  // namespace qf::platform
