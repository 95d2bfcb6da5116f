#include "shell/tool_disc.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/entry_list.h"
#include "documents/document_store.h"
#include "export/text_forms.h"
#include "format/cp437.h"
#include "platform/file.h"
#include "shell/headless_runner.h"
#include "shell/program.h"

namespace qf {

namespace {

constexpr char TOOL_DISC_DRIVE = 'D';

bool same_code(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return up(x) == up(y);
         });
}

}  // namespace

ToolDisc::ToolDisc() = default;
ToolDisc::~ToolDisc() = default;

Program& ToolDisc::program() { return session_->program(); }
CatalogueState& ToolDisc::catalogue() { return program().catalogue; }
std::string ToolDisc::read_error() { return program().platform.dos.disc_error(TOOL_DISC_DRIVE); }
std::vector<std::string> ToolDisc::notes() {
  return session_ ? program().platform.dos.disc_notes(TOOL_DISC_DRIVE) : std::vector<std::string>();
}

bool ToolDisc::open(const platform::DiscSource& disc, std::string& error) {
  // Drive C: is never used: the commands read the disc and write nothing.
  session_ = std::make_unique<HeadlessSession>(std::string(), std::vector<platform::DiscSource>{disc});
  Program& p = program();
  platform::Dos& dos = p.platform.dos;
  dos.select_drive(TOOL_DISC_DRIVE);
  dos.change_directory("\\");
  CatalogueState& c = p.catalogue;
  c.file = platform::File::open(dos, "MENUTEXT.DAT", "rb");
  if (!c.file || load_catalogue_index(dos, c, std::string(1, TOOL_DISC_DRIVE) + ":\\MENUTEXT.IDX") != 0) {
    // A disc that could not be read says why; one that was read lacks the catalogue.
    error = read_error();
    if (error.empty()) error = "not a Quillfinder disc (no MENUTEXT.DAT and MENUTEXT.IDX in its root)";
    return false;
  }
  read_database_list(c, true);
  if (c.database_count == 0) {
    error = "the disc's catalogue lists no database";
    return false;
  }
  p.documents.store = DocumentStore(dos, TOOL_DISC_DRIVE, c.packed_store);
  return true;
}

int ToolDisc::find_database(std::string_view code) const {
  const CatalogueState& c = session_->program().catalogue;
  for (int i = 0; i < c.database_count; ++i)
    if (same_code(c.databases[static_cast<std::size_t>(i)].code, code)) return i;
  return -1;
}

void ToolDisc::choose(int i) {
  Program& p = program();
  CatalogueState& c = p.catalogue;
  const DatabaseEntry& e = c.databases[static_cast<std::size_t>(i)];
  c.current.selection = i;
  c.current.title = e.title;
  c.current.code = e.code;
  load_excluded_words(p.platform.dos, c.excluded, e.code);
}

std::string joined_entry_text(const EntryList& list, int first_line, int end_line) {
  std::string text;
  for (int i = first_line; i < end_line && i < list.count; ++i) {
    std::string_view part = list.lines[static_cast<std::size_t>(i)].text;
    const std::size_t begin = part.find_first_not_of(' ');
    part = begin == std::string_view::npos ? std::string_view() : part.substr(begin);
    const std::size_t end = part.find_last_not_of(' ');
    part = end == std::string_view::npos ? std::string_view() : part.substr(0, end + 1);
    if (!text.empty()) text.push_back(' ');
    text.append(part);
  }
  return text;
}

std::string utf8_of(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    // A line feed or carriage return in a disc's text is shown as its glyph, as every other
    // control byte is: one record stays one line of the output.
    if (b >= 32 && b < 127) {
      out.push_back(ch);
    } else {
      out.append(platform::cp437_to_utf8(b));
    }
  }
  return out;
}

std::string json_string(std::string_view cp437) {
  // Control bytes stay escaped; the code page's other characters, 127 among them, as UTF-8.
  std::string utf8;
  utf8.reserve(cp437.size());
  for (char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 127) {
      utf8.push_back(ch);
    } else {
      utf8.append(platform::cp437_to_utf8(b));
    }
  }
  return json_utf8(utf8);
}

