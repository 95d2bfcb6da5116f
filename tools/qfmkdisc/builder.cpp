#include "tools/qfmkdisc/builder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "format/catalogue_format.h"
#include "format/disc_layout.h"
#include "format/disc_texts_format.h"
#include "format/excluded_words_format.h"
#include "format/package_format.h"
#include "platform/leftovers.h"
#include "tools/qfmkdisc/catalogue.h"
#include "tools/qfmkdisc/documents.h"
#include "tools/qfmkdisc/index_writer.h"
#include "tools/qfmkdisc/ordered_work.h"
#include "tools/qfmkdisc/picture.h"
#include "tools/qfmkdisc/source.h"
#include "tools/qfmkdisc/standard_texts.h"
#include "tools/qfmkdisc/texts.h"

namespace qfmkdisc {
namespace fs = std::filesystem;

namespace {

constexpr unsigned MAX_DOCUMENTS = qf::MAX_DOCUMENTS;
constexpr unsigned NAME_SPACE = 36 * 36 * 36;  // three base-36 digits after the prefix
constexpr unsigned PACKAGE_SPAN = 36 * 36;      // the numbers of one package: its last two digits
constexpr std::size_t MAX_DATABASES_SHOWN = qf::MAX_DATABASES_SHOWN;
constexpr std::size_t MAX_LIST_LINES = qf::MAX_ENTRY_LINES;
constexpr std::size_t TITLE_ENTRY_LINES = 2;  // 75 titles share the title list's 175 lines
constexpr std::size_t EXCLUDED_WORDS_LIMIT = qf::EXCLUDED_WORDS_LIMIT;
constexpr std::size_t MAX_DOCUMENT_LINE = 2000;
constexpr std::size_t MAX_TABLE_LINE = 400;
constexpr std::size_t MAX_HEADER_TEXT = qf::CATALOGUE_HEADER_TEXT_SIZE;
constexpr std::size_t DISCLAIMER_LINES = qf::DISCLAIMER_LINES;
constexpr std::size_t DISCLAIMER_WIDTH = qf::DISCLAIMER_WIDTH;
constexpr std::size_t PUBLISHER_LINES = qf::PUBLISHER_LINES;
constexpr std::size_t PUBLISHER_WIDTH = qf::PUBLISHER_WIDTH;

// Writes value as three digits, the lowest last: 37 gives 011. Higher digits are lost, so a value
// must stay below NAME_SPACE.
std::string base36(unsigned value) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out(3, '0');
  for (int i = 2; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = digits[value % 36];
    value /= 36;
  }
  return out;
}

// Gives the form in which codes and file names are compared, so that names differing only in case
// count as the same.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// What a name from the disc's catalogue or a selection list opens.
enum class FileRole { DOCUMENT, TABLE, TEXT, FIGURE };

struct DiscFile {
  FileRole role = FileRole::DOCUMENT;
  std::string name;
  std::string source;         // the source's path as found
  std::string key;            // the source's path, normalised: the same file has the same key
  std::string title;          // DOCUMENT, TABLE, TEXT: its title
  std::string bytes;          // as written
  bool document_path = false; // opened as a document (package in the packed layout)
  bool selection_path = false;// opened as a selection (always a plain file; a package member too when packed, unless a figure)
  unsigned number = 0;        // DOCUMENT: its document number
  bool written = false;       // already on the disc (its text and bytes are no longer held)
};

struct DatabaseBuild {
  const SourceDatabase* source = nullptr;
  std::vector<std::size_t> documents;  // indexes into files, in number order
  std::string dir_key;  // the database folder's key with a '/' after it ("" for ".")
  std::unordered_map<std::string, std::size_t> by_source;  // by the role and the source's key
  std::vector<std::size_t> files;      // every file of the database, in the order found
  unsigned next_file = MAX_DOCUMENTS;
  std::vector<std::string> excluded;   // words the index writer left out
};

// Whether paths name regular files, each folder read once: a contents of thousands of
// documents in a folder costs one listing of it instead of a look at each file. A name the
// listing cannot tell (a link, a file system without types) is looked at itself.
class RegularFiles {
 public:
  bool holds(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto it = folders_.find(folder);
    if (it == folders_.end()) it = folders_.emplace(folder, list(folder)).first;
    const Listing& listing = it->second;
    if (listing.read) {
      const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
      if (listing.regular.count(name) > 0) return true;
      if (listing.unknown.count(name) == 0) return false;
    }
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
  }

 private:
  struct Listing {
    bool read = false;
    std::unordered_set<std::string> regular, unknown;
  };
  static Listing list(const std::string& folder) {
    Listing out;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return out;
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_type == DT_REG) out.regular.insert(e->d_name);
      else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) out.unknown.insert(e->d_name);
    }
    ::closedir(dir);
    out.read = true;
    return out;
  }
  std::unordered_map<std::string, Listing> folders_;
};

class DiscBuilder {
 public:
  DiscBuilder(const SourceDisc& disc, const BuildOptions& options) : disc_(disc), options_(options) {}

  bool run(const fs::path& out, std::string& error, BuildSummary* summary);

