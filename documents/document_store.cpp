// The document store. Where a document's name puts it, and the byte grammar of a package, are in
// format/package_format.h. Every read of a member stays inside that member, and reads the member
// as the plain layout reads the same document's own file.
#include "documents/document_store.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "format/user_text.h"

namespace qf {

namespace {

// The order is tied to DocumentKind: document_kind casts the index found here straight to the
// enum, so an extension must hold the same place in both.
constexpr std::array<std::string_view, 9> KIND_EXTENSIONS = {"txt", "tid", "tfg", "tab", "scf",
                                                             "tif", "aud", "aur", "fli"};
constexpr int CTRL_Z = 26;

std::string_view fopen_mode(ReadMode mode) { return mode == ReadMode::text ? "rt" : "rb"; }

}  // namespace

DocumentKind document_kind(std::string_view name) {
  // Only the first point counts, and at most three characters after it: "A.TABLE" gives "tab" and
  // so table, while "A.B.txt" gives "b.t" and so none.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return DocumentKind::none;
  std::string ext(name.substr(dot + 1, 3));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < KIND_EXTENSIONS.size(); ++i)
    if (ext == KIND_EXTENSIONS[i]) return static_cast<DocumentKind>(i);
  return DocumentKind::none;
}

std::string document_path(std::string_view name) {
  return "\\QF\\" + std::string(document_folder(name)) + "\\" + std::string(name);
}

std::string document_directory(std::string_view name) { return "\\QF\\" + std::string(document_folder(name)) + "\\"; }