bool split_tool_args(const std::vector<std::string>& args, const std::vector<std::string>& with_value,
                     const std::vector<std::string>& flags, ToolArgs& out, std::string& error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_ended || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    if (a == "--help") {
      out.help = true;
      continue;
    }
    const bool takes_value =
        a == "--disc" || std::find(with_value.begin(), with_value.end(), a) != with_value.end();
    if (takes_value) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      const std::string& v = args[++i];
      if (a == "--disc") {
        if (out.disc_given) {
          error = "--disc is given twice (a command reads one disc)";
          return false;
        }
        out.disc = v;
        out.disc_given = true;
      } else {
        out.options.emplace_back(a, v);
      }
      continue;
    }
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      out.options.emplace_back(a, std::string());
      continue;
    }
    error = "unknown option " + a;
    return false;
  }
  return true;
}

bool open_tool_disc(const ToolArgs& args, const ToolHost& host, ToolDisc& disc, const char* command, ToolOutput& out,
                    platform::DiscSource* source) {
  std::string error;
  const std::optional<platform::DiscSource> found = host.disc(args.disc, error);
  const bool opened = found && disc.open(*found, error);
  // What was read otherwise than the image says, once, before anything else.
  if (found)
    for (const std::string& note : disc.notes()) out.err += std::string("qf ") + command + ": " + note + "\n";
  if (!opened) {
    // A reason from the disc's own reading names the image already; the others name the disc here.
    const bool named = !found || !disc.read_error().empty() || args.disc.empty();
    out.err += std::string("qf ") + command + ": " + (named ? "" : args.disc + ": ") + error + "\n";
    out.code = TOOL_USAGE_ERROR;
    return false;
  }
  if (source) *source = *found;
  return true;
}

namespace {

void contents_below(CatalogueState& c, int start, int level, std::set<int>& open, std::vector<ContentsEntry>& out) {
  if (level > MAX_CONTENTS_LEVELS || !open.insert(start).second) return;  // a damaged catalogue loops
  const auto held = std::make_unique<EntryList>();  // a level's list is too large for the stack
  EntryList& list = *held;
  build_entry_list(c, list, start);
  std::vector<int> firsts;
  for (int i = 0; i < list.count; ++i)
    if (list.lines[static_cast<std::size_t>(i)].kind == 'S' || list.lines[static_cast<std::size_t>(i)].kind == 'A')
      firsts.push_back(i);
  for (std::size_t e = 0; e < firsts.size(); ++e) {
    const int first = firsts[e];
    const int end = e + 1 < firsts.size() ? firsts[e + 1] : list.count;
    const EntryLine& line = list.lines[static_cast<std::size_t>(first)];
    ContentsEntry entry;
    entry.text = joined_entry_text(list, first, end);
    entry.leaf = line.number == 0;
    if (entry.leaf) {
      entry.name = line.code;
      entry.audio = line.audio;
    }
    const int below = line.number;
    out.push_back(std::move(entry));
    if (below > 0) contents_below(c, below, level + 1, open, out.back().children);
  }
  open.erase(start);
}

}  // namespace

std::vector<ContentsEntry> contents_tree(CatalogueState& c, int start) {
  std::vector<ContentsEntry> tree;
  if (start <= 0) return tree;
  if (read_catalogue_record(c, start) == 0) c.section_kind = section_kind_of(c.record.first_code);
  std::set<int> open;
  contents_below(c, start, 1, open, tree);
  return tree;
}

std::vector<std::vector<CatalogueDocument>> catalogue_documents(CatalogueState& c) {
  std::vector<std::vector<CatalogueDocument>> by_database(static_cast<std::size_t>(c.database_count));
  const auto held = std::make_unique<EntryList>();
  for (std::size_t d = 0; d < c.index.size(); ++d) {
    int record = title_record_of(c, static_cast<int>(d));
    int owner = -1;
    for (int i = 0; i < c.database_count; ++i) {
      const int head = c.databases[static_cast<std::size_t>(i)].section;
      if (head > 0 && head <= record && (owner < 0 || head > c.databases[static_cast<std::size_t>(owner)].section)) owner = i;
    }
    if (owner < 0 || record <= 0) continue;
    EntryList& list = *held;
    list.clear();
    c.section_kind = SECTION_OTHER;
    append_entry(c, list, record);
    if (list.count == 0 || list.lines[0].kind != 'S') continue;
    CatalogueDocument doc;
    doc.number = static_cast<int>(d);
    doc.name = list.lines[0].code;
    doc.title = joined_entry_text(list, 0, list.count);
    by_database[static_cast<std::size_t>(owner)].push_back(std::move(doc));
  }
  return by_database;
}

}  // namespace qf
