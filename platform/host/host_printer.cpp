#include "platform/host/host_printer.h"

#include "format/cp437.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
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

// How long a command may leave its input unread, or go on after it has read all of it, before
// the device counts as not taking the printout.
constexpr int PIPE_TIME_OUT_MS = 10000;
// The longest a single call waits for the device, so that the keyboard is answered meanwhile.
constexpr int WAIT_SLICE_MS = 50;

constexpr std::string_view PDF_PREFIX = "pdf:";

bool is_pdf(std::string_view t) { return t.substr(0, PDF_PREFIX.size()) == PDF_PREFIX; }

std::string system_error(const fs::path& p, int error) { return p.string() + ": " + std::strerror(error); }

// Why new files cannot be made in the folder, or empty when they can.
std::string folder_problem(fs::path dir) {
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!fs::exists(dir, ec)) return system_error(dir, ENOENT);
  if (!fs::is_directory(dir, ec)) return system_error(dir, ENOTDIR);
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return system_error(dir, errno);
  return {};
}

// Why the file cannot be appended to, or empty when it can.
std::string file_problem(const fs::path& p) {
  std::error_code ec;
  if (fs::exists(p, ec)) {
    if (fs::is_directory(p, ec)) return system_error(p, EISDIR);
    if (::access(p.c_str(), W_OK) != 0) return system_error(p, errno);
    return {};
  }
  return folder_problem(p.parent_path());
}

// A PDF is written anew beside its name, so its folder must take new files.
std::string pdf_problem(const fs::path& p) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) return system_error(p, EISDIR);
  return folder_problem(p.parent_path());
}

// The longest start of a command's error output that is kept: its first line is the reason.
constexpr std::size_t KEPT_ERRORS = 512;

// A path under the home folder as ~/..., as the user would type it.
std::string home_shortened(const std::string& path) {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return path;
  const std::string home = h;
  if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') return "~" + path.substr(home.size());
  return path;
}

// "~/x" is the home folder's x: the shell leaves a ~ after "LPT1=pdf:" as it is.
std::string home_expanded(std::string path) {
  if (path == "~" || path.starts_with("~/"))
    if (const char* h = std::getenv("HOME"); h && *h) path = std::string(h) + path.substr(1);
  return path;
}

int elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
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
    if (target.empty() || target == "|" || target == PDF_PREFIX) {
      error = "--printer " + device + "= needs a file, a |command or pdf:FILE";
      return false;
    }
    out.targets[device] = target;
  }
  return true;
}

HostPrinter::HostPrinter(PrinterTargets targets, PaperSize paper) : targets_(std::move(targets)), paper_(paper) {
  // A command that ends before it has read the job must show as a refused byte, not end the
  // program.
  std::signal(SIGPIPE, SIG_IGN);
}

HostPrinter::~HostPrinter() {
  abandon_job();
  reap_stragglers();
  if (pdf_writer_) pdf_writer_->release_fonts();
}

std::string HostPrinter::target(std::string_view device) const {
  const std::string d = upper(device);
  if (auto it = targets_.targets.find(d); it != targets_.targets.end()) {
    const std::string& t = it->second;
    if (t.front() == '|') return t;
    if (is_pdf(t)) return std::string(PDF_PREFIX) + home_expanded(t.substr(PDF_PREFIX.size()));
    return home_expanded(t);
  }
  std::string name;
  for (char c : d) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return (targets_.default_folder / (name + ".txt")).string();
}

// Commands left to end on their own are collected when they have; a finished job's command
// that failed in the end is told at the device's next status.
void HostPrinter::reap_stragglers() {
  for (auto it = stragglers_.begin(); it != stragglers_.end();) {
    int wstatus = 0;
    const pid_t r = ::waitpid(it->pid, &wstatus, WNOHANG);
    if (r == 0) {
      read_errors(it->errors_fd, it->errors);
      ++it;
      continue;
    }
    read_errors(it->errors_fd, it->errors);
    if (r > 0 && it->counts && (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)) {
      failed_[it->device] = true;
      failed_reason_[it->device] = command_reason(it->errors, wstatus);
    }
    if (it->errors_fd >= 0) ::close(it->errors_fd);
    it = stragglers_.erase(it);
  }
}

std::string HostPrinter::failure_reason() { return utf8_to_cp437(reason_); }
std::string HostPrinter::printout_notice() { return utf8_to_cp437(notice_); }