 private:
  bool check_databases(std::string& error);
  bool resolve(const DatabaseBuild& b, const fs::path& file, int line, const std::string& target,
               std::string& path, std::string& key, std::string& error);
  bool add_file(DatabaseBuild& b, FileRole role, const std::string& path, const std::string& key,
                const fs::path& from, int line, std::size_t& index, std::string& error);
  bool collect(DatabaseBuild& b, const std::vector<OutlineEntry>& list, std::string& error);
  bool collect_folders(DatabaseBuild& b, std::string& error);
  bool load_files(DatabaseBuild& b, const fs::path& dir, std::string& error);
  bool entry_records(const std::string& text, const std::string& file, int line,
                     std::vector<std::string>& records, std::string& error);
  bool emit_list(DatabaseBuild& b, const std::vector<OutlineEntry>& list, const std::string& head_text,
                 int head_line, std::string& error);
  bool emit_titles(DatabaseBuild& b, std::string& error);
  bool write_disc(const fs::path& dir, std::string& error);

  const SourceDisc& disc_;
  const BuildOptions& options_;
  std::deque<DiscFile> files_;  // a deque: thousands of files are added without moving the others
  std::vector<DatabaseBuild> builds_;
  std::unordered_map<const OutlineEntry*, std::size_t> entry_files_;  // the file a contents leaf opens
  RegularFiles regular_files_;
  std::unordered_set<std::string> names_;
  unsigned documents_ = 0;
  Catalogue catalogue_;
  std::vector<std::uint32_t> title_records_;
  std::vector<std::string> notes_;
};

// Creates a file for writing; its folder is made only when the open finds it missing, so the
// files of a folder after its first cost no look at it. -1 when it cannot be made.
int create_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  return fd;
}

// Writes the bytes where the file stands, or at offset `at` when it is given.
// A disc built beside its place: a working folder marked in use and registered to go with a
// signal that ends the build, put in place in one step.
class WorkingFolder {
 public:
  WorkingFolder(const fs::path& parent, std::string name) : name_(std::move(name)) {
    parent_fd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd_ < 0) return;
    in_use_ = ::openat(parent_fd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    qf::platform::mark_in_use(in_use_);
    leftover_ = qf::platform::Leftover::folder(parent_fd_, name_);
  }
  ~WorkingFolder() {
    leftover_.release();
    if (in_use_ >= 0) ::close(in_use_);
    if (parent_fd_ >= 0) ::close(parent_fd_);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // The working folder takes the name of `out`; an old disc there changes places with it (and
  // is left under the working name, to be removed). A file system that cannot exchange two
  // names has the old disc moved aside first.
  bool put_in_place(const fs::path& out, std::string& error) {
    const std::string target = out.filename().string();
    if (parent_fd_ < 0) {
      error = out.string() + ": cannot be written: its folder cannot be opened";
      return false;
    }
    if (::renameat2(parent_fd_, name_.c_str(), parent_fd_, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST &&
        ::renameat2(parent_fd_, name_.c_str(), parent_fd_, target.c_str(), RENAME_EXCHANGE) == 0)
      return true;
    if (errno != EINVAL && errno != ENOSYS) {
      error = out.string() + ": cannot be written: " + std::strerror(errno);
      return false;
    }
    std::error_code ec;
    const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
    const fs::path old = parent / ("." + target + ".old." + std::to_string(getpid()));
    if (fs::exists(out, ec)) {
      fs::rename(out, old, ec);
      if (ec) {
        error = out.string() + ": cannot be replaced: " + ec.message();
        return false;
      }
    }
    fs::rename(parent / name_, out, ec);
    if (ec) {
      error = out.string() + ": cannot be written: " + ec.message();
      return false;
    }
    fs::rename(old, parent / name_, ec);  // removed with the working folder
    return true;
  }

 private:
  std::string name_;
  int parent_fd_ = -1;
  int in_use_ = -1;
  qf::platform::Leftover leftover_;
};

bool write_all(int fd, std::string_view bytes, off_t at = -1) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = at < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                             : ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes a file with one open, one write and one close.
bool write_file(const fs::path& path, std::string_view bytes, std::string& error) {
  const int fd = create_file(path);
  bool ok = fd >= 0 && write_all(fd, bytes);
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) error = path.string() + ": cannot be written";
  return ok;
}

// A package written as its members come, in the order of their names: the count of its
// members gives the size of its directory, which is written in its place once the last member
// is in. So no member waits in memory for the others.
class PackageStream {
 public:
  PackageStream() = default;
  PackageStream(const PackageStream&) = delete;
  PackageStream& operator=(const PackageStream&) = delete;
  ~PackageStream() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool open(const fs::path& path, std::size_t members, std::string& error) {
    path_ = path;
    expected_ = members;
    members_.clear();
    fd_ = create_file(path);
    const std::string head = qf::encode_package_head(std::vector<std::pair<std::string, std::size_t>>(members, {"", 0}));
    return check(fd_ >= 0 && write_all(fd_, head), error);
  }
  bool add(const std::string& name, std::string_view bytes, std::string& error) {
    members_.emplace_back(name, bytes.size());
    return check(members_.size() <= expected_ && write_all(fd_, bytes), error);
  }
  bool close(std::string& error) {
    if (fd_ < 0) return true;
    const std::string head = qf::encode_package_head(members_);
    bool ok = members_.size() == expected_ && write_all(fd_, head, 0);
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return check(ok, error);
  }

