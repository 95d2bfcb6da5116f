#pragma once
// Hand-made discs for screen tests of the shell: a catalogue of one or more databases, each
// with a section head and a few contents entries, and optional help and message files.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/cp437.h"
#include "platform/dos.h"
#include "platform/vga/adapter_spec.h"
#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"

namespace qf::test {

// A DOS that passes every call on to another; tests override the calls they make fail.
class ForwardingDos : public platform::Dos {
 public:
  explicit ForwardingDos(platform::Dos& inner) : in_(inner) {}
  char current_drive() override { return in_.current_drive(); }
  bool drive_exists(char l) override { return in_.drive_exists(l); }
  bool select_drive(char l) override { return in_.select_drive(l); }
  std::string current_directory(char d) override { return in_.current_directory(d); }
  bool change_directory(std::string_view p) override { return in_.change_directory(p); }
  int open(std::string_view p, platform::OpenMode m) override { return in_.open(p, m); }
  int create(std::string_view p) override { return in_.create(p); }
  int create_whole(std::string_view p) override { return in_.create_whole(p); }
  int create_whole_host_file(std::string_view p) override { return in_.create_whole_host_file(p); }
  bool commit(int h) override { return in_.commit(h); }
  bool rename(std::string_view a, std::string_view b) override { return in_.rename(a, b); }
  bool remove(std::string_view p) override { return in_.remove(p); }
  long read(int h, void* b, long n) override { return in_.read(h, b, n); }
  long write(int h, const void* b, long n) override { return in_.write(h, b, n); }
  long seek(int h, long o, platform::SeekOrigin w) override { return in_.seek(h, o, w); }
  long length(int h) override { return in_.length(h); }
  int close(int h) override { return in_.close(h); }
  std::optional<std::uint16_t> file_date(std::string_view p) override { return in_.file_date(p); }
  bool exists(std::string_view p) override { return in_.exists(p); }
  std::optional<std::string> get_env(std::string_view n) override { return in_.get_env(n); }
  bool set_env(std::string_view n, std::string_view v) override { return in_.set_env(n, v); }
  void console_write(std::string_view t) override { in_.console_write(t); }
  void take_over_screen() override { in_.take_over_screen(); }
  bool screen_taken_over() const override { return in_.screen_taken_over(); }

 private:
  platform::Dos& in_;
};

// One 128-byte catalogue record: the text padded with blanks to 126 bytes, then CR LF.
inline std::string catalogue_record(std::string_view s) {
  std::string r(s.substr(0, 126));
  r.resize(126, ' ');
  return r + "\r\n";
}

inline std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

// A two-code entry: first code, second code, number, text.
inline std::string two_code_record(std::string_view first, std::string_view second, int number, std::string_view text) {
  std::string num = number ? std::to_string(number) : "";
  return catalogue_record("S:" + padded(first, 9) + padded(second, 9) + padded(num, 6) + std::string(text));
}

struct FixtureDatabase {
  std::string code;
  std::string title;
  std::vector<std::string> entries{"Genesis", "Exodus"};  // contents leaves
};

// MENUTEXT.DAT: a header, the skipped record, the database entries, then each section.
inline std::string catalogue_bytes(const std::vector<FixtureDatabase>& dbs, std::string_view header = "* Fixture disc") {
  std::string head = catalogue_record(header) + catalogue_record("M skipped record");
  int record = 2 + static_cast<int>(dbs.size()) + 2;  // first section head, after an end record
  std::string entries, sections;
  for (const FixtureDatabase& d : dbs) {
    entries += two_code_record("", d.code, record, d.title);
    sections += two_code_record("HEAD", d.code, 0, d.title + " contents");
    int n = 1;
    for (const std::string& e : d.entries) sections += two_code_record("DOC" + std::to_string(n++) + ".TXT", "", 0, e);
    sections += catalogue_record("M end of section");
    record += 2 + static_cast<int>(d.entries.size());
  }
  return head + entries + catalogue_record("M end of list") + sections;
}

inline void write_disc(const TempFolder& disc, const std::vector<FixtureDatabase>& dbs) {
  disc.write("MENUTEXT.DAT", catalogue_bytes(dbs));
  disc.write("MENUTEXT.IDX", std::string("\x05\0\0\0", 4));
}

inline const std::vector<FixtureDatabase> ONE_DATABASE{{"BIBLE", "The Holy Bible"}};
inline const std::vector<FixtureDatabase> TWO_DATABASES{{"BIBLE", "The Holy Bible"}, {"DEVIL", "The Devil's Dictionary"}};

// A help topic: its marker and its text lines, each written as  " text"  in the file.
inline std::string help_topic(int topic, const std::vector<std::string>& lines, int lines_per_page = 8) {
  const int pages = lines.empty() ? 1 : (static_cast<int>(lines.size()) + lines_per_page - 1) / lines_per_page;
  std::string s = "#H" + std::to_string(topic) + " " + std::to_string(pages) + "\n";
  for (const std::string& l : lines) s += " \"" + l + "\"\n";
  return s;
}

// A run of the whole program on a home folder (drive C:) and one disc (drive D:).
struct ShellRun {
  TempFolder home, disc;
  std::unique_ptr<HeadlessSession> session;
  explicit ShellRun(const std::vector<FixtureDatabase>& dbs = ONE_DATABASE) { write_disc(disc, dbs); }
  std::string adapter;                 // the emulated display card (`--adapter`); none when empty
  std::filesystem::path frames;        // `--frames`: where shown frames are written
  bool numlock = false;                // Num Lock on for the whole run
  HeadlessSession& run(std::string_view keys, const std::vector<std::string>& args = {}, bool cd_extension = true) {
    session = std::make_unique<HeadlessSession>(home.path(), std::vector<std::filesystem::path>{disc.path()}, cd_extension);
    if (!adapter.empty()) {
      platform::AdapterSpec spec;
      std::string error;
      platform::parse_adapter_spec(adapter, spec, error);
      session->machine().adapter.configure(spec);
    }
    if (!frames.empty()) session->machine().record_frames(frames);
    session->machine().keyboard.numlock = numlock;
    session->run(keys, args);
    return *session;
  }
  std::string row(int r) const { return session->row_text(r); }
  // A row without its trailing blanks.
  std::string trimmed(int r) const {
    std::string s = session->row_text(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The glyphs of n cells from (r, c).
  std::string cells(int r, int c, int n) const {
    std::string out;
    for (int i = c; i < c + n && i < 80; ++i) out += platform::cp437_to_utf8(session->machine().video.char_at(r, i));
    return out;
  }
  bool screen_has(std::string_view text) const { return session->screen_text().find(text) != std::string::npos; }
};

}  // namespace qf::test