std::uint8_t HostPrinter::status(std::string_view device) {
  const std::string d = upper(device);
  if (!is_printer_device(d)) return PRINTER_IO_ERROR | PRINTER_TIME_OUT;
  reap_stragglers();
  reason_.clear();
  if (auto it = failed_.find(d); it != failed_.end() && it->second) {
    // Told once: the next run goes ahead again.
    it->second = false;
    fail_with(failed_reason_[d]);
    return PRINTER_IO_ERROR;
  }
  const std::string t = target(d);
  if (t.front() == '|') return PRINTER_READY;
  // Without the PDF module a PDF device is a printer that is not there.
  if (is_pdf(t)) {
    std::string problem = pdf_problem(t.substr(PDF_PREFIX.size()));
    if (problem.empty() && !pdf_writer()) problem = std::string("PDF printouts need the module ") + PDF_MODULE;
    fail_with(problem);
    return reason_.empty() ? PRINTER_READY : PRINTER_IO_ERROR;
  }
  if (!targets_.targets.count(d)) {
    std::error_code ec;
    fs::create_directories(targets_.default_folder, ec);
  }
  fail_with(file_problem(t));
  return reason_.empty() ? PRINTER_READY : PRINTER_IO_ERROR;
}

bool HostPrinter::open_job(std::string_view device) {
  if (!is_printer_device(device)) return false;
  close_job();
  reap_stragglers();
  job_device_ = upper(device);
  reason_.clear();
  notice_.clear();
  pdf_ = is_pdf(target(job_device_));
  pdf_job_.clear();
  waited_ms_ = 0;
  closing_ = Closing::not_yet;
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
    // The file takes the printout whole or not at all: a failure keeps it as it was.
    file_ = SafeFile::append(t, targets_.faults);
    if (!file_.is_open()) fail_with(t + ": " + file_.error());
    return file_.is_open();
  }
  int fds[2], errs[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    fail_with(std::string("cannot start the command: ") + std::strerror(errno));
    return false;
  }
  if (::pipe2(errs, O_CLOEXEC) != 0) {
    fail_with(std::string("cannot start the command: ") + std::strerror(errno));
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
  const std::string command = t.substr(1);
  std::string sh = "sh", dash_c = "-c";
  char* argv[] = {sh.data(), dash_c.data(), const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  ::close(errs[1]);
  if (rc != 0) {
    fail_with(std::string("cannot start the command: ") + std::strerror(rc));
    ::close(fds[1]);
    ::close(errs[0]);
    return false;
  }
  child_ = pid;
  fd_ = fds[1];
  errors_fd_ = errs[0];
  errors_.clear();
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(errors_fd_, F_SETFL, ::fcntl(errors_fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

// Takes what a command has written to its error output, keeping only its start, so that the
// command never waits on a full pipe.
void HostPrinter::read_errors(int fd, std::string& into) {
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
std::string HostPrinter::command_reason(const std::string& errors, int wstatus) const {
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

// One try at one byte: 0, PRINTER_BUSY after a short wait for a command that has not read its
// input, or a refusal.
int HostPrinter::write_once(std::uint8_t byte) {
  if (file_.is_open()) {
    file_refused_ = !file_.try_write(&byte, 1);
    if (!file_refused_) return 0;
    // The byte is not in the file; it may be tried again once there is room.
    fail_with(target(job_device_) + ": " + file_.error());
    return file_.error_number() == ENOSPC ? PRINTER_ERROR_OUT_OF_PAPER : PRINTER_ERROR_WRITE_FAULT;
  }
  for (;;) {
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto start = std::chrono::steady_clock::now();
      pollfd pfd{fd_, POLLOUT, 0};
      const int r = ::poll(&pfd, 1, WAIT_SLICE_MS);
      waited_ms_ += std::max(1, elapsed_ms(start));
      read_errors(errors_fd_, errors_);
      if (r > 0 && (pfd.revents & POLLOUT)) continue;
      if (r > 0 && (pfd.revents & POLLERR)) {
        fail_with(command_reason(errors_, -1));
        if (reason_.empty()) fail_with("the command has ended before it read the printout");
        return PRINTER_ERROR_WRITE_FAULT;
      }
      if (waited_ms_ < PIPE_TIME_OUT_MS) return PRINTER_BUSY;
      fail_with("the command has not read the printout for " + std::to_string(PIPE_TIME_OUT_MS / 1000) + " seconds");
      return PRINTER_ERROR_NOT_READY;
    }
    const int error = errno;
    if (child_ > 0) {
      read_errors(errors_fd_, errors_);
      fail_with(command_reason(errors_, -1));
      if (reason_.empty()) fail_with("the command has ended before it read the printout");
    } else {
      fail_with(system_error(target(job_device_), error));
    }
    return error == ENOSPC ? PRINTER_ERROR_OUT_OF_PAPER : PRINTER_ERROR_WRITE_FAULT;
  }
}

int HostPrinter::try_put(std::uint8_t byte) {
  if (job_device_.empty() || closing_ != Closing::not_yet) return PRINTER_ERROR_NOT_READY;
  if (pdf_) {
    pdf_job_.push_back(static_cast<char>(byte));
    return 0;
  }
  int code = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd_ < 0 && !file_.is_open() && !start_sink()) {
      code = PRINTER_ERROR_NOT_READY;
      continue;
    }
    code = write_once(byte);
    if (code == PRINTER_BUSY) return code;
    // The time-out is the device's answer: waiting as long again would not change it.
    if (code == 0 || code == PRINTER_ERROR_NOT_READY) break;
  }
  waited_ms_ = 0;
  return code;
}

int HostPrinter::put(std::uint8_t byte) {
  int code;
  while ((code = try_put(byte)) == PRINTER_BUSY) {
  }
  return code;
}

int HostPrinter::finish_pdf() {
  if (pdf_job_.empty()) return 0;
  const std::string file = target(job_device_).substr(PDF_PREFIX.size());
  std::vector<PrintedPage>& pages = pdf_pages_[file];
  for (PrintedPage& page : lay_out_printout(pdf_job_)) pages.push_back(std::move(page));
  pdf_job_.clear();
  std::string error;
  PdfWriter* writer = pdf_writer();
  if (writer && write_printout_pdf(*writer, pages, file, paper_, error, targets_.faults)) return 0;
  fail_with(writer ? error : std::string("PDF printouts need the module ") + PDF_MODULE);
  return PRINTER_ERROR_WRITE_FAULT;
}

PdfWriter* HostPrinter::pdf_writer() {
  if (!pdf_writer_tried_) {
    pdf_writer_tried_ = true;
    pdf_writer_ = open_host_module<PdfWriter>(targets_.modules, PDF_MODULE, PDF_FACTORY);
  }
  return pdf_writer_.get();
}

// The job's command goes on without the program; its error output goes with it.
void HostPrinter::leave_to_end(bool counts) {
  stragglers_.push_back({child_, job_device_, counts, errors_fd_, errors_});
  errors_fd_ = -1;
}

void HostPrinter::forget_job() {
  if (errors_fd_ >= 0) ::close(errors_fd_);
  errors_fd_ = -1;
  errors_.clear();
  job_device_.clear();
  file_.discard();
  file_refused_ = false;
  pdf_job_.clear();
  child_ = -1;
  fd_ = -1;
  waited_ms_ = 0;
  unread_ = -1;
  closing_ = Closing::not_yet;
}

// The end of a job to a command comes in two steps: the command reads what is left in the pipe
// (a command that ends first has not taken the whole printout), then it ends on its own.
int HostPrinter::try_close_job() {
  if (job_device_.empty()) return 0;
  if (pdf_) {
    const int code = finish_pdf();
    forget_job();
    return code;
  }
  if (child_ <= 0) {
    int code = 0;
    // A printout that ends on a byte the disk refused is not added: the file stays as it was.
    const bool had_file = file_.is_open();
    if (had_file && (file_refused_ || !file_.commit())) {
      code = PRINTER_ERROR_WRITE_FAULT;
      fail_with(target(job_device_) + ": " + file_.error());
    } else if (had_file && !targets_.targets.count(job_device_)) {
      notice_ = "Printed to " + home_shortened(target(job_device_));
    }
    forget_job();
    return code;
  }
  read_errors(errors_fd_, errors_);
  const auto start = std::chrono::steady_clock::now();
  int wstatus = 0;
  pid_t ended = ::waitpid(child_, &wstatus, WNOHANG);
  if (closing_ == Closing::not_yet) {
    closing_ = Closing::draining;
    waited_ms_ = 0;
  }
  if (closing_ == Closing::draining) {
    int unread = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &unread) != 0) unread = 0;
    if (unread > 0 && ended != 0) {
      // The command ended with part of the printout still unread.
      if (fd_ >= 0) ::close(fd_);
      read_errors(errors_fd_, errors_);
      fail_with(command_reason(errors_, ended > 0 ? wstatus : -1));
      if (reason_.empty() || reason_.starts_with("the command ended with status 0"))
        fail_with("the command ended before it had read the whole printout");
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
      ::close(fd_);
      fail_with("the command has not read the printout for " + std::to_string(PIPE_TIME_OUT_MS / 1000) + " seconds");
      leave_to_end(false);
      forget_job();
      return PRINTER_ERROR_NOT_READY;
    }
    if (fd_ >= 0 && ::close(fd_) != 0) {
      fail_with(std::string("the command's input: ") + std::strerror(errno));
      leave_to_end(false);
      forget_job();
      return PRINTER_ERROR_WRITE_FAULT;
    }
    fd_ = -1;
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
    fail_with(command_reason(errors_, ended > 0 ? wstatus : -1));
  }
  forget_job();
  return ok ? 0 : PRINTER_ERROR_WRITE_FAULT;
}

int HostPrinter::close_job() {
  int code;
  while ((code = try_close_job()) == PRINTER_BUSY) {
  }
  return code;
}

void HostPrinter::abandon_job() {
  if (job_device_.empty()) return;
  if (pdf_) {
    // What was printed before the user quit is on the pages, as on paper.
    finish_pdf();
  } else {
    // What was printed before the user quit is kept, as on paper, unless the disk had just
    // refused it: then the file stays as it was.
    if (file_.is_open() && !file_refused_) file_.commit();
    if (fd_ >= 0) ::close(fd_);
    if (child_ > 0) leave_to_end(false);
  }
  forget_job();
}

}  // namespace qf::platform
