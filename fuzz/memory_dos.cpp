/*
 * Serves DOS file calls from a map of normalised names to shared byte strings, and cuts one fuzz
 * input into the named files that fill it. Opening or creating gives a numbered handle with its
 * own position, but the bytes are shared, so a write through one handle shows in others opened on
 * the same file. Renaming changes only the map, so open handles keep their bytes.
 */
#include "fuzz/memory_dos.h"

#include <algorithm>
#include <cstring>

namespace qf::fuzz {

// Dropping the drive and leading separators lets different spellings meet in one entry:
// "d:/qf/a.txt" and "\QF\A.TXT" both become "QF\A.TXT".
std::string MemoryDos::key(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  std::string k;
  for (char c : path) k.push_back(c == '/' ? '\\' : upper(c));
  while (!k.empty() && k.front() == '\\') k.erase(k.begin());
  if (!k.empty() && k.back() == '.') k.pop_back();  // "msgtext." names the file "msgtext"
  return k;
}

// Takes the slot index, so callers subtract 5 first. The pointer holds only until the next add,
// which may move the vector.
MemoryDos::Handle* MemoryDos::handle_of(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  Handle& h = handles_[static_cast<std::size_t>(handle)];
  return h.open ? &h : nullptr;
}

int MemoryDos::add(std::shared_ptr<std::string> file) {
  handles_.push_back({std::move(file), 0, true});
  return static_cast<int>(handles_.size() - 1) + 5;  // handles below 5 are the standard ones
}

int MemoryDos::open(std::string_view path, platform::OpenMode) {
  auto it = files_.find(key(path));
  if (it == files_.end()) return -1;
  return add(it->second);
}

int MemoryDos::create(std::string_view path) {
  // A new string, not the old one emptied: handles opened earlier keep the former contents.
  auto file = std::make_shared<std::string>();
  files_[key(path)] = file;
  return add(std::move(file));
}

bool MemoryDos::rename(std::string_view from, std::string_view to) {
  auto it = files_.find(key(from));
  if (it == files_.end()) return false;
  auto file = it->second;
  // Erasing before inserting keeps the file when both names give the same key.
  files_.erase(it);
  files_[key(to)] = std::move(file);
  return true;
}

long MemoryDos::read(int handle, void* buffer, long count) {
  Handle* h = handle_of(handle - 5);
  if (!h || count < 0) return -1;
  const long size = static_cast<long>(h->file->size());
  if (h->position >= size) return 0;
  const long n = std::min(count, size - h->position);
  std::memcpy(buffer, h->file->data() + h->position, static_cast<std::size_t>(n));
  h->position += n;
  return n;
}

long MemoryDos::write(int handle, const void* buffer, long count) {
  Handle* h = handle_of(handle - 5);
  if (!h || count < 0) return -1;
  const auto at = static_cast<std::size_t>(h->position);
  // A write past the end fills the gap with zero bytes: 2 bytes at position 5 of a 3-byte file
  // make it 7 long.
  if (h->file->size() < at + static_cast<std::size_t>(count)) h->file->resize(at + static_cast<std::size_t>(count));
  std::memcpy(h->file->data() + at, buffer, static_cast<std::size_t>(count));
  h->position += count;
  return count;
}

long MemoryDos::seek(int handle, long offset, platform::SeekOrigin origin) {
  Handle* h = handle_of(handle - 5);
  if (!h) return -1;
  long base = 0;
  if (origin == platform::SeekOrigin::current) base = h->position;
  if (origin == platform::SeekOrigin::end) base = static_cast<long>(h->file->size());
  // The offset is tested before the sum, so the addition cannot overflow. Positions past the end
  // are allowed.
  if ((offset < 0 && base + offset < 0) || offset > (1L << 40) || base + offset > (1L << 40)) return -1;
  h->position = base + offset;
  return h->position;
}

long MemoryDos::length(int handle) {
  Handle* h = handle_of(handle - 5);
  return h ? static_cast<long>(h->file->size()) : -1;
}

int MemoryDos::close(int handle) {
  Handle* h = handle_of(handle - 5);
  if (!h) return -1;
  // The slot stays in place, so later handles keep their numbers and this one is not reused.
  h->open = false;
  h->file.reset();
  return 0;
}

std::optional<std::uint16_t> MemoryDos::file_date(std::string_view path) {
  if (!exists(path)) return std::nullopt;
  return static_cast<std::uint16_t>((46 << 9) | (12 << 5) | 20);
}

// The returned bytes are views into the input, which must outlive them. With first "F",
// "ab\n@@N\ncd" gives F "ab" and N "cd".
std::vector<InputFile> split_files(std::string_view input, std::string_view first) {
  std::vector<InputFile> files;
  std::string name(first);
  std::size_t at = 0;
  if (input.substr(0, 2) == "@@") {
    name.clear();
  }
  while (true) {
    if (input.substr(at, 2) == "@@") {
      const std::size_t line_end = input.find('\n', at);
      if (line_end == std::string_view::npos) break;
      name = std::string(input.substr(at + 2, line_end - at - 2));
      at = line_end + 1;
    }
    const std::size_t next = input.find("\n@@", at);
    const std::size_t end = next == std::string_view::npos ? input.size() : next;
    if (!name.empty()) files.push_back({name, input.substr(at, end - at)});
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return files;
}

}  // namespace qf::fuzz