 private:
  bool check(bool ok, std::string& error) {
    if (!ok) error = path_.string() + ": cannot be written";
    return ok;
  }
  fs::path path_;
  int fd_ = -1;
  std::size_t expected_ = 0;
  std::vector<std::pair<std::string, std::size_t>> members_;
};

// A picture: a netpbm file becomes the disc's picture format; an .scf file must hold a
// whole picture; a .tif file is copied as it stands.
bool load_figure(const fs::path& path, std::string& bytes, std::string& error) {
  std::string data;
  if (!read_whole_file(path, data, error)) return false;
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".tif") {
    bytes = std::move(data);
    return true;
  }
  if (ext == ".scf") {
    // Decoded only to test it; the bytes go to the disc as read.
    Figure check;
    if (!decode_scf(data, check)) {
      error = located(path, 0, "is not a whole picture of 640 x 480 pixels");
      return false;
    }
    bytes = std::move(data);
    return true;
  }
  Picture picture;
  std::string why;
  if (!read_netpbm(data, picture, why)) {
    error = located(path, 0, why);
    return false;
  }
  bytes = scf_bytes(fit_picture(picture));
  return true;
}

bool DiscBuilder::check_databases(std::string& error) {
  const fs::path disc_file = disc_.dir / "disc.txt";
  if (disc_.databases.size() > MAX_DATABASES_SHOWN) {
    error = located(disc_file, 0,
                    "the disc names " + std::to_string(disc_.databases.size()) +
                        " databases; the program lets the user choose among at most 19");
    return false;
  }
  std::set<std::string> codes;
  std::set<std::string> prefixes;
  for (const SourceDatabase& db : disc_.databases) {
    // Each code also names a folder on the disc, so two codes that differ only in case are
    // refused.
    if (!codes.insert(upper(db.code)).second) {
      error = located(db.description, 0, "another database has the code " + db.code);
      return false;
    }
    // Each database numbers its tables and figures from the same start, so an equal prefix would
    // give equal names.
    if (!prefixes.insert(db.prefix).second) {
      error = located(db.description, 0,
                      "another database's document names begin with " + db.prefix +
                          "; give this one its own 'prefix:'");
      return false;
    }
  }
  for (const std::string& h : disc_.header_lines) {
    if (h.size() > MAX_HEADER_TEXT) {
      error = located(disc_file, 0, "a header line is longer than 125 characters");
      return false;
    }
  }
  return true;
}

// A relative path that normalising leaves as it is: no empty, "." or ".." part.
bool is_plain_relative(std::string_view path) {
  if (path.empty()) return false;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(begin, end - begin);
    if (part.empty() || part == "." || part == "..") return false;
    begin = end + 1;
  }
  return true;
}

// The key of a file in a map by its role and source.
std::string role_key(FileRole role, const std::string& key) {
  return static_cast<char>('0' + static_cast<int>(role)) + key;
}

bool DiscBuilder::resolve(const DatabaseBuild& b, const fs::path& file, int line, const std::string& target,
                          std::string& path, std::string& key, std::string& error) {
  const SourceDatabase& db = *b.source;
  std::string rel_text;
  if (is_plain_relative(target)) {
    rel_text = target;
  } else {
    const fs::path rel = fs::path(target).lexically_normal();
    if (rel.is_absolute() || rel.empty() || *rel.begin() == "..") {
      error = located(file, line, "'" + target + "' lies outside the database's folder");
      return false;
    }
    rel_text = rel.string();
  }
  // The database's folder and the path below it, as the path operator joins them.
  const std::string& dir = db.dir.native();
  path = dir.empty() ? rel_text : dir.back() == '/' ? dir + rel_text : dir + '/' + rel_text;
  key = b.dir_key + rel_text;
  if (!regular_files_.holds(path)) {
    error = located(file, line, "there is no file '" + target + "' in " + db.dir.string());
    return false;
  }
  return true;
}

bool DiscBuilder::add_file(DatabaseBuild& b, FileRole role, const std::string& path, const std::string& key,
                           const fs::path& from, int line, std::size_t& index, std::string& error) {
  const auto found = b.by_source.find(role_key(role, key));
  if (found != b.by_source.end()) {
    index = found->second;
    return true;
  }
  DiscFile f;
  f.role = role;
  f.source = path;
  f.key = key;
  std::string ext;
  switch (role) {
    case FileRole::DOCUMENT:
      if (documents_ == MAX_DOCUMENTS) {
        error = located(from, line, "the disc would hold more than " + std::to_string(MAX_DOCUMENTS) + " documents");
        return false;
      }
      f.number = documents_++;
      f.name = b.source->prefix + base36(f.number) + ".txt";
      break;
    case FileRole::TABLE:
    case FileRole::TEXT:
    case FileRole::FIGURE:
      if (b.next_file == NAME_SPACE) {
        error = located(from, line, "the database has too many tables, text files and figures");
        return false;
      }
      ext = role == FileRole::TABLE ? ".tab" : role == FileRole::TEXT ? ".txt" : "";
      if (role == FileRole::FIGURE) {
        ext = fs::path(path).extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".tif") ext = ".scf";  // netpbm pictures are converted
      }
      f.name = b.source->prefix + base36(b.next_file++) + ext;
      break;
  }
  if (!names_.insert(upper(f.name)).second) {
    error = located(from, line, "the name " + f.name + " is taken twice");
    return false;
  }
  index = files_.size();
  files_.push_back(std::move(f));
  b.by_source.emplace(role_key(role, key), index);
  b.files.push_back(index);
  if (role == FileRole::DOCUMENT) b.documents.push_back(index);
  return true;
}

