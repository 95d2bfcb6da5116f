#pragma once
// Bytes for a reader that takes them at its own pace: a command's standard input, a FIFO, a
// device. They are gathered in runs that grow from 4 KB to 1 MB while the reader keeps up (the
// first bytes go soon, so that a reader that has gone is found at once; later ones in few large
// writes), written without ever blocking, and what the reader has not taken yet is kept.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qf::platform {

class PacedOutput {
 public:
  // What became of a byte, or of the bytes kept.
  enum class Sent { taken, waiting, gone };

  PacedOutput() = default;
  // Takes over `fd`, which is made non-blocking.
  explicit PacedOutput(int fd);
  ~PacedOutput() { close(); }
  PacedOutput(PacedOutput&& other) noexcept { *this = std::move(other); }
  PacedOutput& operator=(PacedOutput&& other) noexcept;
  PacedOutput(const PacedOutput&) = delete;
  PacedOutput& operator=(const PacedOutput&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Takes one byte: `waiting` when the reader has not taken enough of what is kept to make room
  // for it within `slice_ms` (the time waited is added to `waited_ms`), `gone` when it cannot
  // take anything more (error() says why).
  Sent put(std::uint8_t byte, int slice_ms, int& waited_ms);
  // Writes what is kept: `taken` once all of it has gone.
  Sent flush(int slice_ms, int& waited_ms);
  std::size_t kept() const { return run_.size(); }
  // The errno of the write that found the reader gone (EPIPE, ENOSPC, ...), or 0.
  int error() const { return error_; }
  // Closes the descriptor (what is kept is dropped): 0, or the errno of the close.
  int close();

 private:
  // One try at writing what is kept, with one wait of at most `slice_ms` for the reader.
  Sent write_out(int slice_ms, int& waited_ms);

  int fd_ = -1;
  std::string run_;
  std::size_t next_run_ = 0;
  int error_ = 0;
};

}  // namespace qf::platform
