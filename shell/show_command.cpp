#include "shell/show_command.h"

#include "catalogue/catalogue.h"
#include "documents/document_header.h"
#include "documents/document_store.h"
#include "export/document_text.h"
#include "format/user_text.h"

#include <memory>

namespace qf {

namespace {

// The pieces of the body written in the room kept for them: a line's, but for the longest.
constexpr std::size_t ROOM_PIECE_MAX = 4096;

// The body's lines one after another, as the viewer's rows show them from the top of the text
// to its end (lines are never cut here: a terminal or a pager scrolls sideways itself, and a
// line that runs on without a line end comes whole). The text is written straight into `out`,
// whose room is taken once, and handed on as it grows, so that a vast document never lies in
// memory whole.
void body_text(DocumentFile& f, std::int32_t body_position, ToolOutput& out, const ToolHost& host) {
  constexpr std::size_t HAND_ON_AT = 1 << 18;  // with its room, held in the processor's nearer cache
  constexpr std::size_t PIECE_ROOM = 3 * ROOM_PIECE_MAX + 2;  // a piece's UTF-8 and its line end
  if (host.flush && host.write_out) {
    // Written from room of its own, taken once: nothing is copied into `out` on the way.
    host.flush(out);
    const auto room = std::make_unique_for_overwrite<char[]>(HAND_ON_AT + PIECE_ROOM);
    char* const begin = room.get();
    char* d = begin;
    std::string long_piece;
    const auto hand_on = [&] {
      host.write_out({begin, static_cast<std::size_t>(d - begin)});
      d = begin;
    };
    for_each_body_piece(f, body_position, [&](std::string_view text, bool line_ends) {
      if (text.size() > ROOM_PIECE_MAX) {
        hand_on();
        long_piece.clear();
        append_disc_text(long_piece, text);
        host.write_out(long_piece);
      } else {
        d = write_disc_text(d, text);
      }
      if (line_ends) *d++ = '\n';
      if (static_cast<std::size_t>(d - begin) >= HAND_ON_AT) hand_on();
    });
    if (!f.failed()) hand_on();  // a text that breaks off keeps what is not handed on yet
    return;
  }
  std::string& o = out.out;
  std::size_t used = o.size();
  std::size_t handed = used;  // what `o` held when it last had room made
  o.resize(used + HAND_ON_AT + PIECE_ROOM);
  for_each_body_piece(f, body_position, [&](std::string_view text, bool line_ends) {
    if (text.size() > ROOM_PIECE_MAX) {
      o.resize(used);
      append_disc_text(o, text);
      used = o.size();
      o.resize(used + PIECE_ROOM);
    } else {
      used = static_cast<std::size_t>(write_disc_text(o.data() + used, text) - o.data());
    }
    if (line_ends) o[used++] = '\n';
    if (used - handed >= HAND_ON_AT) {  // without a host to hand it to, the room grows
      o.resize(used);
      if (host.flush) host.flush(out);
      used = o.size();
      handed = used;
      o.resize(used + HAND_ON_AT + PIECE_ROOM);
    } else if (o.size() < used + PIECE_ROOM) {
      o.resize(used + PIECE_ROOM);
    }
  });
  o.resize(used);
}

// The body as one JSON string, handed on as it grows, like the text.
void body_json(DocumentFile& f, std::int32_t body_position, ToolOutput& out, const ToolHost& host) {
  constexpr std::size_t HAND_ON_AT = 1 << 20;
  out.out += "\"";
  for_each_body_piece(f, body_position, [&](std::string_view text, bool line_ends) {
    const std::string quoted = disc_json(text);
    out.out.append(quoted, 1, quoted.size() - 2);
    if (line_ends) out.out += "\\n";
    if (host.flush && out.out.size() >= HAND_ON_AT) host.flush(out);
  });
  out.out += "\"";
}

// {"title", "authors": [], "subject", "journal", "volume", "date", "id", "comments": [],
// "selections": [{"description", "name", "clip"}]}: every field, empty where the header has none.
std::string header_json(const DocumentHeader& h) {
  auto list = [](const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ", ") + disc_json(values[i]);
    return out + "]";
  };
  std::string out = "{\"title\": " + disc_json(h.title) + ", \"authors\": " + list(h.authors) +
                    ", \"subject\": " + disc_json(h.subject) + ", \"journal\": " + disc_json(h.journal) +
                    ", \"volume\": " + disc_json(h.volume) + ", \"date\": " + disc_json(h.date) +
                    ", \"id\": " + disc_json(h.unique_id) + ", \"comments\": " + list(h.comments) + ", \"selections\": [";
  for (std::size_t i = 0; i < h.selections.size(); ++i) {
    const Selection& s = h.selections[i];
    out += std::string(i == 0 ? "" : ", ") + "{\"description\": " + disc_json(s.description) + ", \"name\": " +
           disc_json(s.name) + ", \"clip\": " + disc_json(s.name2) + "}";
  }
  return out + "]}";
}

std::string header_text(const DocumentHeader& h) {
  std::string out;
  auto field = [&out](std::string_view name, const std::string& value) {
    if (!value.empty()) out += std::string(name) + ": " + disc_text(value) + "\n";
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

// The contents, an entry a line indented by level; each leaf with what it opens.
void list_entries(const std::vector<ContentsEntry>& entries, int level, std::string& out) {
  for (const ContentsEntry& e : entries) {
    out += std::string(static_cast<std::size_t>(2 * level), ' ') + disc_text(e.text);
    if (e.leaf) out += "  = " + disc_text(e.name) + (e.audio.empty() ? "" : " + " + disc_text(e.audio));
    out += "\n";
    list_entries(e.children, level + 1, out);
  }
}

// The same as JSON: [{"text", "name", "clip"} for a leaf, {"text", "entries": [...]} for a
// heading].
void list_entries_json(const std::vector<ContentsEntry>& entries, std::string& out) {
  out += "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ContentsEntry& e = entries[i];
    out += std::string(i == 0 ? "" : ", ") + "{\"text\": " + disc_json(e.text);
    if (e.leaf) {
      out += ", \"name\": " + disc_json(e.name) + ", \"clip\": " + disc_json(e.audio);
    } else {
      out += ", \"entries\": ";
      list_entries_json(e.children, out);
    }
    out += "}";
  }
  out += "]";
}

// Why a name that is no text document or table cannot be shown.
std::string not_shown(const std::string& name, DocumentKind kind) {
  if (is_picture_kind(kind)) return name + " is a figure, which qf show does not print (qf export writes figures as PNG files)";
  if (is_audio_kind(kind)) return name + " is an audio clip, which qf show does not print (qf export writes clips as audio files)";
  if (kind == DocumentKind::fli) return name + " is an animation, which qf show does not print";
  return "the disc holds no document named '" + host_text(name) +
         "': a document's name is the one qf search and qf list give, such as KJ001.txt";
}

}  // namespace

std::string show_command_usage() {
  return "Usage: qf show [--disc DISC] [--header] [--json] NAME\n"
         "Prints a document or table of the disc (NAME as the contents and qf search name it, such\n"
         "as KJ001.txt): its text line by line as the viewer shows it, or with --header its fields.\n"
         "\n"
         "  --disc DISC   the disc: a folder, a disc image (.iso, .cue, .chd, .ccd, .toc, .nrg, .mds)\n"
         "                or a CD-ROM drive (default: the demo disc)\n"
         "  --header      the header's fields (Title, Author, Subject, ...) instead of the text\n"
         "  --json        one JSON object: {\"name\", \"header\": {\"title\", \"authors\", \"subject\",\n"
         "                \"journal\", \"volume\", \"date\", \"id\", \"comments\", \"selections\"}, \"text\"}\n"
         "                (the text's lines joined with \\n; no text with --header)\n"
         "Exit status: 0, or 2 on a usage or disc error or a name the disc does not hold.\n";
}

ToolOutput run_show_command(const std::vector<std::string>& args, const ToolHost& host) {
  ToolOutput out;
  ToolArgs a;
  std::string error;
  auto usage_error = [&](const std::string& message) {
    out.error("show", message);
    out.code = TOOL_USAGE_ERROR;
    return out;
  };
  if (!split_tool_args(args, {}, {"--header", "--json"}, a, error)) return usage_error(error);
  if (a.help) {
    out.out = show_command_usage();
    return out;
  }
  if (a.operands.size() != 1) return usage_error("give one document name (see qf show --help)");
  const std::string& name = a.operands[0];
  const DocumentKind kind = document_kind(name);
  bool header_only = false, json = false;
  for (const auto& option : a.options) {
    header_only = header_only || option.first == "--header";
    json = json || option.first == "--json";
  }
  if (name.empty() || name.size() > static_cast<std::size_t>(DOCUMENT_NAME_MAX) ||
      name.find_first_of("\\/:") != std::string::npos || !is_text_kind(kind))
    return usage_error(not_shown(name, kind));

  ToolDisc disc;
  if (!open_tool_disc(a, host, disc, "show", out)) return out;
  DocumentStore& store = disc.store();
  DocumentFile f = store.open(name);
  // Tables and texts named by a document are files of their own in either layout; a document
  // that could not be read where it lies is not looked for elsewhere.
  if (!f && f.missing()) f = store.open_file(store.selection_path(name), ReadMode::binary);
  if (!f) return usage_error(f.missing() ? "the disc holds no document " + name : f.fault().reason);
  const DocumentHeader header = read_document_header(f);
  if (f.failed()) return usage_error(f.fault().reason);
  if (json) {
    // {"name", "header": {...}, "text": TEXT}; the text only without --header.
    out.out = "{\"name\": " + host_json(name) + ", \"header\": " + header_json(header);
    if (!header_only) {
      out.out += ", \"text\": ";
      body_json(f, header.body_position, out, host);
    }
    out.out += "}\n";
  } else if (header_only) {
    out.out = header_text(header);
  } else {
    body_text(f, header.body_position, out, host);
  }
  // A text that breaks off is no text: what is not handed on yet is dropped, and the reason
  // says where it stopped.
  if (f.failed()) {
    out.out.clear();
    return usage_error(f.fault().reason);
  }
  return out;
}

std::string list_command_usage() {
  return "Usage: qf list [--disc DISC] [--json]\n"
         "Prints the databases of the disc and their contents: an entry a line, indented by level,\n"
         "each leaf with the name of what it opens (and its audio clip after +).\n"
         "\n"
         "  --disc DISC   the disc: a folder, a disc image (.iso, .cue, .chd, .ccd, .toc, .nrg, .mds)\n"
         "                or a CD-ROM drive (default: the demo disc)\n"
         "  --json        one JSON object: {\"packed\", \"documents\", \"records\", \"databases\": [{\"code\",\n"
         "                \"title\", \"kind\", \"contents\"}]}, each entry {\"text\", \"name\", \"clip\"} or\n"
         "                {\"text\", \"entries\": [...]}\n"
         "Exit status: 0, or 2 on a usage or disc error.\n";
}

ToolOutput run_list_command(const std::vector<std::string>& args, const ToolHost& host) {
  ToolOutput out;
  ToolArgs a;
  std::string error;
  if (!split_tool_args(args, {}, {"--json"}, a, error) || (!a.help && !a.operands.empty())) {
    out.error("list", error.empty() ? "takes no operands (see qf list --help)" : error);
    out.code = TOOL_USAGE_ERROR;
    return out;
  }
  if (a.help) {
    out.out = list_command_usage();
    return out;
  }
  ToolDisc disc;
  if (!open_tool_disc(a, host, disc, "list", out)) return out;
  Catalogue& c = disc.catalogue();
  const int records = c.record_count();
  const std::size_t documents = c.document_count();
  auto kind_of = [&c](const DatabaseEntry& e) {
    std::string kind;
    if (e.section > 0 && c.read_record(e.section) == 0) {
      kind = c.record().first_code;
      kind.erase(kind.find_last_not_of(' ') + 1);
    }
    return kind;
  };
  if (!a.options.empty()) {
    // {"packed", "documents", "records", "databases": [{"code", "title", "kind", "contents"}]}
    out.out = std::string("{\"packed\": ") + (c.packed() ? "true" : "false") + ", \"documents\": " +
              std::to_string(documents) + ", \"records\": " + std::to_string(records) + ", \"databases\": [";
    for (int i = 0; i < c.database_count(); ++i) {
      const DatabaseEntry& e = c.database(i);
      out.out += std::string(i == 0 ? "" : ", ") + "{\"code\": " + disc_json(e.code) + ", \"title\": " +
                 disc_json(e.title) + ", \"kind\": " + disc_json(kind_of(e)) + ", \"contents\": ";
      list_entries_json(c.contents_tree(i), out.out);
      out.out += "}";
    }
    out.out += "]}\n";
    // A listing the catalogue could not give whole is none.
    if (catalogue_failed(disc, "list", out)) out.out.clear();
    return out;
  }
  out.out += c.packed() ? "Documents in packages\n" : "Documents in files\n";
  out.out += std::to_string(documents) + (documents == 1 ? " document, " : " documents, ") + std::to_string(records) +
             " catalogue records\n";
  for (int i = 0; i < c.database_count(); ++i) {
    const DatabaseEntry& e = c.database(i);
    out.out += "\n" + disc_text(e.code) + ": " + disc_text(e.title) + "  [" + disc_text(kind_of(e)) + "]\n";
    list_entries(c.contents_tree(i), 1, out.out);
  }
  if (catalogue_failed(disc, "list", out)) out.out.clear();
  return out;
}

}  // namespace qf