bool DiscBuilder::collect(DatabaseBuild& b, const std::vector<OutlineEntry>& list, std::string& error) {
  const SourceDatabase& db = *b.source;
  for (const OutlineEntry& e : list) {
    std::size_t index = 0;
    std::string path;
    std::string key;
    switch (e.kind) {
      case EntryKind::HEADING:
        if (!collect(b, e.children, error)) return false;
        break;
      case EntryKind::DOCUMENT:
      case EntryKind::TABLE:
      case EntryKind::FIGURE: {
        if (!resolve(b, db.outline_file, e.line, e.target, path, key, error)) return false;
        const FileRole role = e.kind == EntryKind::DOCUMENT ? FileRole::DOCUMENT
                              : e.kind == EntryKind::TABLE  ? FileRole::TABLE
                                                            : FileRole::FIGURE;
        if (!add_file(b, role, path, key, db.outline_file, e.line, index, error)) return false;
        entry_files_[&e] = index;
        // A figure opened from the contents is read by its document path, always plain.
        if (role == FileRole::FIGURE) {
          files_[index].selection_path = true;
        } else {
          files_[index].document_path = true;
        }
        break;
      }
      case EntryKind::AUDIO:
        if (db.kind != DatabaseKind::AUDIO) {
          error = located(db.outline_file, e.line,
                          "an audio entry stands alone only in a database of 'kind: audio'; put it "
                          "below a document or figure entry to go with it");
          return false;
        }
        break;
    }
  }
  return true;
}

// Documents that only a search finds: every .txt file below the folders named with
// "documents:", in the order of their paths, after those of the contents.
bool DiscBuilder::collect_folders(DatabaseBuild& b, std::string& error) {
  const SourceDatabase& db = *b.source;
  for (const SourceDatabase::Folder& folder : db.document_folders) {
    const fs::path rel = fs::path(folder.path).lexically_normal();
    const fs::path dir = db.dir / rel;
    if (rel.is_absolute() || *rel.begin() == ".." || !fs::is_directory(dir)) {
      error = located(db.description, folder.line, "there is no folder '" + folder.path + "' in " + db.dir.string());
      return false;
    }
    std::vector<fs::path> found;
    std::error_code ec;
    const fs::path description = db.description.lexically_normal();
    const fs::path outline = db.outline_file.lexically_normal();
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string ext = it->path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const fs::path path = it->path().lexically_normal();
      if (path == description || path == outline) continue;
      if (it->is_regular_file() && ext == ".txt") found.push_back(path);
    }
    if (ec) {
      error = located(db.description, folder.line, "the folder '" + folder.path + "' cannot be read");
      return false;
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
      std::size_t index = 0;
      if (!add_file(b, FileRole::DOCUMENT, path.native(), path.native(), db.description, folder.line, index, error))
        return false;
      files_[index].document_path = true;  // opened from the titles a search lists
    }
  }
  return true;
}

// What a worker makes of one source file: all that needs no name handed out in order.
struct LoadedFile {
  bool ok = false;
  std::string error;        // why the source could not be read or broke a limit
  SourceText text;          // DOCUMENT, TABLE, TEXT
  std::string bytes;        // FIGURE: the picture; else the file as written, when it has no selections
  bool bytes_made = false;
  bool written = false;     // a plain document written by the worker
  std::string write_error;  // why that write failed
  PreparedDocument keys;    // DOCUMENT: its index keys
};

// A document's fields as the index writer reads them, as they stand on the disc.
IndexDocument index_document(unsigned number, const std::string& name, SourceText& text, bool take_body) {
  IndexDocument d;
  d.number = number;
  d.name = name;
  d.author = written_authors(text);
  d.subject = text.subject;
  d.title = text.title;
  d.body = take_body ? take_written_body(text) : written_body(text);
  return d;
}

LoadedFile load_file(const fs::path& source, FileRole role, unsigned wrap, const fs::path& plain_path,
                     const IndexWriter& indexes, unsigned number, const std::string& name) {
  LoadedFile r;
  if (role == FileRole::FIGURE) {
    r.ok = load_figure(source, r.bytes, r.error);
    return r;
  }
  const bool document = role == FileRole::DOCUMENT;
  r.ok = load_source_text(source, document ? wrap : 0, document ? MAX_DOCUMENT_LINE : MAX_TABLE_LINE, document,
                          r.text, r.error);
  if (!r.ok) return r;
  // A document that names selections is written once their names are handed out.
  r.bytes_made = r.text.selections.empty();
  if (r.bytes_made) r.bytes = document_bytes(r.text, {});
  if (document) r.keys = indexes.prepare(index_document(number, name, r.text, r.bytes_made));
  if (!r.bytes_made) return r;
  if (!plain_path.empty()) {
    r.written = true;
    if (write_file(plain_path, r.bytes, r.write_error)) std::string().swap(r.bytes);
  }
  return r;
}