std::string_view name_of_path(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string package_name_of(std::string_view path) { return package_of(name_of_path(path)); }

std::string member_name_of(std::string_view path) { return member_of(name_of_path(path)); }

// --- an open document ---

void DocumentFile::note_failed_read() {
  if (fault_ || dos_ == nullptr) return;
  fault_ = dos_->read_fault(at_.drive);
  if (!fault_) fault_ = {disc_text(at_.shown) + " cannot be read", disc_text(at_.shown) + " cannot be read"};
}

void DocumentFile::note_nothing_at(long at) {
  // Nothing read at or past end() is the ordinary end of the span. For a member at 1000 of length
  // 500, an empty read at 1200 is looked into, one at 1500 is not.
  if (fault_ || dos_ == nullptr || at < start_ || at >= end()) return;
  const long now = dos_->length(file_.handle());
  if (now >= end()) return;
  std::string why = disc_text(at_.shown) + " was cut short while it was read: it now holds " + std::to_string(std::max(now, 0L)) +
                    " of the " + std::to_string(at_.file_length) + " bytes it held when it was opened";
  fault_ = {why, why};
}

// For a member, positions are shifted by start_ on the way to the package stream. With start_ 1000
// and length_ 500, seek(-100, end) goes to 1400 and tell() then gives 400. A target past the
// member's end is let through, but read_line gives nothing there.
int DocumentFile::seek(std::int32_t offset, platform::SeekOrigin origin) {
  if (!file_) return -1;
  if (!member_) return file_.seek(offset, origin);
  long target = -1;
  switch (origin) {
    case platform::SeekOrigin::set: target = start_ + offset; break;
    case platform::SeekOrigin::current: target = file_.tell() + offset; break;
    case platform::SeekOrigin::end: target = end() + offset; break;
  }
  // Bytes before the member belong to other documents.
  if (target < start_) return -1;
  // As with a C stream, a seek takes back the end met before; otherwise at_end() would stay true
  // after going back to the start.
  member_ended_ = false;
  return file_.seek(target, platform::SeekOrigin::set);
}

long DocumentFile::tell() {
  if (!file_) return -1;
  const long pos = file_.tell();
  return pos < 0 ? pos : pos - start_;
}

char* DocumentFile::read_line(char* buffer, int size) {
  if (!file_ || size <= 0) return nullptr;
  if (!member_) {
    char* line = file_.gets(buffer, size);
    if (file_.error()) note_failed_read();
    else if (line == nullptr) note_nothing_at(file_.tell());
    return line;
  }
  long pos = file_.tell();
  if (pos < start_ || pos > end()) return nullptr;
  // One line of at most size - 1 characters, up to the member's end; in text mode CR LF reads as
  // LF and Ctrl-Z ends the text, as they do in a document's own file.
  int n = 0;
  while (n < size - 1) {
    int c = pos < end() ? file_.getc() : -1;
    if (c < 0 || (text_ && c == CTRL_Z)) {
      // Steps back onto the Ctrl-Z, so that the next read meets it again and does not run on into
      // the bytes after it.
      if (c == CTRL_Z) file_.seek(pos, platform::SeekOrigin::set);
      if (c < 0 && file_.error()) note_failed_read();
      else if (c < 0) note_nothing_at(pos);
      member_ended_ = true;
      break;
    }
    ++pos;
    // A CR that is the member's last byte is not looked past, since what follows is outside the
    // span. For "ab\r\n" pos moves on by four while the buffer gets "ab\n".
    if (text_ && c == '\r' && pos < end()) {
      const int next = file_.getc();
      if (next == '\n') {
        ++pos;
        c = '\n';
      } else {
        file_.seek(pos, platform::SeekOrigin::set);  // a lone CR stays
      }
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n > 0 ? buffer : nullptr;
}

bool DocumentFile::at_end() {
  if (!file_) return true;
  if (!member_) return file_.eof();
  const long pos = file_.tell();
  return pos < start_ || pos > end() || member_ended_;
}

long DocumentFile::seek_raw(std::int64_t offset, platform::SeekOrigin origin) {
  if (!file_) return -1;
  const int fd = file_.handle();
  if (!member_) return dos_->seek(fd, offset, origin);
  long target = -1;
  switch (origin) {
    case platform::SeekOrigin::set: target = start_ + offset; break;
    // The handle's own place is asked for, not the stream's: buffered reading can move the handle
    // ahead of what tell() reports.
    case platform::SeekOrigin::current: target = dos_->seek(fd, 0, platform::SeekOrigin::current) + offset; break;
    case platform::SeekOrigin::end: target = end() + offset; break;
  }
  if (target < start_) return -1;
  const long at = dos_->seek(fd, target, platform::SeekOrigin::set);
  return at < 0 ? at : at - start_;
}

long DocumentFile::read_raw(void* buffer, long count) {
  if (!file_ || count < 0) return -1;
  const int fd = file_.handle();
  long pos = -1;
  if (member_) {
    pos = dos_->seek(fd, 0, platform::SeekOrigin::current);
    if (pos < start_ || pos > end()) return -2;
    // At the member's end the count becomes 0, and the count > 0 test below then keeps the empty
    // read from being looked into as an early end.
    count = std::min(count, end() - pos);
  }
  const long n = dos_->read(fd, buffer, count);
  if (n < 0) note_failed_read();
  if (n == 0 && count > 0) note_nothing_at(pos >= 0 ? pos : dos_->seek(fd, 0, platform::SeekOrigin::current));
  return n;
}

// Positioned reads: no seek before each.
long DocumentFile::read_span(std::int64_t offset, void* buffer, long count) {
  if (!file_ || offset < 0 || count <= 0) return 0;
  std::int64_t at = offset;
  if (member_) {
    // In a member at 1000 of length 500, offset 450 and count 100 become file offset 1450 and
    // count 50.
    at += start_;
    if (at > end()) return 0;
    count = static_cast<long>(std::min<std::int64_t>(count, end() - at));
  }
  const int fd = file_.handle();
  long got = 0;
  // One read may give fewer bytes than asked, so the loop goes on from at + got. After a failure
  // the bytes already in are still counted, and fault() tells why the result is short.
  while (got < count) {
    const long n = dos_->read_at(fd, static_cast<std::uint64_t>(at + got), static_cast<char*>(buffer) + got, count - got);
    if (n < 0) note_failed_read();
    if (n == 0) note_nothing_at(static_cast<long>(at + got));
    if (n <= 0) break;
    got += n;
  }
  return got;
}

// Assigning an empty file clears the fault as well, so a caller who wants the reason must take it
// before closing.
void DocumentFile::close() { *this = DocumentFile{}; }

// --- the store ---

std::string DocumentStore::selection_path(std::string_view name) const {
  const std::string dir = name.size() < 8 ? std::string("0000") : std::string(name.substr(0, 4));
  return std::string(1, disc_drive_) + ":\\QF\\" + dir + "\\" + std::string(name);
}

std::string DocumentStore::package_path(std::string_view package_name) const {
  return std::string(1, disc_drive_) + ":\\QF\\" + std::string(package_folder(package_name)) + "\\" +
         std::string(package_name);
}

DocumentFile DocumentStore::open(std::string_view name, ReadMode mode) { return open_path(document_path(name), mode); }

// In the packed layout only the last part of the path matters: package and member are both worked
// out from the name, and the path's drive and folder are set aside.
DocumentFile DocumentStore::open_path(std::string_view path, ReadMode mode) {
  return packed_ ? open_member(path, mode) : open_file(path, mode);
}

// A disc fault outranks the caller's reason and its missing flag: when the drive could not be
// read, not finding the document does not prove that it is absent.
DocumentFile DocumentStore::refused(std::string why, bool missing) {
  platform::ReadFault fault = dos_->read_fault(disc_drive_);
  if (fault) return DocumentFile::refused(std::move(fault), false);
  return DocumentFile::refused({why, why}, missing);
}

DocumentFile DocumentStore::open_file(std::string_view path, ReadMode mode) {
  if (dos_ == nullptr) return {};
  // Clears a fault left by an earlier read, which refused() would otherwise report as the cause of
  // this open's failure.
  dos_->forget_read_fault(disc_drive_);
  platform::File f = platform::File::open(*dos_, path, fopen_mode(mode));
  if (!f) {
    const std::string shown = disc_text(path);
    if (dos_->exists(path)) return refused(shown + " cannot be opened", false);
    return refused(shown + " is not on the disc", true);
  }
  const long length = dos_->length(f.handle());
  return DocumentFile(*dos_, std::move(f), mode, false, 0, length, {disc_drive_, std::string(path), length});
}

const DocumentStore::Directory* DocumentStore::directory(const std::string& package_path, platform::File& package) {
  // A directory once read serves later opens of that package, with the file length found then. The
  // pointer handed out stays good while other packages are added, since a std::map does not move
  // its entries.
  if (const auto known = directories_.find(package_path); known != directories_.end()) return &known->second;
  Directory d;
  d.file_length = package.length();
  std::array<std::uint8_t, PACKAGE_HEAD_SIZE> head{};
  // Head and entries are read one after the other with no seek, so the package must come in
  // freshly opened, at its start.
  if (package.read(head.data(), head.size()) != head.size()) return nullptr;
  const int count = decode_package_head(head);
  // Checked before reserve, so that a count too large for the file asks for no memory. A count of
  // 0 is accepted as an empty package. A directory refused here is not stored, and the next open
  // reads it again.
  if (count < 0 || (count > 0 && !package_directory_fits(count, d.file_length))) return nullptr;
  d.members.reserve(static_cast<std::size_t>(count));
  std::array<std::uint8_t, PACKAGE_ENTRY_SIZE> e{};
  for (int i = 0; i < count; ++i) {
    if (package.read(e.data(), e.size()) != e.size()) return nullptr;
    d.members.push_back(decode_package_member(e));
  }
  return &directories_.emplace(package_path, std::move(d)).first->second;
}

DocumentFile DocumentStore::open_member(std::string_view path, ReadMode mode) {
  if (dos_ == nullptr) return {};
  dos_->forget_read_fault(disc_drive_);
  const std::string package = package_path(package_name_of(path));
  // What the messages call them.
  const std::string shown = disc_text(package), document = disc_text(name_of_path(path));
  // Binary whatever the mode: member offsets count raw bytes, and a text stream could change CR LF
  // or stop at a Ctrl-Z in an earlier member. read_line does the text reading itself.
  platform::File f = platform::File::open(*dos_, package, "rb");
  if (!f) {
    if (dos_->exists(package)) return refused(shown + " cannot be opened", false);
    return refused(shown + ", the package of " + document + ", is not on the disc", true);
  }
  const Directory* d = directory(package, f);
  // The stream's error is tested first, since directory() gives nullptr both for a failed read and
  // for a damaged package.
  if (d == nullptr && f.error()) return refused(shown + " cannot be read", false);
  if (d == nullptr) return refused("the package " + shown + " is damaged: its header or its directory does not fit it", false);
  const std::string name = member_name_of(path);
  const auto m = std::find_if(d->members.begin(), d->members.end(), [&](const PackageMember& e) { return e.name == name; });
  if (m == d->members.end()) return refused(document + " is not in its package " + shown, true);
  // A member that runs past the end of the package is damaged: nothing of it is read.
  if (!package_member_fits(*m, d->file_length))
    return refused("the package " + shown + " is damaged: " + document + " runs past its end", false);
  const long start = static_cast<long>(m->offset);
  if (f.seek(start, platform::SeekOrigin::set) != 0) return refused(shown + " cannot be read", false);
  return DocumentFile(*dos_, std::move(f), mode, true, start, static_cast<long>(m->length),
                      {disc_drive_, package, d->file_length});
}

}  // namespace qf
