/*
 * Serves reads of shipped files from a ShippedSource, keeping no file bytes itself. open turns a
 * path into a key and stores it with the size found then; the number it returns is an index into
 * handles_. Reads, seeks, length and close look that number up through handle_of, and read moves
 * the position that read_at leaves alone.
 */
#include "export/browser/shipped_files.h"

#include <algorithm>

namespace qf {

// "c:/kjv//words.mas" becomes "\KJV\WORDS.MAS", and an empty path becomes "\".
std::string shipped_key(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  std::string key;
  for (const char c : path) {
    const char part = c == '/' ? '\\' : c;
    if (part == '\\' && !key.empty() && key.back() == '\\') continue;
    key.push_back(part >= 'a' && part <= 'z' ? static_cast<char>(part - 'a' + 'A') : part);
  }
  if (key.empty() || key.front() != '\\') key.insert(key.begin(), '\\');
  return key;
}

ShippedFiles::Handle* ShippedFiles::handle_of(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  Handle& h = handles_[static_cast<std::size_t>(handle)];
  return h.open ? &h : nullptr;
}

int ShippedFiles::open(std::string_view path, platform::OpenMode mode) {
  if (mode != platform::OpenMode::read) return -1;
  Handle h{shipped_key(path), 0, 0, true};
  h.size = source_.size(h.key);
  if (h.size < 0) return -1;
  // A closed slot is used again before the list grows, so a number may name another file after
  // close.
  const auto free = std::find_if(handles_.begin(), handles_.end(), [](const Handle& x) { return !x.open; });
  if (free != handles_.end()) {
    *free = std::move(h);
    return static_cast<int>(free - handles_.begin());
  }
  handles_.push_back(std::move(h));
  return static_cast<int>(handles_.size() - 1);
}

long ShippedFiles::read(int handle, void* buffer, long count) {
  Handle* h = handle_of(handle);
  if (!h || count < 0) return -1;
  const long n = read_at(handle, static_cast<std::uint64_t>(h->position), buffer, count);
  if (n > 0) h->position += n;
  return n;
}

long ShippedFiles::read_at(int handle, std::uint64_t offset, void* buffer, long count) {
  Handle* h = handle_of(handle);
  if (!h || count < 0) return -1;
  // Checked first so that the unsigned subtraction below cannot wrap. With size 100, offset 90 and
  // count 20, 10 bytes are asked for.
  if (offset >= static_cast<std::uint64_t>(h->size) || count == 0) return 0;
  const long n = static_cast<long>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(h->size) - offset));
  return source_.read(h->key, offset, buffer, n);
}

long ShippedFiles::seek(int handle, long offset, platform::SeekOrigin origin) {
  Handle* h = handle_of(handle);
  if (!h) return -1;
  const long base = origin == platform::SeekOrigin::set ? 0 : origin == platform::SeekOrigin::current ? h->position : h->size;
  // A position before the start is refused; one past the end is kept, and reads there give 0.
  if (offset < -base) return -1;
  h->position = base + offset;
  return h->position;
}

long ShippedFiles::length(int handle) {
  const Handle* h = handle_of(handle);
  return h ? h->size : -1;
}

int ShippedFiles::close(int handle) {
  Handle* h = handle_of(handle);
  if (!h) return -1;
  h->open = false;
  return 0;
}

}  // namespace qf