// Loads the database's files; the selections of its documents may add more, which
// the loop reaches in turn.
// Documents are written to the disc and indexed as they are read, so that the build holds a
// few documents at a time (and the index writer's bounded runs) whatever the size of the
// source. Reading, converting and writing run on the workers, a bounded window ahead; names
// of selections are handed out and the index is fed here, in the files' order, so the disc is
// the same whatever the threads, and the first error in that order is the one reported. In the
// packed layout a package is written as its documents come.
bool DiscBuilder::load_files(DatabaseBuild& b, const fs::path& dir, std::string& error) {
  const SourceDatabase& db = *b.source;
  IndexWriter indexes(db.excluded, options_.index_run_occurrences);
  auto index_failed = [&](const std::string& why) {
    error = db.description.string() + ": the indexes of " + db.code + " cannot be written: " + why;
    return false;
  };
  const fs::path qf_dir = dir / "QF";
  // The package that the documents now go into, while only documents can, and how many of the
  // database's documents each such package holds (their numbers are known before they are read).
  std::string package;
  PackageStream stream;
  std::map<std::string, std::size_t> package_documents;
  if (options_.packed) {
    for (const std::size_t i : b.documents)
      if (files_[i].number / PACKAGE_SPAN < MAX_DOCUMENTS / PACKAGE_SPAN) ++package_documents[qf::package_of(files_[i].name)];
  }

  const unsigned jobs = options_.jobs == 0 ? default_jobs() : std::min(options_.jobs, 64u);
  // Files go to the workers in runs, so that handing them over costs little beside their work.
  constexpr std::size_t RUN = 8;
  struct Input {
    fs::path source;
    FileRole role;
    bool plain;  // a document of the plain layout, written by the worker
    std::string name;
    unsigned number;
  };
  OrderedWork<std::vector<LoadedFile>> work(jobs > 1 ? jobs : 0, 4 * static_cast<std::size_t>(jobs));
  std::size_t queued = 0;
  std::vector<LoadedFile> run;
  std::size_t in_run = 0;
  // What is left of the runs taken is freed by the worker of the next job, off this thread.
  std::vector<std::vector<LoadedFile>> spent;
  for (std::size_t k = 0; k < b.files.size(); ++k) {
    if (in_run == run.size()) {
      for (; queued < b.files.size() && !work.full();) {
        std::vector<Input> inputs;
        for (; queued < b.files.size() && inputs.size() < RUN; ++queued) {
          const DiscFile& f = files_[b.files[queued]];
          inputs.push_back({f.source, f.role, f.role == FileRole::DOCUMENT && !options_.packed, f.name, f.number});
        }
        work.queue([inputs = std::move(inputs), spent = std::move(spent), wrap = db.wrap, &qf_dir, &indexes]() mutable {
          spent.clear();
          std::vector<LoadedFile> out;
          out.reserve(inputs.size());
          for (const Input& in : inputs)
            out.push_back(load_file(in.source, in.role, wrap, in.plain ? qf_dir / qf::document_folder(in.name) / in.name : fs::path(),
                                    indexes, in.number, in.name));
          return out;
        });
        spent.clear();
      }
      spent.push_back(std::move(run));
      run = work.next();
      in_run = 0;
    }
    LoadedFile& loaded = run[in_run++];
    const std::size_t i = b.files[k];
    if (!loaded.ok) {
      error = std::move(loaded.error);
      return false;
    }
    if (files_[i].role == FileRole::FIGURE) {
      files_[i].bytes = std::move(loaded.bytes);
      continue;
    }
    const bool document = files_[i].role == FileRole::DOCUMENT;
    SourceText& text = loaded.text;
    std::vector<qf::Selection> log;
    for (const SourceSelection& sel : text.selections) {
      qf::Selection item;
      item.description = sel.description;
      if (sel.kind == SelectionKind::AUDIO) {
        item.name = sel.clip;
      } else {
        std::string path;
        std::string key;
        if (!resolve(b, text.path, sel.line, sel.file.string(), path, key, error)) return false;
        const FileRole role = sel.kind == SelectionKind::TABLE ? FileRole::TABLE
                              : sel.kind == SelectionKind::TEXT ? FileRole::TEXT
                                                                : FileRole::FIGURE;
        std::size_t index = 0;
        if (!add_file(b, role, path, key, text.path, sel.line, index, error)) return false;
        files_[index].selection_path = true;
        item.name = files_[index].name;
        item.name2 = sel.clip;
      }
      log.push_back(item);
    }
    DiscFile& f = files_[i];
    if (!loaded.bytes_made) loaded.bytes = document_bytes(text, log);
    if (!document) {
      f.bytes = std::move(loaded.bytes);
      f.title = std::move(text.title);
      continue;
    }
    f.title = std::move(text.title);
    std::string why;
    if (!indexes.add(loaded.keys, why)) return index_failed(why);
    if (loaded.written) {
      if (!loaded.write_error.empty()) {
        error = std::move(loaded.write_error);
        return false;
      }
    } else if (!options_.packed) {
      if (!write_file(qf_dir / qf::document_folder(f.name) / f.name, loaded.bytes, error)) return false;
    } else if (f.number / PACKAGE_SPAN < MAX_DOCUMENTS / PACKAGE_SPAN) {
      // Numbers rise, so a package's documents come one after another and go straight into
      // it; a package that tables and text files may share waits for the end of the disc.
      const std::string mine = qf::package_of(f.name);
      if (mine != package) {
        if (!stream.close(error) || !stream.open(qf_dir / qf::package_folder(mine) / mine, package_documents[mine], error))
          return false;
        package = mine;
      }
      if (!stream.add(qf::member_of(f.name), loaded.bytes, error)) return false;
    } else {
      f.bytes = std::move(loaded.bytes);
      continue;
    }
    f.written = true;
  }
  if (!stream.close(error)) return false;
  std::string why;
  const fs::path db_dir = dir / db.code;
  fs::create_directories(db_dir);
  if (indexes.finish(db_dir, b.excluded, why) != 0) return index_failed(why);
  return true;
}

