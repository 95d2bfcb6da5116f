#include "shell/tool_disc.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/catalogue.h"
#include "documents/document_store.h"
#include "platform/cp437.h"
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
    if ((b >= 32 && b < 127) || ch == '\n') {
      out.push_back(ch);
    } else {
      out.append(platform::cp437_to_utf8(b));
    }
  }
  return out;
}

std::string json_string(std::string_view cp437) {
  std::string out = "\"";
  for (char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (b < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", b);
      out += buf;
    } else if (b < 127) {
      out.push_back(ch);
    } else {
      out.append(platform::cp437_to_utf8(b));
    }
  }
  out.push_back('"');
  return out;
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

bool open_tool_disc(const ToolArgs& args, const ToolHost& host, ToolDisc& disc, const char* command, ToolOutput& out) {
  std::string error;
  const std::optional<platform::DiscSource> source = host.disc(args.disc, error);
  if (!source || !disc.open(*source, error)) {
    // A reason from the disc's own reading names the image already; the others name the disc here.
    const bool named = !source || !disc.read_error().empty() || args.disc.empty();
    out.err += std::string("qf ") + command + ": " + (named ? "" : args.disc + ": ") + error + "\n";
    out.code = TOOL_USAGE_ERROR;
    return false;
  }
  return true;
}

}  // namespace qf
