/*
 * Buffers reads and writes over one DOS handle. While reading, the handle stands at buffer_pos_ +
 * end_, ahead of the caller's place at buffer_pos_ + next_. Input arrives through fill into
 * buffer_; output collects in out_ until flush. writing_ tells which direction is active, and getc
 * and write reposition the handle when they switch it. While writing, buffer_pos_ is the place
 * just after the queued bytes. A failure stays in error_ and makes later writes and close report
 * it; eof_ stops getc until the stream is repositioned.
 */
#include "platform/file.h"

#include <algorithm>
#include <cstring>

namespace qf::platform {

File File::open(Dos& dos, std::string_view path, std::string_view mode) {
  File f;
  if (mode.empty()) return f;
  const bool plus = mode.find('+') != std::string_view::npos;
  int h = -1;
  switch (mode[0]) {
    case 'r': h = dos.open(path, plus ? OpenMode::read_write : OpenMode::read); break;
    case 'w': h = dos.create(path); break;
    case 'a':
      h = dos.open(path, OpenMode::read_write);
      if (h < 0) h = dos.create(path);
      f.append_ = true;
      break;
    default: return f;
  }
  if (h < 0) return f;
  f.dos_ = &dos;
  f.handle_ = h;
  f.text_ = mode.find('b') == std::string_view::npos;
  if (f.append_) f.buffer_pos_ = dos.seek(h, 0, SeekOrigin::end);
  return f;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Output still queued here goes to the old handle before the members are overwritten.
    close();
    dos_ = other.dos_;
    handle_ = other.handle_;
    text_ = other.text_;
    writing_ = other.writing_;
    append_ = other.append_;
    eof_ = other.eof_;
    error_ = other.error_;
    buffer_pos_ = other.buffer_pos_;
    next_ = other.next_;
    end_ = other.end_;
    buffer_ = std::move(other.buffer_);
    out_ = std::move(other.out_);
    other.dos_ = nullptr;
    other.handle_ = -1;
    // A moved-from string has no guaranteed size, and fill asks for buffer_.size() bytes, so the
    // source gets a full block back.
    other.buffer_ = std::string(4096, '\0');
  }
  return *this;
}