bool DiscBuilder::entry_records(const std::string& text, const std::string& file, int line,
                                std::vector<std::string>& records, std::string& error) {
  std::string why;
  if (!split_entry_text(text, records, why)) {
    error = located(file, line, why);
    return false;
  }
  return true;
}

bool DiscBuilder::emit_list(DatabaseBuild& b, const std::vector<OutlineEntry>& list,
                            const std::string& head_text, int head_line, std::string& error) {
  const SourceDatabase& db = *b.source;
  const bool audio_family = db.kind == DatabaseKind::AUDIO;
  std::vector<std::pair<unsigned, const OutlineEntry*>> headings;
  std::size_t lines = 0;
  bool lone_entry_record = false;  // the last record is an S entry's own, with nothing after it
  for (const OutlineEntry& e : list) {
    std::string text = e.text;
    std::string code;
    std::string clip = e.attached_clip;
    if (e.kind == EntryKind::DOCUMENT || e.kind == EntryKind::TABLE || e.kind == EntryKind::FIGURE) {
      const DiscFile& f = files_[entry_files_.at(&e)];
      code = f.name;
      if (text.empty()) text = f.title;
    }
    if (text.empty()) {
      error = located(db.outline_file, e.line, "the entry has no text: write it after a '|'");
      return false;
    }
    std::vector<std::string> records;
    if (!entry_records(text, db.outline_file.native(), e.line, records, error)) return false;
    lines += entry_lines(records).size();
    if (e.kind == EntryKind::AUDIO) {
      // In an audio database an A record right after an entry's own record would be
      // taken as that entry's clip: a blank A record in between is taken instead.
      if (lone_entry_record) catalogue_.add(qf::encode_audio_record("", ""));
      catalogue_.add(qf::encode_audio_record(e.target, records[0]));
    } else {
      const unsigned number = catalogue_.add(qf::encode_two_code_record(code, db.code, 0, records[0]));
      if (e.kind == EntryKind::HEADING) headings.push_back({number, &e});
    }
    lone_entry_record = e.kind != EntryKind::AUDIO && records.size() == 1 && clip.empty() && audio_family;
    if (!clip.empty()) catalogue_.add(qf::encode_audio_record(clip, ""));
    for (std::size_t r = 1; r < records.size(); ++r) catalogue_.add(qf::encode_continuation_record(records[r]));
  }
  if (lines > MAX_LIST_LINES) {
    error = located(db.outline_file, head_line,
                    "the list " + (head_text.empty() ? std::string("at the top of the contents")
                                                     : "under '" + head_text + "'") +
                        " takes " + std::to_string(lines) + " lines; at most " + std::to_string(MAX_LIST_LINES));
    return false;
  }
  for (const auto& [record, heading] : headings) {
    const unsigned start = catalogue_.add(qf::encode_other_record(db.code, heading->text.substr(0, qf::CATALOGUE_TEXT_SIZE)));
    qf::set_record_number(catalogue_.record(record), start);
    if (!emit_list(b, heading->children, heading->text, heading->line, error)) return false;
  }
  return true;
}

bool DiscBuilder::emit_titles(DatabaseBuild& b, std::string& error) {
  const SourceDatabase& db = *b.source;
  catalogue_.add(qf::encode_other_record(db.code, "Titles"));
  for (std::size_t index : b.documents) {
    const DiscFile& f = files_[index];
    std::string title = f.title;
    std::vector<std::string> records;
    if (!entry_records(title, f.source, 1, records, error)) return false;
    // A title entry shows at most two lines; a longer title is cut at a word.
    while (entry_lines(records).size() > TITLE_ENTRY_LINES) {
      const std::size_t cut = title.rfind(' ', title.size() > 3 ? title.size() - 4 : 0);
      title = (cut == std::string::npos ? title.substr(0, title.size() / 2) : title.substr(0, cut));
      while (!title.empty() && (title.back() == ' ' || title.back() == '.')) title.pop_back();
      title += "...";
      if (!entry_records(title, f.source, 1, records, error)) return false;
    }
    const unsigned record = catalogue_.add(qf::encode_title_record(f.name, records[0]));
    for (std::size_t r = 1; r < records.size(); ++r) catalogue_.add(qf::encode_continuation_record(records[r]));
    title_records_.at(f.number) = record;
  }
  return true;
}

