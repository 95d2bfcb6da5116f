/*
 * Turns a disc folder's catalogue into a readable text listing: a summary of counts, then the tree
 * of contents of each database, indented by depth. list_disc loads MENUTEXT.DAT into memory, takes
 * only the size of MENUTEXT.IDX, and finds the database entries near the front of the catalogue.
 * For each it passes the section head's record number to one shared Lister, which walks the
 * records after the head and recurses into sub-lists, appending to the same string. A failure at
 * any depth stops the whole listing with a message.
 */
#include "tools/qfmkdisc/listing.h"

#include <cstdint>
#include <set>
#include <system_error>

#include "format/catalogue_format.h"
#include "format/disc_layout.h"
#include "format/user_text.h"
#include "tools/qfmkdisc/catalogue.h"
#include "tools/qfmkdisc/source.h"

namespace qfmkdisc {
namespace {

constexpr unsigned MAX_LEVELS = qf::MAX_CONTENTS_LEVELS;

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Record numbers are 1-based, as the catalogue's own references are, so record 1 lies at offset 0.
// The catalogue string is borrowed and must outlive the Lister.
class Lister {
 public:
  explicit Lister(const std::string& dat) : dat_(dat) {}

  // The division drops an incomplete record at the end of the file.
  unsigned records() const { return static_cast<unsigned>(dat_.size() / qf::CATALOGUE_RECORD_SIZE); }
  // Record n as the program reads it.
  qf::CatalogueRecord record(unsigned n) const {
    qf::CatalogueRecord r;
    qf::parse_catalogue_record(bytes(n), r);
    return r;
  }
  // n must lie in 1..records(); 0 would wrap around in the unsigned subtraction, so callers check
  // numbers taken from the disc first.
  const char* bytes(unsigned n) const { return dat_.data() + (n - 1) * qf::CATALOGUE_RECORD_SIZE; }

  // What an entry opens: a heading's or document's first code, an audio entry's clip.
  static std::string code_of(const qf::CatalogueRecord& r) {
    return r.type == 'A' ? r.audio_name : trimmed(r.first_code);
  }

  // The entries after record `start`, as the contents list them; sub-lists below.
  bool list(unsigned start, unsigned level, bool audio_family, std::string& out, std::string& error) {
    // open_ holds the starts of the lists now being walked, from the section head down. Meeting
    // one again means a loop, which would otherwise recurse without end; the level limit also
    // bounds the recursion.
    if (level > MAX_LEVELS || !open_.insert(start).second) {
      error = "record " + std::to_string(start) + " is reached again from its own sub-list";
      return false;
    }
    for (unsigned n = start + 1; n <= records();) {
      const qf::CatalogueRecord r = record(n);
      if (r.type != 'S' && r.type != 'A') break;
      std::vector<std::string> texts{r.text};
      std::string clip;
      unsigned m = n + 1;
      // An 'A' record straight after an 'S' is that entry's clip, not an entry of its own. With S
      // at 5, A at 6 and C at 7 and 8, m ends at 9, where the next entry starts.
      if (r.type == 'S' && m <= records() && record(m).type == 'A') clip = code_of(record(m++));
      for (; m <= records() && record(m).type == 'C'; ++m) texts.push_back(record(m).text);
      // Outside an audio section a standalone 'A' entry is left out, but its continuation records
      // are still stepped over.
      const bool shown = r.type == 'S' || audio_family;
      if (shown) {
        std::string text;
        for (const std::string& line : entry_lines(texts)) {
          std::string part = line;
          while (!part.empty() && part.front() == ' ') part.erase(0, 1);
          text += (text.empty() ? "" : " ") + trimmed(part);
        }
        // 0 marks an entry with no sub-list, which gets its code printed instead.
        const unsigned sub = r.type == 'S' ? r.number : 0;
        // The disc's bytes as the user is shown them: no byte of a disc acts on a terminal.
        out += std::string(2 * level, ' ') + qf::disc_text(text);
        if (sub == 0) out += "  = " + qf::disc_text(code_of(r)) + (clip.empty() ? "" : " + " + qf::disc_text(clip));
        out += "\n";
        if (sub > 0) {
          if (sub > records()) {
            error = "record " + std::to_string(n) + " names record " + std::to_string(sub) + ", past the end";
            return false;
          }
          if (!list(sub, level + 1, audio_family, out, error)) return false;
        }
      }
      n = m;
    }
    // Removed on the way out, so two entries may share a sub-list without being taken for a loop.
    open_.erase(start);
    return true;
  }

