/*
 * Bytes are gathered in a run and written to a non-blocking descriptor, with at most one poll for
 * each attempt. put() and flush() both go through write_out(), which drops from the run what the
 * descriptor took and lengthens the next run once all has gone. A failed write leaves its errno
 * for the caller.
 */
#include "platform/host/paced_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace qf::platform {

namespace {

// Eight doublings lead from the first length to the longest.
constexpr std::size_t FIRST_RUN = 4096;
constexpr std::size_t LONGEST_RUN = 1 << 20;

int elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

PacedOutput::PacedOutput(int fd) : fd_(fd), next_run_(FIRST_RUN) {
  if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

// The descriptor held here is closed first, and the other object is left with -1, so that only one
// of them closes it.
PacedOutput& PacedOutput::operator=(PacedOutput&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    run_ = std::move(other.run_);
    next_run_ = other.next_run_;
    error_ = other.error_;
    other.fd_ = -1;
    other.run_.clear();
  }
  return *this;
}

PacedOutput::Sent PacedOutput::write_out(int slice_ms, int& waited_ms) {
  bool waited = false;
  for (;;) {
    const ssize_t n = ::write(fd_, run_.data(), run_.size());
    if (n > 0) {
      run_.erase(0, static_cast<std::size_t>(n));
      if (run_.empty()) {
        // The reader keeps up: the next run may be longer.
        next_run_ = std::min(next_run_ * 2, LONGEST_RUN);
        return Sent::taken;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A second refusal after the wait returns `waiting`, so a call polls once at most.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !waited) {
      const auto start = std::chrono::steady_clock::now();
      pollfd pfd{fd_, POLLOUT, 0};
      const int r = ::poll(&pfd, 1, slice_ms);
      // Even a poll that returns at once counts as 1 ms, so the caller's total grows with each
      // wait.
      waited_ms += std::max(1, elapsed_ms(start));
      waited = true;
      if (r > 0 && (pfd.revents & POLLERR) && !(pfd.revents & POLLOUT)) {
        error_ = EPIPE;
        return Sent::gone;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Sent::waiting;
    error_ = n < 0 ? errno : EIO;
    return Sent::gone;
  }
}

PacedOutput::Sent PacedOutput::put(std::uint8_t byte, int slice_ms, int& waited_ms) {
  if (fd_ < 0) return Sent::gone;
  if (run_.size() >= next_run_) {
    const std::size_t before = run_.size();
    const Sent s = write_out(slice_ms, waited_ms);
    if (s == Sent::gone) return s;
    // If the run shrank at all, there is room for this byte although the rest still waits.
    if (s == Sent::waiting && run_.size() == before) return s;
  }
  run_.push_back(static_cast<char>(byte));
  return Sent::taken;
}

PacedOutput::Sent PacedOutput::flush(int slice_ms, int& waited_ms) {
  if (fd_ < 0) return Sent::gone;
  return run_.empty() ? Sent::taken : write_out(slice_ms, waited_ms);
}

int PacedOutput::close() {
  run_.clear();
  if (fd_ < 0) return 0;
  const int fd = fd_;
  // Cleared before the close, so a later close() does nothing even if this one fails.
  fd_ = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace qf::platform