bool DiscBuilder::write_disc(const fs::path& dir, std::string& error) {
  if (!write_file(dir / "MENUTEXT.DAT", catalogue_.bytes(), error)) return false;
  if (!write_file(dir / "MENUTEXT.IDX", qf::encode_catalogue_index(title_records_), error)) return false;

  // The disc's own texts, each when the source has it; without help or messages of its own a
  // disc gets the program's standard ones, so that F1 helps on every disc.
  struct Text {
    const char* source;
    const char* disc;
    int kind;  // 0 help, 1 messages, 2 disclaimer, 3 publisher
    std::string_view standard;
    const char* what;
  };
  const Text texts[] = {{"help.txt", "helptext", 0, STANDARD_HELP_TEXT, "help"},
                        {"messages.txt", "msgtext", 1, STANDARD_MESSAGES_TEXT, "welcome, banner and exit"},
                        {"disclaim.txt", "disclaim.txt", 2, {}, ""},
                        {"publish.txt", "publish.txt", 3, {}, ""}};
  for (const Text& t : texts) {
    const fs::path path = disc_.dir / t.source;
    SourceFile file;
    if (fs::exists(path)) {
      if (!load_source_file(path, file, error)) return false;
    } else if (!t.standard.empty()) {
      split_source_lines(fs::path("standard") / t.source, t.standard, file);
      notes_.push_back(std::string("no ") + t.source + " in the source: the standard " + t.what + " texts are written");
    } else {
      continue;
    }
    std::string bytes;
    bool ok = false;
    switch (t.kind) {
      case 0: ok = build_help_file(file, bytes, error); break;
      case 1: ok = build_message_file(file, bytes, error); break;
      case 2: ok = build_screen_text(file, DISCLAIMER_LINES, DISCLAIMER_WIDTH, bytes, error); break;
      default: ok = build_screen_text(file, PUBLISHER_LINES, PUBLISHER_WIDTH, bytes, error); break;
    }
    if (!ok || !write_file(dir / t.disc, bytes, error)) return false;
  }
  // The publisher's picture, shown instead of publish.txt on a graphics display.
  for (const char* name : {"publish.ppm", "publish.pgm", "publish.pnm", "publish.scf"}) {
    const fs::path path = disc_.dir / name;
    if (!fs::exists(path)) continue;
    std::string bytes;
    if (!load_figure(path, bytes, error) || !write_file(dir / "publish.scf", bytes, error)) return false;
    break;
  }
  if (disc_.search_names && !write_file(dir / "search.dat", menu_file(*disc_.search_names), error)) return false;
  if (disc_.browse_names && !write_file(dir / "browse.dat", menu_file(*disc_.browse_names), error)) return false;

  // Documents, tables, text files and figures.
  std::map<std::string, std::vector<MemberBytes>> packages;
  for (const DiscFile& f : files_) {
    if (!f.written && (f.selection_path || (f.document_path && !options_.packed))) {
      if (!write_file(dir / "QF" / qf::document_folder(f.name) / f.name, f.bytes, error)) return false;
    }
    // Printing and copying read a table or text file through the document store, which takes
    // it from its package in the packed layout, even when the viewer opened it as a selection.
    const bool read_as_document = f.document_path || (f.selection_path && f.role != FileRole::FIGURE);
    if (read_as_document && options_.packed && !f.written) {
      packages[qf::package_of(f.name)].push_back({qf::member_of(f.name), f.bytes});
    }
  }
  for (auto& [package, members] : packages) {
    std::sort(members.begin(), members.end(),
              [](const MemberBytes& a, const MemberBytes& b) { return a.name < b.name; });
    const fs::path path = dir / "QF" / qf::package_folder(package) / package;
    if (!write_file(path, package_bytes(members), error)) return false;
  }

  // Each database's folder: its excluded words (its indexes are written with its documents).
  for (const DatabaseBuild& b : builds_) {
    const SourceDatabase& db = *b.source;
    const fs::path db_dir = dir / db.code;
    const std::vector<std::string>& excluded = b.excluded;
    std::vector<std::string> words;
    std::set<std::string> seen;
    for (const std::string& w : db.excluded) {
      if (seen.insert(w).second) words.push_back(w);
    }
    for (const std::string& w : excluded) {
      if (seen.insert(w).second) words.push_back(w);
    }
    for (const std::string& w : words) {
      if (w.size() > static_cast<std::size_t>(qf::EXCLUDED_WORD_MAX)) {
        error = db.description.string() + ": the excluded word '" + w + "' is longer than 29 characters";
        return false;
      }
    }
    const std::size_t space = qf::excluded_words_space(words);
    if (space > EXCLUDED_WORDS_LIMIT) {
      error = db.description.string() + ": the excluded words of " + db.code + " take " +
              std::to_string(space) + " bytes; the program keeps at most " + std::to_string(EXCLUDED_WORDS_LIMIT);
      return false;
    }
    if (!words.empty() && !write_file(db_dir / "exclude.wrd", qf::encode_excluded_words(words), error)) return false;
  }
  return true;
}

