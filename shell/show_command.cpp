#include "shell/show_command.h"

#include <algorithm>
#include <memory>
#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/entry_list.h"
#include "documents/document_header.h"
#include "documents/document_store.h"
#include "documents/text_rows.h"
#include "documents/text_window.h"
#include "shell/program.h"

namespace qf {

namespace {

// As the viewer holds a document: blocks enough for long lines, slid on well before the end.
constexpr int SHOW_SLOTS = 11;
constexpr int SLIDE_MARGIN = 2500;

bool is_text_kind(int kind) { return kind == KIND_TEXT || kind == KIND_TEXT_TID || kind == KIND_TEXT_TFG || kind == KIND_TABLE; }

// The body's lines one after another, as the viewer's rows show them from the top of the text
// to its end (lines are never cut here: a terminal or a pager scrolls sideways itself).
std::string body_text(DocumentFile& f, std::int32_t body_position) {
  TextWindow window(SHOW_SLOTS, f.length(), [&f](long block, int count, char* out) -> long {
    return f.read_span(static_cast<std::int32_t>(block * BLOCK_SIZE), out, static_cast<long>(count) * BLOCK_SIZE);
  });
  const int body = std::max<std::int32_t>(0, body_position);
  TextRows rows(window, 1, body, SLIDE_MARGIN, BLOCK_SIZE + SLIDE_MARGIN);
  window.load(1);
  rows.layout(body);
  std::vector<std::string> lines;
  while (rows.top() != TextRows::NONE) {
    const int at = rows.top();
    lines.push_back(utf8_of(std::string_view(window.line(at), static_cast<std::size_t>(window.line_length(at)))));
    rows.scroll_up();
    rows.keep_window();
  }
  // The window closes the text with one empty line of its own.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::string header_text(const DocumentHeader& h) {
  std::string out;
  auto field = [&out](std::string_view name, const std::string& value) {
    if (!value.empty()) out += std::string(name) + ": " + utf8_of(value) + "\n";
  };
  field("Title", h.title);
  for (const std::string& a : h.authors) field("Author", a);
  field("Subject", h.subject);
  field("Journal", h.journal);
  field("Volume", h.volume);
  field("Date", h.date);
  field("ID", h.unique_id);
  for (const std::string& c : h.comments) field("Comment", c);
  for (const Selection& s : h.selections)
    field("Selection", s.description + " = " + s.name + (s.name2.empty() ? "" : ", " + s.name2));
  return out;
}

// The entries after a start record, indented by level; sub-lists below their entries.
void list_entries(CatalogueState& c, int start, int level, std::set<int>& open, std::string& out) {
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
    out += std::string(static_cast<std::size_t>(2 * level), ' ') + utf8_of(joined_entry_text(list, first, end));
    if (line.number == 0) out += "  = " + line.code + (line.audio.empty() ? "" : " + " + line.audio);
    out += "\n";
    if (line.number > 0) list_entries(c, line.number, level + 1, open, out);
  }
  open.erase(start);
}

}  // namespace

std::string show_command_usage() {
  return "Usage: qf show [--disc DISC] [--header] NAME\n"
         "Prints a document or table of the disc (NAME as the contents and qf search name it, such\n"
         "as KJ001.txt): its text line by line as the viewer shows it, or with --header its fields.\n"
         "\n"
         "  --disc DISC   the disc: a folder, an .iso image or a .cue sheet (default: the demo disc)\n"
         "  --header      the header's fields (Title, Author, Subject, ...) instead of the text\n"
         "Exit status: 0, or 2 on a usage or disc error or a name the disc does not hold.\n";
}

ToolOutput run_show_command(const std::vector<std::string>& args, const ToolHost& host) {
  ToolOutput out;
  ToolArgs a;
  std::string error;
  auto usage_error = [&](const std::string& message) {
    out.err += "qf show: " + message + "\n";
    out.code = TOOL_USAGE_ERROR;
    return out;
  };
  if (!split_tool_args(args, {}, {"--header"}, a, error)) return usage_error(error);
  if (a.help) {
    out.out = show_command_usage();
    return out;
  }
  if (a.operands.size() != 1) return usage_error("give one document name (see qf show --help)");
  const std::string& name = a.operands[0];
  const int kind = document_kind(name);
  if (name.empty() || name.size() > static_cast<std::size_t>(DOCUMENT_NAME_MAX) ||
      name.find_first_of("\\/:") != std::string::npos)
    return usage_error("'" + name + "' is not a document name (such as KJ001.txt)");
  if (!is_text_kind(kind)) return usage_error(name + " is not a text document or table (a figure or an audio clip?)");

  ToolDisc disc;
  if (!open_tool_disc(a, host, disc, "show", out)) return out;
  DocumentStore& store = disc.program().documents.store;
  DocumentFile f = store.open(name);
  // Tables and texts named by a document are files of their own in either layout.
  if (!f) f = store.open_file(store.selection_path(name), ReadMode::binary);
  if (!f) {
    // A document the disc's directories could not be read for is not simply missing.
    const std::string why = disc.read_error();
    return usage_error(why.empty() ? "the disc holds no document " + name : why);
  }
  const DocumentHeader header = read_document_header(f);
  out.out = a.options.empty() ? body_text(f, header.body_position) : header_text(header);
  return out;
}

std::string list_command_usage() {
  return "Usage: qf list [--disc DISC]\n"
         "Prints the databases of the disc and their contents: an entry a line, indented by level,\n"
         "each leaf with the name of what it opens (and its audio clip after +).\n"
         "\n"
         "  --disc DISC   the disc: a folder, an .iso image or a .cue sheet (default: the demo disc)\n"
         "Exit status: 0, or 2 on a usage or disc error.\n";
}

ToolOutput run_list_command(const std::vector<std::string>& args, const ToolHost& host) {
  ToolOutput out;
  ToolArgs a;
  std::string error;
  if (!split_tool_args(args, {}, {}, a, error) || (!a.help && !a.operands.empty())) {
    out.err = "qf list: " + (error.empty() ? "takes no operands (see qf list --help)" : error) + "\n";
    out.code = TOOL_USAGE_ERROR;
    return out;
  }
  if (a.help) {
    out.out = list_command_usage();
    return out;
  }
  ToolDisc disc;
  if (!open_tool_disc(a, host, disc, "list", out)) return out;
  CatalogueState& c = disc.catalogue();
  out.out += c.packed_store ? "Documents in packages\n" : "Documents in files\n";
  int records = 0;
  while (read_catalogue_record(c, records + 1) == 0) ++records;
  const std::size_t documents = c.index.size();
  out.out += std::to_string(documents) + (documents == 1 ? " document, " : " documents, ") + std::to_string(records) +
             " catalogue records\n";
  for (int i = 0; i < c.database_count; ++i) {
    const DatabaseEntry& e = c.databases[static_cast<std::size_t>(i)];
    std::string kind;
    if (e.section > 0 && read_catalogue_record(c, e.section) == 0) {
      kind = c.record.first_code;
      kind.erase(kind.find_last_not_of(' ') + 1);
      c.section_kind = section_kind_of(c.record.first_code);
    }
    out.out += "\n" + e.code + ": " + utf8_of(e.title) + "  [" + kind + "]\n";
    std::set<int> open;
    if (e.section > 0) list_entries(c, e.section, 1, open, out.out);
  }
  return out;
}

}  // namespace qf