bool File::fill() {
  // Must come before end_ is cleared: a block at 4096 holding 4096 bytes puts the next one at
  // 8192. At the end of the file end_ stays 0, so repeated calls do not move the position.
  buffer_pos_ += static_cast<long>(end_);
  next_ = end_ = 0;
  long n = dos_->read(handle_, buffer_.data(), static_cast<long>(buffer_.size()));
  if (n < 0) error_ = true;
  if (n <= 0) return false;
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool File::flush() {
  if (out_.empty()) return true;
  if (append_) dos_->seek(handle_, 0, SeekOrigin::end);
  long n = dos_->write(handle_, out_.data(), static_cast<long>(out_.size()));
  const bool ok = n == static_cast<long>(out_.size());
  if (!ok) error_ = true;
  // The bytes are dropped even after a failed write, so they are not tried again; error_ keeps the
  // failure.
  out_.clear();
  return ok;
}

int File::getc() {
  if (!dos_ || eof_) return -1;
  if (writing_) {
    flush();
    writing_ = false;
    dos_->seek(handle_, buffer_pos_, SeekOrigin::set);
    next_ = end_ = 0;
  }
  for (;;) {
    if (next_ >= end_ && !fill()) {
      eof_ = true;
      return -1;
    }
    unsigned char c = static_cast<unsigned char>(buffer_[next_++]);
    if (!text_) return c;
    if (c == 26) {  // Ctrl-Z ends a text file
      // The Ctrl-Z is not consumed: tell gives its offset.
      --next_;
      eof_ = true;
      return -1;
    }
    if (c != '\r') return c;
    // CR LF reads as LF; a lone CR stays.
    if (next_ >= end_ && !fill()) return '\r';
    // The CR may have been the last byte of a block, in which case the fill above has already
    // brought in the next one and next_ is 0.
    if (buffer_[next_] == '\n') {
      ++next_;
      return '\n';
    }
    return '\r';
  }
}

char* File::gets(char* buffer, int size) {
  if (!dos_ || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = getc();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // Terminated even when nullptr is returned; with a size of 1 nothing is read and the result is
  // nullptr.
  buffer[n] = '\0';
  return n == 0 ? nullptr : buffer;
}

bool File::gets(std::string& line, int max_chars) {
  line.clear();
  if (!dos_) return false;
  while (static_cast<int>(line.size()) < max_chars) {
    int c = getc();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

std::size_t File::read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t n = 0;
  // Bytes can be copied in blocks only in binary mode while reading; otherwise getc translates
  // line ends and makes the switch from writing.
  if (!text_ && dos_ && !writing_) {
    while (n < count) {
      if (next_ >= end_ && count - n >= buffer_.size()) {
        // A large read goes straight to the caller's memory.
        buffer_pos_ += static_cast<long>(end_);
        next_ = end_ = 0;
        const long got = dos_->read(handle_, out + n, static_cast<long>(count - n));
        if (got < 0) error_ = true;
        if (got <= 0) {
          eof_ = true;
          break;
        }
        buffer_pos_ += got;
        n += static_cast<std::size_t>(got);
        continue;
      }
      if (next_ >= end_ && !fill()) {
        eof_ = true;
        break;
      }
      std::size_t take = std::min(count - n, end_ - next_);
      std::memcpy(out + n, buffer_.data() + next_, take);
      next_ += take;
      n += take;
    }
    return n;
  }
  while (n < count) {
    int c = getc();
    if (c < 0) break;
    out[n++] = static_cast<unsigned char>(c);
  }
  return n;
}

std::size_t File::read_at(long offset, void* buffer, std::size_t count) {
  if (!dos_ || offset < 0) return 0;
  if (text_ || writing_) return seek(offset, SeekOrigin::set) == 0 ? read(buffer, count) : 0;
  eof_ = false;
  const long block = static_cast<long>(buffer_.size());
  // A short block is the file's last: an offset beyond its bytes is past the end.
  const long known = end_ > 0 && end_ < buffer_.size() ? block : static_cast<long>(end_);
  if (offset < buffer_pos_ || offset >= buffer_pos_ + known) {
    // With 4096-byte blocks, offset 10000 gives 10000 - 1808 = 8192.
    const long start = offset - offset % block;
    // The handle stands where the buffer's bytes end: the block after them needs no seek.
    const bool in_place = start == buffer_pos_ + static_cast<long>(end_);
    next_ = end_ = 0;
    buffer_pos_ = start;
    if (!in_place && dos_->seek(handle_, start, SeekOrigin::set) != start) {
      // The handle's position is unknown now: the next read must seek again.
      buffer_pos_ = -1;
      error_ = true;
      return 0;
    }
    const long n = dos_->read(handle_, buffer_.data(), block);
    if (n < 0) error_ = true;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // An offset past a short block's bytes is cut to end_, so nothing is copied and the end is
  // reported below.
  next_ = std::min(static_cast<std::size_t>(offset - buffer_pos_), end_);
  const std::size_t here = std::min(count, end_ - next_);
  std::memcpy(buffer, buffer_.data() + next_, here);
  next_ += here;
  if (here == count) return count;
  // A short block is the file's last: nothing lies beyond it.
  if (end_ < buffer_.size()) {
    eof_ = true;
    return here;
  }
  // The block was full and is used up, so read carries on from the byte after it, where the handle
  // already stands.
  return here + read(static_cast<char*>(buffer) + here, count - here);
}

void File::reserve_block(std::size_t bytes) {
  if (buffer_.size() >= bytes) return;
  // Bytes read into the smaller buffer would read as a short last block: they are let go, and
  // the stream goes on from where it stood.
  if (dos_ && !writing_ && end_ > 0) seek(tell(), SeekOrigin::set);
  buffer_.resize(bytes);
}

void File::set_block(std::size_t bytes) {
  // A size of 0 is refused because read_at divides by the block size.
  if (buffer_.size() == bytes || bytes == 0) return;
  // As for reserve_block: the bytes read are let go, and the stream goes on from where it stood.
  if (dos_ && !writing_ && end_ > 0) seek(tell(), SeekOrigin::set);
  buffer_.resize(bytes);
  buffer_.shrink_to_fit();
}

std::size_t File::write(const void* buffer, std::size_t count) {
  if (!dos_) return 0;
  if (!writing_) {
    // Leave reading: the file position is where the reader stopped.
    const long here = buffer_pos_ + static_cast<long>(next_);
    // Without this seek, a write after reading 10 bytes of a 4096-byte block would land at 4096
    // instead of 10.
    dos_->seek(handle_, here, SeekOrigin::set);
    buffer_pos_ = here;
    next_ = end_ = 0;
    writing_ = true;
  }
  const auto* in = static_cast<const char*>(buffer);
  for (std::size_t i = 0; i < count; ++i) {
    if (text_ && in[i] == '\n') {
      out_.push_back('\r');
      // The added CR counts in the position but not in the count returned to the caller.
      ++buffer_pos_;
    }
    out_.push_back(in[i]);
    ++buffer_pos_;
  }
  // Smaller amounts stay queued, so a failure to write them shows only at a later flush or at
  // close.
  if (out_.size() >= 4096 && !flush()) return 0;
  return error_ ? 0 : count;
}

int File::seek(long offset, SeekOrigin origin) {
  if (!dos_) return -1;
  if (writing_ && !flush()) return -1;
  // The handle is ahead of the caller while reading, so a relative move is made from tell: after
  // 10 bytes read, a move of 5 goes to 15.
  if (origin == SeekOrigin::current) {
    offset += tell();
    origin = SeekOrigin::set;
  }
  long pos = dos_->seek(handle_, offset, origin);
  if (pos < 0) return -1;
  buffer_pos_ = pos;
  next_ = end_ = 0;
  eof_ = false;
  return 0;
}

long File::tell() {
  if (!dos_) return -1;
  if (writing_) return buffer_pos_;
  return buffer_pos_ + static_cast<long>(next_);
}

long File::length() {
  if (!dos_) return -1;
  // Queued bytes must reach the file first, or its length would leave them out.
  if (writing_) flush();
  return dos_->length(handle_);
}

int File::close() {
  if (!dos_) return 0;
  bool ok = !writing_ || flush();
  // The handle is closed even when the flush failed, and an earlier read or write error also makes
  // the result -1.
  ok = dos_->close(handle_) == 0 && ok && !error_;
  dos_ = nullptr;
  handle_ = -1;
  return ok ? 0 : -1;
}

}  // namespace qf::platform
