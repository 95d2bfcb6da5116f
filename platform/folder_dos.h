#pragma once
// DOS services over host folders and disc images: each drive letter is a folder or a disc
// (an image or a CD-ROM drive), names are matched without regard to case and without the
// trailing dot of an empty extension, and no path ever leaves its drive's root.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/disc_image.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/safe_file.h"
#include "platform/video.h"

namespace qf::platform {

// A name in a host folder, with its kind as the listing gave it (`unknown` when it did not).
struct FolderEntry {
  std::string name;
  std::filesystem::file_type type = std::filesystem::file_type::unknown;
};

class FolderDos : public Dos {
 public:
  explicit FolderDos(Video& video);
  ~FolderDos() override;
  FolderDos(const FolderDos&) = delete;
  FolderDos& operator=(const FolderDos&) = delete;

  // A read-only drive (a disc) opens its files for reading only and creates none; its folders
  // are listed once and kept until the drive is made the current drive again (a disc start).
  void map_drive(char letter, const std::filesystem::path& folder, bool read_only = false);
  // A read-only drive whose files are those of a disc. The disc is read again whenever the
  // drive is made the current drive, so that a disc changed in a real drive, or an image
  // replaced, is seen at the next disc start; nullptr from `read_disc` is a drive without a
  // readable disc, and the message it leaves is the drive's `disc_error`. The notes it leaves
  // (what was read otherwise than the image says) are the drive's `disc_notes`.
  using DiscReader = std::function<std::unique_ptr<DiscImage>(std::string& error, std::vector<std::string>& notes)>;
  void map_disc_drive(char letter, DiscReader read_disc);
  void set_environment(std::map<std::string, std::string> environment);
  // Faults every file made by create_whole meets in its own system calls (a test's full disk).
  void plant_write_faults(const WriteFaults& faults) { write_faults_ = faults; }
  // Where console output goes before the screen is taken over.
  virtual void write_stdout(std::string_view text) = 0;
  // A BEL written to the console once the screen is the program's.
  virtual void bell() {}

  // The host file a DOS path names, or nothing when the path is malformed or leaves its drive.
  // For a path that does not exist yet the last component is taken as written.
  std::optional<std::filesystem::path> resolve(std::string_view path);

  char current_drive() override { return current_drive_; }
  bool drive_exists(char letter) override;
  bool select_drive(char letter) override;
  std::string current_directory(char drive) override;
  bool change_directory(std::string_view path) override;
  std::string disc_error(char letter) override;
  ReadFault read_fault(char letter) override;
  void forget_read_fault(char letter) override;
  std::vector<std::string> disc_notes(char letter) override;
  // Every note of every disc read so far, each once, in the order they were first met: what
  // the shell says to the user once.
  const std::vector<std::string>& notes_seen() const { return notes_seen_; }
  int open(std::string_view path, OpenMode mode) override;
  int create(std::string_view path) override;
  int create_whole(std::string_view path) override;
  int create_whole_host_file(std::string_view host_path) override;
  bool commit(int handle) override;
  bool rename(std::string_view from, std::string_view to) override;
  bool remove(std::string_view path) override;
  long read(int handle, void* buffer, long count) override;
  long write(int handle, const void* buffer, long count) override;
  long seek(int handle, long offset, SeekOrigin origin) override;
  long read_at(int handle, std::uint64_t offset, void* buffer, long count) override;
  void expect_scattered_reads(int handle) override;
  void will_need(int handle, std::uint64_t offset, std::uint64_t count) override;
  long length(int handle) override;
  int close(int handle) override;
  std::optional<std::uint16_t> file_date(std::string_view path) override;
  bool exists(std::string_view path) override;
  std::optional<std::string> get_env(std::string_view name) override;
  bool set_env(std::string_view name, std::string_view value) override;
  void console_write(std::string_view text) override;
  void take_over_screen() override { taken_over_ = true; }
  bool screen_taken_over() const override { return taken_over_; }

 protected:
  // The names in a host folder (none when it cannot be listed).
  virtual std::vector<FolderEntry> list_folder(const std::filesystem::path& dir);

 private:
  struct Drive {
    std::filesystem::path root;
    std::vector<std::string> current;  // components of the current directory
    bool read_only = false;
    DiscReader read_disc;                // set for a disc drive, whose files are in `disc`
    std::shared_ptr<DiscImage> disc;
    std::string disc_error;  // why `read_disc` gave no disc
    std::vector<std::string> disc_notes;
    // The names in each folder of a read-only folder drive, listed once until the drive is
    // read again: a disc does not change while it is read, so a name asked for again, found
    // or not, costs no new listing.
    std::map<std::string, std::vector<FolderEntry>, std::less<>> listings;
    // The host paths of names looked at as written in a folder not listed, with their kinds
    // (not_found: an open found none, and the listing is to be asked).
    std::map<std::string, std::filesystem::file_type, std::less<>> looked_at;
    bool keeps_listings() const { return read_only && !read_disc; }
  };
  struct Location {
    Drive* drive = nullptr;
    std::vector<std::string> components;
  };
  std::optional<Location> parse(std::string_view path);
  // The entry of `dir`, a folder of `drive`, whose name matches `name` as a DOS name does, and
  // its kind when a kept listing knows it (`not_found` for a name it lacks), else `unknown`.
  std::optional<std::string> find_entry(Drive& drive, const std::string& dir, const std::string& name,
                                        std::filesystem::file_type& type);
  // As `resolve`, as a host path string, with the kind of what the path names when a kept
  // listing knows it.
  std::optional<std::string> resolve_host(std::string_view path, std::filesystem::file_type& type);
  bool writes_refused(std::string_view path);
  // A file of a read-only folder drive opened for reading by its name as written, in one call;
  // -1 when it must be looked for (a name in another case, a link, nothing there).
  int open_as_written(const Location& loc);
  // The entry a path names on a disc drive, with the directory path that holds it; nothing
  // when it is not there. The root itself is a directory entry with an empty name.
  std::optional<std::pair<DiscEntry, std::string>> find_on_disc(const Location& loc);
  DosFile* file(int handle);
  std::optional<std::filesystem::path> host_file(std::string_view host_path);
  int add_handle(std::unique_ptr<DosFile> f);
  int add_host_file(std::FILE* f);
  int add_whole(const std::filesystem::path& target);
  // Takes the file off its handle, to end it.
  std::unique_ptr<DosFile> take(int handle);
  void teletype(char ch);
  void load_disc(Drive& d);

  Video& video_;
  std::map<char, Drive> drives_;
  char current_drive_ = 'C';
  std::vector<std::unique_ptr<DosFile>> files_;  // by handle - 5: 0-4 are the standard devices
  std::map<std::string, std::string> environment_;
  bool taken_over_ = false;
  WriteFaults write_faults_;
  std::vector<std::string> notes_seen_;
};

}  // namespace qf::platform