bool DiscBuilder::run(const fs::path& target, std::string& error, BuildSummary* summary) {
  fs::path out = target.lexically_normal();
  if (!out.has_filename()) out = out.parent_path();  // "disc/" names the folder disc
  if (!check_databases(error)) return false;
  builds_.resize(disc_.databases.size());
  for (std::size_t i = 0; i < builds_.size(); ++i) {
    builds_[i].source = &disc_.databases[i];
    builds_[i].dir_key = disc_.databases[i].dir.lexically_normal().string();
    if (builds_[i].dir_key == ".") builds_[i].dir_key.clear();
    else if (builds_[i].dir_key.back() != '/') builds_[i].dir_key += '/';
    if (!collect(builds_[i], disc_.databases[i].contents, error)) return false;
    if (!collect_folders(builds_[i], error)) return false;
  }
  // Build beside the target and move it into place only when everything is written.
  std::error_code ec;
  if (fs::exists(out, ec)) {
    if (!fs::is_directory(out, ec) || (!fs::is_empty(out, ec) && !fs::exists(out / "MENUTEXT.IDX", ec))) {
      error = out.string() + ": exists and does not hold a disc; it is not replaced";
      return false;
    }
  }
  const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
  fs::create_directories(parent, ec);
  const std::string stem = out.filename().string();
  // The working folders of builds of the same disc that were killed go first.
  qf::platform::remove_stale_folders(parent, "." + stem + ".building.");
  qf::platform::remove_stale_folders(parent, "." + stem + ".old.");
  const std::string work_name = "." + stem + ".building." + std::to_string(getpid());
  const fs::path work = parent / work_name;
  fs::remove_all(work, ec);
  if (!fs::create_directory(work, ec)) {
    error = work.string() + ": cannot be created";
    return false;
  }
  // Marked in use while it is built, and taken along by a signal that ends the build.
  WorkingFolder working(parent, work_name);
  // Whatever stops the build takes the half-built disc with it.
  const auto fail = [&] {
    fs::remove_all(work, ec);
    return false;
  };
  for (DatabaseBuild& b : builds_) {
    if (!load_files(b, work, error)) return fail();
  }
  title_records_.assign(documents_, 0);

  catalogue_.add(qf::encode_header_record(options_.packed ? "QUILLFINDER CATALOGUE, documents " + std::string(qf::PACKED_MARK)
                                                   : std::string("QUILLFINDER CATALOGUE")));
  for (const std::string& h : disc_.header_lines) catalogue_.add(qf::encode_header_record(h));
  catalogue_.add(qf::encode_other_record("", "Databases"));  // the program passes over this record
  std::vector<unsigned> entries;
  for (const SourceDatabase& db : disc_.databases) {
    entries.push_back(catalogue_.add(qf::encode_two_code_record(db.code, db.code, 0, db.title)));
  }
  catalogue_.add(qf::encode_other_record("", "End of the databases"));
  for (std::size_t i = 0; i < builds_.size(); ++i) {
    const SourceDatabase& db = disc_.databases[i];
    const std::string kind = std::string(db.kind == DatabaseKind::AUDIO    ? qf::AUDIO_SECTION_PREFIX
                                         : db.kind == DatabaseKind::IMAGES ? qf::IMAGE_SECTION_PREFIX
                                                                           : qf::TEXT_SECTION_PREFIX) +
                             db.code;
    const unsigned head = catalogue_.add(qf::encode_two_code_record(kind.substr(0, qf::CATALOGUE_CODE_SIZE), db.code, 0, db.title));
    qf::set_record_number(catalogue_.record(entries[i]), head);
    if (!emit_list(builds_[i], db.contents, "", 1, error)) return fail();
    if (!emit_titles(builds_[i], error)) return fail();
  }
  if (catalogue_.records().size() > qf::CATALOGUE_MAX_RECORDS) {
    error = (disc_.dir / "disc.txt").string() + ": the catalogue would need " +
            std::to_string(catalogue_.records().size()) + " records; at most 65535";
    return fail();
  }

  if (!write_disc(work, error)) return fail();
  // One step puts the new disc in place: it changes places with the old one, which then goes.
  if (!working.put_in_place(out, error)) return fail();
  fs::remove_all(work, ec);
  if (summary != nullptr) {
    summary->databases = static_cast<unsigned>(disc_.databases.size());
    summary->documents = documents_;
    summary->records = static_cast<unsigned>(catalogue_.records().size());
    summary->document_names.assign(documents_, "");
    summary->file_names.clear();
    summary->notes = notes_;
    fs::path base = disc_.dir.lexically_normal();
    if (!base.has_filename()) base = base.parent_path();
    std::string base_key = base.string();
    if (base_key == ".") base_key.clear();
    else if (base_key.back() != '/') base_key += '/';
    for (const DiscFile& f : files_) {
      if (f.role == FileRole::DOCUMENT) summary->document_names[f.number] = f.name;
      // The key is the normalised source path: below the source folder, its tail is the answer.
      const bool below = f.key.size() > base_key.size() && f.key.compare(0, base_key.size(), base_key) == 0 &&
                         !base_key.empty() && is_plain_relative(std::string_view(f.key).substr(base_key.size()));
      const std::string rel = below ? f.key.substr(base_key.size())
                                    : fs::path(f.source).lexically_normal().lexically_relative(base).generic_string();
      summary->file_names.emplace(rel, f.name);
    }
  }
  return true;
}

}  // namespace

unsigned default_jobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, 8u);
}

// Returns 0 when the disc is in place and -1 with a message in error otherwise; summary may be
// null and is filled only on success. The local disc must outlive the builder, which refers to it.
int build_disc(const fs::path& source, const fs::path& out, const BuildOptions& options, std::string& error,
               BuildSummary* summary) {
  error.clear();
  SourceDisc disc;
  if (!load_source_disc(source, disc, error)) return -1;
  DiscBuilder builder(disc, options);
  return builder.run(out, error, summary) ? 0 : -1;
}

}  // namespace qfmkdisc
