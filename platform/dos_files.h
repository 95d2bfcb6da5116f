#pragma once
// The kinds of file a DOS handle of FolderDos stands for, behind one interface: a host file
// read and written in place, a file of a disc (an image or a drive) read by the spans asked
// for, and a file the user keeps, written whole or not at all (a SafeFile). Each answers
// every call; one that makes no sense for its kind (a write to a disc, a seek in a file written
// whole) fails with -1.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/disc_image.h"
#include "platform/dos.h"
#include "platform/safe_file.h"

namespace qf::platform {

class DosFile {
 public:
  virtual ~DosFile() = default;
  virtual long read(void* buffer, long count) = 0;
  // Reads where the bytes lie, without moving the position (see Dos::read_at).
  virtual long read_at(std::uint64_t offset, void* buffer, long count) = 0;
  virtual long write(const void* buffer, long count) = 0;
  virtual long seek(long offset, SeekOrigin origin) = 0;
  virtual long length() = 0;
  // The hints of Dos::expect_scattered_reads and Dos::will_need.
  virtual void expect_scattered_reads() {}
  virtual void will_need(std::uint64_t offset, std::uint64_t count) {
    (void)offset;
    (void)count;
  }
  // Ends the file keeping what was written: true when all of it is there.
  virtual bool commit() { return close() == 0; }
  // Ends the file; a file written whole and not committed is dropped. 0, or -1 when a write
  // could not be completed.
  virtual int close() = 0;
};

// A host file, opened with fopen's mode, or a descriptor open for reading: its stream is made
// only when it is read in order, since a positioned read and the hints need none.
class HostFile : public DosFile {
 public:
  explicit HostFile(std::FILE* file) : file_(file), fd_(file ? fileno(file) : -1) {}
  explicit HostFile(int read_only_fd) : fd_(read_only_fd) {}
  ~HostFile() override { close(); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  long read(void* buffer, long count) override;
  long read_at(std::uint64_t offset, void* buffer, long count) override;
  long write(const void* buffer, long count) override;
  long seek(long offset, SeekOrigin origin) override;
  long length() override;
  void expect_scattered_reads() override;
  void will_need(std::uint64_t offset, std::uint64_t count) override;
  int close() override;

 private:
  std::FILE* stream();
  std::FILE* file_ = nullptr;
  int fd_ = -1;
};

// A file of a disc. It keeps the disc it was opened on, as a file open across a disc change
// keeps its own.
class DiscImageFile : public DosFile {
 public:
  DiscImageFile(std::shared_ptr<DiscImage> disc, DiscEntry entry) : disc_(std::move(disc)), entry_(std::move(entry)) {}
  long read(void* buffer, long count) override;
  long read_at(std::uint64_t offset, void* buffer, long count) override;
  long write(const void*, long) override { return -1; }
  long seek(long offset, SeekOrigin origin) override;
  long length() override { return static_cast<long>(entry_.size); }
  int close() override { return 0; }

 private:
  std::shared_ptr<DiscImage> disc_;
  DiscEntry entry_;
  std::uint64_t position_ = 0;
};

// A file the user keeps (a copy, PRINTER.CFG): only written, then committed or dropped.
class WholeFile : public DosFile {
 public:
  explicit WholeFile(SafeFile file) : file_(std::move(file)) {}
  long read(void*, long) override { return -1; }
  long read_at(std::uint64_t, void*, long) override { return -1; }
  long write(const void* buffer, long count) override;
  long seek(long, SeekOrigin) override { return -1; }
  long length() override { return -1; }
  bool commit() override { return file_.commit(); }
  int close() override {
    file_.discard();
    return 0;
  }

 private:
  SafeFile file_;
};

}  // namespace qf::platform
