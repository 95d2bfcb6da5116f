// A FILE printer: each job is gathered in a working file beside the file, then added to the
// file's end in place under an advisory lock (see SafeFile::add_to_target), so that a printout
// is added whole or not at all, and two programs printing to the file at once both add theirs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/host/printer_sinks.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t FIRST_RUN = 4096;
constexpr std::size_t LONGEST_RUN = 1 << 20;

// Why the file cannot be added to, or empty when it can.
std::string file_problem(const fs::path& p) {
  std::error_code ec;
  if (fs::exists(p, ec)) {
    if (fs::is_directory(p, ec)) return system_error(p, EISDIR);
    if (::access(p.c_str(), W_OK) != 0) return system_error(p, errno);
    return {};
  }
  return folder_problem(p.parent_path());
}

// A target that is read as it is written, not kept: a FIFO or a device (or a link to one).
bool is_stream(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace

FilePrinter::FilePrinter(fs::path file, bool own_file, WriteFaults faults)
    : file_(std::move(file)), own_file_(own_file), faults_(faults) {}

FilePrinter::~FilePrinter() {
  // A job the program did not end (it was ended itself) is not added.
  work_.discard();
}

std::uint8_t FilePrinter::status(std::string_view) {
  if (own_file_) {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
  }
  reason_ = file_problem(file_);
  return reason_.empty() ? PRINTER_READY : PRINTER_IO_ERROR;
}

bool FilePrinter::open_job(std::string_view) {
  end_job();
  open_ = true;
  reason_.clear();
  notice_.clear();
  return true;
}

// The file is reached at the first byte, so that one that cannot be written shows as a
// refused byte.
bool FilePrinter::start() {
  if (own_file_) {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
  }
  if (is_stream(file_)) {
    const int fd = ::open(file_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      reason_ = errno == ENXIO ? file_.string() + ": no program reads from this FIFO" : system_error(file_, errno);
      return false;
    }
    stream_ = PacedOutput(fd);
    return true;
  }
  work_ = SafeFile::create(file_, faults_);
  if (!work_) {
    reason_ = file_.string() + ": " + work_.error();
    return false;
  }
  next_run_ = FIRST_RUN;
  return true;
}

bool FilePrinter::spool() {
  const std::size_t taken = work_.write_some(run_.data(), run_.size());
  run_.erase(0, taken);
  if (!run_.empty()) return false;
  next_run_ = std::min(next_run_ * 2, LONGEST_RUN);
  return true;
}

int FilePrinter::refusal() {
  reason_ = file_.string() + ": " + work_.error();
  return work_.error_number() == ENOSPC ? PRINTER_ERROR_OUT_OF_PAPER : PRINTER_ERROR_WRITE_FAULT;
}

int FilePrinter::try_put(std::uint8_t byte) {
  if (!open_) return PRINTER_ERROR_NOT_READY;
  int code = 0;
  // One retry before the refusal is reported.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!work_ && !stream_.is_open() && !start()) {
      code = PRINTER_ERROR_NOT_READY;
      continue;
    }
    if (stream_.is_open()) {
      switch (stream_.put(byte, WAIT_SLICE_MS, waited_ms_)) {
        case PacedOutput::Sent::taken: waited_ms_ = 0; return 0;
        case PacedOutput::Sent::waiting:
          if (waited_ms_ < PIPE_TIME_OUT_MS) return PRINTER_BUSY;
          reason_ = file_.string() + ": not read for " + std::to_string(PIPE_TIME_OUT_MS / 1000) + " seconds";
          waited_ms_ = 0;
          return PRINTER_ERROR_NOT_READY;
        case PacedOutput::Sent::gone:
          reason_ = system_error(file_, stream_.error());
          code = stream_.error() == ENOSPC ? PRINTER_ERROR_OUT_OF_PAPER : PRINTER_ERROR_WRITE_FAULT;
          continue;
      }
    }
    // The byte is not taken while the disk has no room for what is kept before it; it may be
    // tried again once there is room.
    if (run_.size() >= next_run_ && !spool()) {
      code = refusal();
      continue;
    }
    run_.push_back(static_cast<char>(byte));
    return 0;
  }
  return code;
}

int FilePrinter::put(std::uint8_t byte) {
  int code;
  while ((code = try_put(byte)) == PRINTER_BUSY) {
  }
  return code;
}

void FilePrinter::end_job() {
  work_.discard();
  stream_.close();
  run_.clear();
  open_ = false;
  waited_ms_ = 0;
}

int FilePrinter::try_close_job() {
  if (!open_) return 0;
  if (stream_.is_open()) {
    switch (stream_.flush(WAIT_SLICE_MS, waited_ms_)) {
      case PacedOutput::Sent::waiting:
        if (waited_ms_ < PIPE_TIME_OUT_MS) return PRINTER_BUSY;
        reason_ = file_.string() + ": not read for " + std::to_string(PIPE_TIME_OUT_MS / 1000) + " seconds";
        end_job();
        return PRINTER_ERROR_NOT_READY;
      case PacedOutput::Sent::gone:
        reason_ = system_error(file_, stream_.error());
        end_job();
        return PRINTER_ERROR_WRITE_FAULT;
      case PacedOutput::Sent::taken: break;
    }
    const int closed = stream_.close();
    end_job();
    if (closed == 0) return 0;
    reason_ = system_error(file_, closed);
    return PRINTER_ERROR_WRITE_FAULT;
  }
  if (!work_) {
    end_job();
    return 0;
  }
  // A printout whose end the disk refused is not added: the file stays as it was.
  if (!run_.empty() && !spool()) {
    const int code = refusal();
    end_job();
    return code == PRINTER_ERROR_OUT_OF_PAPER ? PRINTER_ERROR_WRITE_FAULT : code;
  }
  switch (work_.add_to_target()) {
    case Added::busy: return PRINTER_BUSY;  // another program is adding its printout
    case Added::failed:
      reason_ = file_.string() + ": " + work_.error();
      end_job();
      return PRINTER_ERROR_WRITE_FAULT;
    case Added::yes: break;
  }
  end_job();
  if (own_file_) {
    std::string shown = file_.string();
    if (const char* h = std::getenv("HOME"); h && *h) {
      const std::string home = h;
      if (shown.size() > home.size() && shown.starts_with(home) && shown[home.size()] == '/') shown = "~" + shown.substr(home.size());
    }
    notice_ = "Printed to " + shown;
  }
  return 0;
}

int FilePrinter::close_job() {
  int code;
  while ((code = try_close_job()) == PRINTER_BUSY) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return code;
}

// What was printed before the user quit is kept, as on paper, unless the disk had just refused
// it: then the file stays as it was.
void FilePrinter::abandon_job() {
  if (!open_) return;
  if (stream_.is_open()) {
    int waited = 0;
    stream_.flush(0, waited);
  }
  if (work_ && (run_.empty() || spool())) {
    // Another program adding to the file holds it only while it adds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PIPE_TIME_OUT_MS);
    while (work_.add_to_target() == Added::busy && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  end_job();
}

}  // namespace qf::platform
