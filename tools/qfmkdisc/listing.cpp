#include "tools/qfmkdisc/listing.h"

#include <set>

#include "format/disc_layout.h"
#include "tools/qfmkdisc/catalogue.h"
#include "tools/qfmkdisc/source.h"

namespace qfmkdisc {
namespace {

constexpr unsigned MAX_LEVELS = qf::MAX_CONTENTS_LEVELS;

class Lister {
 public:
  explicit Lister(const std::string& dat) : dat_(dat) {}

  unsigned records() const { return static_cast<unsigned>(dat_.size() / RECORD_SIZE); }
  std::string record(unsigned n) const { return dat_.substr((n - 1) * RECORD_SIZE, RECORD_SIZE - 2); }

  static unsigned number(const std::string& r) {
    unsigned v = 0;
    for (std::size_t i = 20; i < 25; ++i) {
      if (r[i] >= '0' && r[i] <= '9') v = v * 10 + static_cast<unsigned>(r[i] - '0');
    }
    return v;
  }
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::string code_of(const std::string& r) {
    if (r[0] == 'A') return trimmed(r.substr(2, 12));
    if (r[1] == ':') return trimmed(r.substr(2, CODE_SIZE));
    const std::size_t end = r.find(' ', 2);
    return r.substr(2, (end == std::string::npos ? RECORD_TEXT_OFFSET : std::min(end, RECORD_TEXT_OFFSET)) - 2);
  }

  // The entries after record `start`, as the contents list them; sub-lists below.
  bool list(unsigned start, unsigned level, bool audio_family, std::string& out, std::string& error) {
    if (level > MAX_LEVELS || !open_.insert(start).second) {
      error = "record " + std::to_string(start) + " is reached again from its own sub-list";
      return false;
    }
    for (unsigned n = start + 1; n <= records();) {
      const std::string r = record(n);
      if (r[0] != 'S' && r[0] != 'A') break;
      std::vector<std::string> texts{r.substr(RECORD_TEXT_OFFSET)};
      std::string clip;
      unsigned m = n + 1;
      if (r[0] == 'S' && m <= records() && record(m)[0] == 'A') clip = code_of(record(m++));
      for (; m <= records() && record(m)[0] == 'C'; ++m) texts.push_back(record(m).substr(RECORD_TEXT_OFFSET));
      const bool shown = r[0] == 'S' || audio_family;
      if (shown) {
        std::string text;
        for (const std::string& line : entry_lines(texts)) {
          std::string part = line;
          while (!part.empty() && part.front() == ' ') part.erase(0, 1);
          text += (text.empty() ? "" : " ") + trimmed(part);
        }
        const unsigned sub = r[0] == 'S' ? number(r) : 0;
        out += std::string(2 * level, ' ') + text;
        if (sub == 0) out += "  = " + code_of(r) + (clip.empty() ? "" : " + " + clip);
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
    open_.erase(start);
    return true;
  }

 private:
  const std::string& dat_;
  std::set<unsigned> open_;
};

}  // namespace

bool list_disc(const std::filesystem::path& disc, std::string& listing, std::string& error) {
  std::string dat;
  std::string idx;
  if (!read_whole_file(disc / "MENUTEXT.DAT", dat, error) || !read_whole_file(disc / "MENUTEXT.IDX", idx, error)) {
    return false;
  }
  Lister lister(dat);
  if (lister.records() == 0) {
    error = (disc / "MENUTEXT.DAT").string() + ": holds no record";
    return false;
  }
  listing.clear();
  unsigned h = 0;
  while (h < lister.records() && lister.record(h + 1)[0] == '*') ++h;
  listing += lister.record(1).find("packed") != std::string::npos ? "Documents in packages\n" : "Documents in files\n";
  const std::size_t documents = idx.size() / 4;
  listing += std::to_string(documents) + (documents == 1 ? " document, " : " documents, ") +
             std::to_string(lister.records()) + " catalogue records\n";
  for (unsigned n = h + 2; n <= lister.records() && n < h + 2 + 22; ++n) {
    const std::string entry = lister.record(n);
    if (entry[0] != 'S') break;
    const unsigned head = Lister::number(entry);
    if (head == 0 || head > lister.records()) {
      error = "the database entry at record " + std::to_string(n) + " names no section head";
      return false;
    }
    const std::string kind = lister.record(head).substr(2, CODE_SIZE);
    const bool audio = kind.rfind("AFAMILY", 0) == 0 || kind.rfind("AU_", 0) == 0;
    listing += "\n" + Lister::trimmed(entry.substr(11, 8)) + ": " + Lister::trimmed(entry.substr(RECORD_TEXT_OFFSET, 76)) +
               "  [" + Lister::trimmed(kind) + "]\n";
    if (!lister.list(head, 1, audio, listing, error)) return false;
  }
  return true;
}

}  // namespace qfmkdisc