 private:
  const std::string& dat_;
  std::set<unsigned> open_;
};

}  // namespace

// The caller's listing is untouched until the catalogue has been read and found to hold a record;
// a later failure leaves it partly filled.
bool list_disc(const std::filesystem::path& disc, std::string& listing, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(disc, ec)) {
    error = disc.string() + " is a file, and --list reads a disc folder (qf list --disc " + disc.string() +
            " reads a disc image)";
    return false;
  }
  // The catalogue is read whole, so no more of it than its record numbers can reach.
  const std::filesystem::path dat_path = disc / "MENUTEXT.DAT";
  constexpr std::uintmax_t LARGEST_CATALOGUE = std::uintmax_t{qf::CATALOGUE_MAX_RECORDS} * qf::CATALOGUE_RECORD_SIZE;
  // When the size can't be had, the check is passed over and read_whole_file is left to report the
  // trouble.
  if (const std::uintmax_t size = std::filesystem::file_size(dat_path, ec); !ec && size > LARGEST_CATALOGUE) {
    error = dat_path.string() + ": holds more than the " + std::to_string(qf::CATALOGUE_MAX_RECORDS) +
            " records a catalogue can have";
    return false;
  }
  std::string dat;
  if (!read_whole_file(dat_path, dat, error)) return false;
  // Of the index only its length is wanted: the number of documents.
  const std::filesystem::path idx_path = disc / "MENUTEXT.IDX";
  const std::uintmax_t idx_size = std::filesystem::file_size(idx_path, ec);
  if (ec) {
    error = located(idx_path, 0, "cannot be read");
    return false;
  }
  Lister lister(dat);
  if (lister.records() == 0) {
    error = (disc / "MENUTEXT.DAT").string() + ": holds no record";
    return false;
  }
  listing.clear();
  // Counts the leading '*' records. With two of them h is 2, record 3 is passed over as the head
  // of the list, and database entries start at record 4.
  unsigned h = 0;
  while (h < lister.records() && lister.record(h + 1).type == '*') ++h;
  listing += qf::has_packed_mark(lister.bytes(1)) ? "Documents in packages\n" : "Documents in files\n";
  const std::uintmax_t documents = idx_size / qf::CATALOGUE_INDEX_ENTRY_SIZE;
  listing += std::to_string(documents) + (documents == 1 ? " document, " : " documents, ") +
             std::to_string(lister.records()) + " catalogue records\n";
  for (unsigned n = h + 2; n <= lister.records() && n < h + 2 + qf::MAX_DATABASES; ++n) {
    const qf::CatalogueRecord entry = lister.record(n);
    if (entry.type != 'S') break;
    const unsigned head = entry.number;
    // Checked before the head's raw bytes are read below.
    if (head == 0 || head > lister.records()) {
      error = "the database entry at record " + std::to_string(n) + " names no section head";
      return false;
    }
    const std::string kind(lister.bytes(head) + qf::CATALOGUE_FIRST_CODE_AT, qf::CATALOGUE_CODE_SIZE);
    const bool audio = qf::names_audio_section(kind);
    listing += "\n" + qf::disc_text(trimmed(entry.second_code.substr(0, qf::DATABASE_CODE_MAX))) + ": " +
               qf::disc_text(trimmed(entry.text.substr(0, qf::DATABASE_TITLE_MAX))) + "  [" + qf::disc_text(trimmed(kind)) +
               "]\n";
    if (!lister.list(head, 1, audio, listing, error)) return false;
  }
  return true;
}

}  // namespace qfmkdisc
