// A command printer: each job is piped to a shell command, started at the job's first byte.
// The program never waits on the command for long: while it does not read, the device is busy
// (the keyboard is answered meanwhile), and after ten seconds it is not ready.
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/host/printer_sinks.h"

extern char** environ;

namespace qf::platform {

namespace {

// The longest start of a command's error output that is kept: its first line is the reason.
constexpr std::size_t KEPT_ERRORS = 512;
// A command's input holds this much (where the system lets a pipe be so large), so that a
// printout goes to it in few writes.
constexpr int PIPE_BYTES = 1 << 20;

int elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Takes what a command has written to its error output, keeping only its start, so that the
// command never waits on a full pipe.
void read_errors(int fd, std::string& into) {
  if (fd < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const std::size_t room = into.size() < KEPT_ERRORS ? KEPT_ERRORS - into.size() : 0;
    into.append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
}

// The first line of the command's error output (without the "sh: 1: " of the shell that ran
// it), or what its end says of it.
std::string command_reason(const std::string& errors, int wstatus) {
  std::string line = errors.substr(0, errors.find('\n'));
  if (line.starts_with("sh: ")) {
    std::size_t at = 4;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
    if (at > 4 && line.compare(at, 2, ": ") == 0) line.erase(0, at + 2);
  }
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (!line.empty()) return line;
  if (wstatus >= 0 && WIFEXITED(wstatus)) return "the command ended with status " + std::to_string(WEXITSTATUS(wstatus));
  if (wstatus >= 0 && WIFSIGNALED(wstatus)) return std::string("the command ended by signal ") + std::to_string(WTERMSIG(wstatus));
  return {};
}

std::string not_read_reason() {
  return "the command has not read the printout for " + std::to_string(PIPE_TIME_OUT_MS / 1000) + " seconds";
}

}  // namespace

CommandPrinter::~CommandPrinter() {
  abandon_job();
  reap_stragglers();
}

// Commands left to end on their own are collected when they have; a finished job's command
// that failed in the end is told at the device's next status.
void CommandPrinter::reap_stragglers() {
  for (auto it = stragglers_.begin(); it != stragglers_.end();) {
    int wstatus = 0;
    const pid_t r = ::waitpid(it->pid, &wstatus, WNOHANG);
    read_errors(it->errors_fd, it->errors);
    if (r == 0) {
      ++it;
      continue;
    }
    if (r > 0 && it->counts && (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)) {
      failed_ = true;
      failed_reason_ = command_reason(it->errors, wstatus);
    }
    if (it->errors_fd >= 0) ::close(it->errors_fd);
    it = stragglers_.erase(it);
  }
}

std::uint8_t CommandPrinter::status(std::string_view) {
  reap_stragglers();
  reason_.clear();
  if (failed_) {
    // Told once: the next run goes ahead again.
    failed_ = false;
    reason_ = failed_reason_;
    return PRINTER_IO_ERROR;
  }
  return PRINTER_READY;
}

bool CommandPrinter::open_job(std::string_view) {
  close_job();
  reap_stragglers();
  open_ = true;
  reason_.clear();
  waited_ms_ = 0;
  closing_ = Closing::not_yet;
  return true;
}

// The command is started at the first byte, so that one that cannot be shows as a refused byte.
bool CommandPrinter::start() {
  int fds[2], errs[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    reason_ = std::string("cannot start the command: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(errs, O_CLOEXEC) != 0) {
    reason_ = std::string("cannot start the command: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The command's own output would land on the program's screen; its error output is kept
  // for the reason of a failure.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errs[1], 2);
  std::string sh = "sh", dash_c = "-c";
  char* argv[] = {sh.data(), dash_c.data(), command_.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  ::close(errs[1]);
  if (rc != 0) {
    reason_ = std::string("cannot start the command: ") + std::strerror(rc);
    ::close(fds[1]);
    ::close(errs[0]);
    return false;
  }
  child_ = pid;
  ::fcntl(fds[1], F_SETPIPE_SZ, PIPE_BYTES);
  in_ = PacedOutput(fds[1]);
  errors_fd_ = errs[0];
  errors_.clear();
  ::fcntl(errors_fd_, F_SETFL, ::fcntl(errors_fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

// Why the command took no more: its own words, or that it has ended.
std::string CommandPrinter::gone_reason() {
  read_errors(errors_fd_, errors_);
  std::string why = command_reason(errors_, -1);
  return why.empty() ? "the command has ended before it read the printout" : why;
}

int CommandPrinter::try_put(std::uint8_t byte) {
  if (!open_ || closing_ != Closing::not_yet) return PRINTER_ERROR_NOT_READY;
  int code = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!in_.is_open() && child_ <= 0 && !start()) {
      code = PRINTER_ERROR_NOT_READY;
      continue;
    }
    const std::size_t kept = in_.kept();
    const PacedOutput::Sent sent = in_.put(byte, WAIT_SLICE_MS, waited_ms_);
    // Whenever the pipe has been written to, the error output is looked at, so that the
    // command never waits on it.
    if (sent != PacedOutput::Sent::taken || in_.kept() <= kept) read_errors(errors_fd_, errors_);
    if (sent == PacedOutput::Sent::taken) {
      code = 0;
      break;
    }
    if (sent == PacedOutput::Sent::waiting) {
      if (waited_ms_ < PIPE_TIME_OUT_MS) return PRINTER_BUSY;
      // The time-out is the device's answer: waiting as long again would not change it.
      reason_ = not_read_reason();
      code = PRINTER_ERROR_NOT_READY;
      break;
    }
    reason_ = gone_reason();
    code = in_.error() == ENOSPC ? PRINTER_ERROR_OUT_OF_PAPER : PRINTER_ERROR_WRITE_FAULT;
  }
  waited_ms_ = 0;
  return code;
}

int CommandPrinter::put(std::uint8_t byte) {
  int code;
  while ((code = try_put(byte)) == PRINTER_BUSY) {
  }
  return code;
}

// The job's command goes on without the program; its error output goes with it.
void CommandPrinter::leave_to_end(bool counts) {
  stragglers_.push_back({child_, counts, errors_fd_, errors_});
  errors_fd_ = -1;
}

void CommandPrinter::forget_job() {
  if (errors_fd_ >= 0) ::close(errors_fd_);
  errors_fd_ = -1;
  errors_.clear();
  in_.close();
  open_ = false;
  child_ = -1;
  waited_ms_ = 0;
  unread_ = -1;
  closing_ = Closing::not_yet;
}

// The end of a job comes in three steps: what is kept goes into the pipe, the command reads
// what is left there (a command that ends first has not taken the whole printout), then it
// ends on its own.
int CommandPrinter::try_close_job() {
  if (!open_) return 0;
  if (child_ <= 0) {
    forget_job();
    return 0;
  }
  read_errors(errors_fd_, errors_);
  const auto start = std::chrono::steady_clock::now();
  int wstatus = 0;
  pid_t ended = ::waitpid(child_, &wstatus, WNOHANG);
  if (closing_ == Closing::not_yet) {
    switch (in_.flush(WAIT_SLICE_MS, waited_ms_)) {
      case PacedOutput::Sent::waiting:
        if (ended == 0 && waited_ms_ < PIPE_TIME_OUT_MS) return PRINTER_BUSY;
        if (ended == 0) {
          reason_ = not_read_reason();
          in_.close();
          leave_to_end(false);
          forget_job();
          return PRINTER_ERROR_NOT_READY;
        }
        [[fallthrough]];
      case PacedOutput::Sent::gone: {
        reason_ = command_reason(errors_, ended > 0 ? wstatus : -1);
        if (reason_.empty() || reason_.starts_with("the command ended with status 0"))
          reason_ = "the command ended before it had read the whole printout";
        if (ended == 0) leave_to_end(false);
        forget_job();
        return PRINTER_ERROR_WRITE_FAULT;
      }
      case PacedOutput::Sent::taken: break;
    }
    closing_ = Closing::draining;
    waited_ms_ = 0;
  }
  if (closing_ == Closing::draining) {
    int unread = 0;
    if (!in_.is_open() || ::ioctl(in_.fd(), FIONREAD, &unread) != 0) unread = 0;
    if (unread > 0 && ended != 0) {
      // The command ended with part of the printout still unread.
      in_.close();
      read_errors(errors_fd_, errors_);
      reason_ = command_reason(errors_, ended > 0 ? wstatus : -1);
      if (reason_.empty() || reason_.starts_with("the command ended with status 0"))
        reason_ = "the command ended before it had read the whole printout";
      forget_job();
      return PRINTER_ERROR_WRITE_FAULT;
    }
    if (unread > 0) {
      if (unread != unread_) waited_ms_ = 0;  // it is reading: the time-out starts again
      unread_ = unread;
      std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_SLICE_MS / 5));
      waited_ms_ += std::max(1, elapsed_ms(start));
      if (waited_ms_ < PIPE_TIME_OUT_MS) return PRINTER_BUSY;
      // It stopped reading: what it has not taken is lost, and it is left to end on its own.
      in_.close();
      reason_ = not_read_reason();
      leave_to_end(false);
      forget_job();
      return PRINTER_ERROR_NOT_READY;
    }
    if (const int err = in_.close(); err != 0) {
      reason_ = std::string("the command's input: ") + std::strerror(err);
      leave_to_end(false);
      forget_job();
      return PRINTER_ERROR_WRITE_FAULT;
    }
    closing_ = Closing::ending;
    waited_ms_ = 0;
  }
  if (ended == 0) ended = ::waitpid(child_, &wstatus, WNOHANG);
  if (ended == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_SLICE_MS / 5));
    waited_ms_ += std::max(1, elapsed_ms(start));
    if (waited_ms_ < PIPE_TIME_OUT_MS) return PRINTER_BUSY;
    // It has read the whole printout but goes on: it is not waited for any longer, and a
    // failure of its own is told at the device's next status.
    leave_to_end(true);
    forget_job();
    return 0;
  }
  const bool ok = ended > 0 && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  if (!ok) {
    read_errors(errors_fd_, errors_);
    reason_ = command_reason(errors_, ended > 0 ? wstatus : -1);
  }
  forget_job();
  return ok ? 0 : PRINTER_ERROR_WRITE_FAULT;
}

int CommandPrinter::close_job() {
  int code;
  while ((code = try_close_job()) == PRINTER_BUSY) {
  }
  return code;
}

void CommandPrinter::abandon_job() {
  if (!open_) return;
  if (in_.is_open()) {
    // What the pipe takes at once goes; the rest is dropped with the job.
    int waited = 0;
    in_.flush(0, waited);
  }
  in_.close();
  if (child_ > 0) leave_to_end(false);
  forget_job();
}

}  // namespace qf::platform
