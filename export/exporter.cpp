#include "export/exporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "documents/document_header.h"
#include "export/clip_audio.h"
#include "export/document_text.h"
#include "export/export_files.h"
#include "export/figure_png.h"
#include "export/table_cells.h"
#include "export/text_forms.h"
#include "format/clip_format.h"

namespace qf {

namespace {

// A table is cut into cells from all its lines at once; a larger one is given as text, read as
// it goes, so that a table file of any size is exported in bounded memory.
constexpr long TABLE_CELLS_MOST = 4L << 20;

using platform::OutputFile;

// Puts text into a file, remembering the first write that failed.
struct Writer {
  OutputFile& file;
  bool ok = true;
  void put(std::string_view s) {
    if (ok) ok = file.write(s);
  }
};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string numbered(std::string_view stem, int n, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return std::string(stem) + buf;
}

bool is_plain_code(std::string_view code) {
  if (code.empty() || code.size() > 8) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool is_number(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }) &&
         std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view STYLE =
    "body{font-family:system-ui,sans-serif;line-height:1.5;margin:0 auto;max-width:52rem;padding:1rem;"
    "overflow-wrap:break-word}\n"
    "nav.trail{font-size:.9rem;margin-bottom:1rem}\n"
    "nav ul{padding-left:1.2rem}\n"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem}\n"
    "dt{font-weight:bold}\ndd{margin:0}\n"
    "img{max-width:100%;height:auto}\n"
    "table{border-collapse:collapse;display:block;overflow-x:auto}\n"
    "th,td{border:1px solid #bbb;padding:.2rem .5rem;vertical-align:top;text-align:left}\n"
    "td.n{text-align:right}\n";

// The start of an HTML page; `up` leads from the page to the output's root.
void page_start(Writer& w, std::string_view title_html, std::string_view up) {
  w.put("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  w.put(title_html);
  w.put("</title>\n<link rel=\"stylesheet\" href=\"");
  w.put(up);
  w.put("style.css\">\n</head>\n<body>\n");
}

void page_end(Writer& w) { w.put("</body>\n</html>\n"); }

// A document's lines as paragraphs: an empty line ends one, the lines within one are kept.
class Paragraphs {
 public:
  Paragraphs(Writer& w, bool html) : w_(w), html_(html) {}
  // A piece of a line, `line_ends` on its last: the blanks that begin the line are counted until
  // its text begins, as a line of blanks alone ends a paragraph.
  void piece(std::string_view text, bool line_ends) {
    if (!started_) {
      const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
      lead_ += lead;
      if (lead < text.size()) {
        start_line();
        text.remove_prefix(lead);
        w_.put(html_ ? html_text(text) : markdown_text(text, true));
        started_ = true;
      } else if (line_ends) {
        if (open_ && html_) w_.put("</p>\n");
        if (open_) ended_ = true;
        open_ = false;
      }
    } else {
      w_.put(html_ ? html_text(text) : markdown_text(text, false));
    }
    if (!line_ends) return;
    if (started_) open_ = true;
    started_ = false;
    lead_ = 0;
  }
  void end() {
    if (open_) w_.put(html_ ? "</p>\n" : "\n");
    open_ = false;
  }

 private:
  // What joins the line to the one before, and its indent (written a stretch at a time, as a
  // line may begin with any number of blanks).
  void start_line() {
    if (html_) w_.put(open_ ? "<br>\n" : "<p>");
    else w_.put(open_ ? "  \n" : ended_ ? "\n\n" : "");
    const std::string_view space = html_ || lead_ >= 4 ? "&nbsp;" : " ";
    constexpr std::size_t STRETCH = 1024;
    std::string stretch;
    for (std::size_t i = 0; i < std::min(lead_, STRETCH); ++i) stretch += space;
    for (std::size_t left = lead_; left > 0; left -= std::min(left, STRETCH))
      w_.put(std::string_view(stretch).substr(0, std::min(left, STRETCH) * space.size()));
  }

  Writer& w_;
  bool html_;
  bool open_ = false;
  bool ended_ = false;
  bool started_ = false;  // the current line's text has begun
  std::size_t lead_ = 0;  // the current line's leading blanks so far
};

enum class AssetKind { table, text, figure, clip };

struct Asset {
  AssetKind kind = AssetKind::table;
  bool ok = false;
  std::string file;        // the asset's file in the database's folder
  std::string page;        // what a link opens: its page (HTML) or the file itself
  std::string title;       // code page 437
  std::string clip_file;   // a figure's clip
  std::string note;        // why it is missing (UTF-8), for a clip left out
};

class DatabaseExport {
 public:
  DatabaseExport(const ExportInput& in, const ExportOptions& o, platform::OutputFolder& out, ExportReport& r,
                 const ExportDatabase& db, std::string folder)
      : in_(in), o_(o), out_(out), r_(r), db_(db), folder_(std::move(folder)),
        ext_(o.format == ExportFormat::html ? ".html" : ".md") {
    for (std::size_t i = 0; i < db.documents.size(); ++i) doc_index_.emplace(upper(db.documents[i].name), i);
    std::vector<std::string> path;
    note_paths(db.contents, path, -1);
  }

  // A JSON line (or two, with --bulk) a document.
  void json_lines(Writer& w, const ExportProgress& progress) {
    int done = 0;
    for (const CatalogueDocument& d : db_.documents) {
      json_document(w, d);
      if (progress) progress(db_, ++done, static_cast<int>(db_.documents.size()));
    }
  }

  // `titles` gets an entry of the site's title search for each page written.
  void files(const ExportProgress& progress, std::string& titles) {
    int done = 0;
    for (const CatalogueDocument& d : db_.documents) {
      document_page(d);
      if (progress) progress(db_, ++done, static_cast<int>(db_.documents.size()));
      if (html() && written(d.number))
        titles += "[" + json_string(in_folder(page_of(d))) + "," + json_text(d.title.empty() ? d.name : d.title) + "," +
                  json_text(db_.code) + "],\n";
    }
    index_page();
  }

 private:
  bool html() const { return o_.format == ExportFormat::html; }
  std::string page_of(const CatalogueDocument& d) const { return numbered("", d.number, 5) + ext_; }
  std::string in_folder(std::string_view file) const { return folder_ + "/" + std::string(file); }

  void fail(std::string_view name, std::string_view why) {
    r_.failures.push_back(disc_text(db_.code) + " " + disc_text(name) + ": " + std::string(why));
  }

  // Each heading's path from the root is kept once; a leaf names the path it stands under.
  void note_paths(const std::vector<ContentsEntry>& entries, std::vector<std::string>& path, int under) {
    for (const ContentsEntry& e : entries) {
      if (e.leaf && !e.name.empty()) path_of_.emplace(upper(e.name), under);
      if (e.children.empty()) continue;
      path.push_back(e.text);
      path_list_.push_back(path);
      note_paths(e.children, path, static_cast<int>(path_list_.size()) - 1);
      path.pop_back();
    }
  }

  const std::vector<std::string>& contents_path(std::string_view name) const {
    static const std::vector<std::string> none;
    const auto at = path_of_.find(upper(name));
    return at == path_of_.end() || at->second < 0 ? none : path_list_[static_cast<std::size_t>(at->second)];
  }

  bool written(int number) const {
    return number >= 0 && static_cast<std::size_t>(number) < written_.size() && written_[static_cast<std::size_t>(number)];
  }

  // ---- the figures, tables, texts and clips, each written once

  // "X:\QF\dddd\name" with the directory of the document `in` instead of dddd.
  std::string in_documents_directory(const std::string& path, std::string_view in) const {
    const std::string dir = document_directory(in);
    if (path.size() < 10 || dir.size() < 8) return path;
    std::string p = path;
    p.replace(6, 4, dir.substr(4, 4));
    return p;
  }

  // Where a selection's file may lie: in the directory its name gives, else in that of the
  // document naming it; a contents entry's in the document layout first.
  std::vector<std::string> places(std::string_view name, std::string_view from_document) const {
    std::vector<std::string> p;
    const std::string selection = in_.store.selection_path(name);
    if (from_document.empty()) p.push_back(std::string(1, in_.store.disc_drive()) + ":" + document_path(name));
    p.push_back(selection);
    if (!from_document.empty()) p.push_back(in_documents_directory(selection, from_document));
    p.erase(std::unique(p.begin(), p.end()), p.end());
    return p;
  }

  std::string next_name(AssetKind kind) {
    switch (kind) {
      case AssetKind::table: return numbered("table-", ++tables_, 3);
      case AssetKind::text: return numbered("text-", ++texts_, 3);
      case AssetKind::figure: return numbered("figure-", ++figures_, 3);
      case AssetKind::clip: return numbered("clip-", ++clips_, 3);
    }
    return {};
  }

  const Asset& clip(std::string_view name) {
    const std::string key = "clip|" + upper(name);
    if (const auto at = assets_.find(key); at != assets_.end()) return at->second;
    Asset a;
    a.kind = AssetKind::clip;
    a.title = std::string(name);
    const std::optional<ClipSpan> span = clip_span(name);
    const char* extension = o_.audio == platform::AudioFileFormat::flac ? ".flac" : ".wav";
    if (!span) {
      fail(name, "not an audio clip's name");
    } else if (!in_.audio) {
      a.note = in_.audio_missing.empty()
                   ? "This clip is on the disc's audio track, which this disc has not."
                   : "This clip is on the disc's audio track, which cannot be read: " + in_.audio_missing + ".";
      ++r_.clips_left_out;
    } else if (!in_.encoder) {
      fail(name, "audio files cannot be written here (the module qf-file-encoders.so is missing)");
    } else {
      a.file = next_name(AssetKind::clip) + extension;
      std::string error;
      a.ok = write_export_file(out_, in_folder(a.file),
                               [&](OutputFile& f, std::string& why) {
                                 return write_clip(f, *in_.audio, *in_.encoder, *span, o_.audio, why);
                               },
                               error);
      if (a.ok) ++r_.clips;
      else fail(name, error);
    }
    a.page = a.file;
    return assets_.emplace(key, std::move(a)).first->second;
  }

  const Asset& figure(std::string_view name, std::string_view sound, std::string_view title, std::string_view from) {
    // The figure is known by the file that opens, wherever it was named from.
    std::vector<std::string> at = places(name, from);
    const auto opens = std::find_if(at.begin(), at.end(), [this](const std::string& p) {
      return open_image(in_.store, p).status() != ImageStatus::not_found;
    });
    if (opens != at.end()) at = {*opens};
    std::string key = "figure|" + upper(sound);
    for (const std::string& p : at) key += "|" + upper(p);
    if (const auto found = assets_.find(key); found != assets_.end()) return found->second;
    Asset a;
    a.kind = AssetKind::figure;
    a.title = std::string(title);
    FigureFrame frame;
    std::string png, error;
    bool drawn = draw_figure(in_.store, at, frame, error);
    if (drawn && !in_.png) {
      error = "figures cannot be written here (the module qf-file-encoders.so is missing)";
      drawn = false;
    }
    if (!drawn || !png_of_frame(frame, *in_.png, png, error)) {
      fail(name, error);
      return assets_.emplace(key, std::move(a)).first->second;
    }
    const std::string stem = next_name(AssetKind::figure);
    a.file = stem + ".png";
    a.ok = write_export_text(out_, in_folder(a.file), png, error);
    if (!a.ok) {
      fail(name, error);
      return assets_.emplace(key, std::move(a)).first->second;
    }
    ++r_.figures;
    if (!sound.empty()) {
      const Asset& c = clip(sound);
      if (c.ok) a.clip_file = c.file;
      else a.note = c.note;
    }
    a.page = a.file;
    if (html()) {
      a.page = stem + ".html";
      std::string page;
      figure_page(a, page);
      if (!write_export_text(out_, in_folder(a.page), page, error)) fail(name, error);
    }
    return assets_.emplace(key, std::move(a)).first->second;
  }

  void figure_page(const Asset& a, std::string& page) {
    struct StringFile : OutputFile {
      std::string& s;
      explicit StringFile(std::string& into) : s(into) {}
      bool write(const void* d, std::size_t n) override {
        s.append(static_cast<const char*>(d), n);
        return true;
      }
      bool seek(std::int64_t) override { return false; }
      std::int64_t tell() override { return static_cast<std::int64_t>(s.size()); }
      std::int64_t length() override { return static_cast<std::int64_t>(s.size()); }
      std::size_t read(void*, std::size_t) override { return 0; }
    } f(page);
    Writer w{f};
    const std::string title = html_text(a.title);
    page_start(w, title, "../");
    trail(w);
    w.put("<main>\n<h1>" + title + "</h1>\n<figure>\n<img src=\"" + a.file + "\" alt=\"" + title +
          "\" width=\"640\" height=\"480\">\n<figcaption>" + title + "</figcaption>\n</figure>\n");
    if (!a.clip_file.empty())
      w.put("<p><audio controls src=\"" + a.clip_file + "\"></audio><br><a href=\"" + a.clip_file +
            "\">The figure's sound</a></p>\n");
    else if (!a.note.empty())
      w.put("<p>" + a.note + "</p>\n");
    w.put("</main>\n");
    page_end(w);
  }

  // A table or a text: the file of a selection (`from` the document naming it) or of a
  // contents entry or a catalogue document (`from` empty).
  const Asset& table_or_text(std::string_view name, std::string_view title, std::string_view from) {
    const bool table = document_kind(name) == DocumentKind::table;
    // Known by the file that opens: the document's own in the disc's layout for a contents
    // entry, else the first place that holds the file.
    std::vector<std::string> at = places(name, from);
    DocumentFile f;
    std::string key = table ? "table" : "text";
    if (from.empty()) f = in_.store.open(name);
    if (f) {
      key += "|" + upper(std::string(1, in_.store.disc_drive()) + ":" + document_path(name));
    } else {
      for (std::size_t i = 0; !f && i < at.size(); ++i)
        if ((f = in_.store.open_file(at[i], ReadMode::binary))) at = {at[i]};
      for (const std::string& p : at) key += "|" + upper(p);
    }
    if (const auto found = assets_.find(key); found != assets_.end()) return found->second;
    Asset a;
    a.kind = table ? AssetKind::table : AssetKind::text;
    a.title = std::string(title);
    if (!f) {
      fail(name, "cannot be opened");
      return assets_.emplace(key, std::move(a)).first->second;
    }
    const DocumentHeader header = read_document_header(f);
    if (!header.title.empty()) a.title = header.title;
    a.file = next_name(a.kind) + ext_;
    a.page = a.file;
    std::string error;
    a.ok = write_export_file(out_, in_folder(a.file),
                             [&](OutputFile& file, std::string& why) {
                               Writer w{file};
                               const std::string t = html() ? html_text(a.title) : markdown_line(a.title);
                               if (html()) {
                                 page_start(w, t, "../");
                                 trail(w);
                                 w.put("<main>\n<h1>" + t + "</h1>\n");
                               } else {
                                 w.put("# " + t + "\n\n");
                               }
                               body(w, f, header, table);
                               if (html()) {
                                 w.put("</main>\n");
                                 page_end(w);
                               }
                               if (!w.ok) why = "cannot be written (is the disk full?)";
                               return w.ok;
                             },
                             error);
    if (!a.ok) fail(name, error);
    else ++(table ? r_.tables : r_.texts);
    return assets_.emplace(key, std::move(a)).first->second;
  }

  // A selection or a contents entry: what a link to it opens (null when it could not be made).
  const Asset* item(std::string_view name, std::string_view sound, std::string_view title, std::string_view from) {
    const DocumentKind kind = document_kind(name);
    if (is_audio_kind(kind)) return &clip(name);
    if (is_picture_kind(kind)) return &figure(name, sound, title, from);
    if (kind == DocumentKind::fli) return nullptr;
    return &table_or_text(name, title, from);
  }

  // ---- the pages

  void trail(Writer& w) {
    w.put("<nav class=\"trail\"><a href=\"../index.html\">Databases</a> &rsaquo; <a href=\"index.html\">" +
          html_text(db_.title.empty() ? db_.code : db_.title) + "</a></nav>\n");
  }

  // The text of a document or table after its header.
  void body(Writer& w, DocumentFile& f, const DocumentHeader& header, bool table) {
    if (table && f.length() - header.body_position <= TABLE_CELLS_MOST) {
      std::vector<std::string> lines;
      for_each_body_line(f, header.body_position, [&lines](std::string_view l) { lines.emplace_back(l); });
      table_of(w, table_cells(lines));
      return;
    }
    Paragraphs para(w, html());
    for_each_body_piece(f, header.body_position, [&para](std::string_view text, bool line_ends) { para.piece(text, line_ends); });
    para.end();
  }

  void table_of(Writer& w, const TableCells& t) {
    const auto columns = static_cast<std::size_t>(std::max(1, t.columns));
    if (html()) {
      w.put("<table>\n");
      if (!t.heading.empty()) {
        w.put("<thead>\n");
        for (const auto& row : t.heading) {
          w.put("<tr>");
          for (const std::string& c : row) w.put("<th>" + html_text(c) + "</th>");
          w.put("</tr>\n");
        }
        w.put("</thead>\n");
      }
      w.put("<tbody>\n");
      for (const auto& row : t.rows) {
        w.put("<tr>");
        for (const std::string& c : row) w.put((is_number(c) ? "<td class=\"n\">" : "<td>") + html_text(c) + "</td>");
        w.put("</tr>\n");
      }
      w.put("</tbody>\n</table>\n");
      return;
    }
    // A Markdown table has one heading row: the heading rows' cells of a column are joined.
    std::vector<std::string> head(columns);
    for (const auto& row : t.heading)
      for (std::size_t c = 0; c < row.size() && c < columns; ++c)
        if (!row[c].empty()) head[c] += (head[c].empty() ? "" : " ") + row[c];
    auto md_row = [&w](const std::vector<std::string>& cells) {
      w.put("|");
      for (const std::string& c : cells) w.put(" " + markdown_line(c) + " |");
      w.put("\n");
    };
    md_row(head);
    w.put("|");
    for (std::size_t c = 0; c < columns; ++c) w.put(" --- |");
    w.put("\n");
    for (const auto& row : t.rows) md_row(row);
  }

  void header_fields(Writer& w, const DocumentHeader& h) {
    std::vector<std::pair<std::string_view, std::string>> fields;
    if (!h.title.empty()) fields.emplace_back("Title", h.title);
    for (const std::string& a : h.authors) fields.emplace_back("Author", a);
    if (!h.subject.empty()) fields.emplace_back("Subject", h.subject);
    if (!h.journal.empty()) fields.emplace_back("Journal", h.journal);
    if (!h.volume.empty()) fields.emplace_back("Volume", h.volume);
    if (!h.date.empty()) fields.emplace_back("Date", h.date);
    if (!h.unique_id.empty()) fields.emplace_back("ID", h.unique_id);
    for (const std::string& c : h.comments) fields.emplace_back("Comment", c);
    if (fields.empty()) return;
    w.put("<dl>\n");
    for (const auto& [name, value] : fields) w.put("<dt>" + std::string(name) + "</dt><dd>" + html_text(value) + "</dd>\n");
    w.put("</dl>\n");
  }

  void front_matter(Writer& w, const CatalogueDocument& d, const DocumentHeader& h) {
    auto list = [](const std::vector<std::string>& items) {
      std::string s = "[";
      for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + json_text(items[i]);
      return s + "]";
    };
    w.put("---\ndatabase: " + json_text(db_.code) + "\nname: " + json_text(d.name) +
          "\nnumber: " + std::to_string(d.number) + "\ntitle: " + json_text(d.title) + "\n");
    if (!h.title.empty()) w.put("header_title: " + json_text(h.title) + "\n");
    if (!h.authors.empty()) w.put("authors: " + list(h.authors) + "\n");
    if (!h.subject.empty()) w.put("subject: " + json_text(h.subject) + "\n");
    if (!h.journal.empty()) w.put("journal: " + json_text(h.journal) + "\n");
    if (!h.volume.empty()) w.put("volume: " + json_text(h.volume) + "\n");
    if (!h.date.empty()) w.put("date: " + json_text(h.date) + "\n");
    if (!h.unique_id.empty()) w.put("unique_id: " + json_text(h.unique_id) + "\n");
    if (!h.comments.empty()) w.put("comments: " + list(h.comments) + "\n");
    w.put("contents_path: " + list(contents_path(d.name)) + "\n---\n\n");
  }

  // A link to an item, or its text alone when it could not be made.
  std::string link(const Asset* a, std::string_view text) const {
    if (html()) {
      const std::string t = html_text(text);
      if (!a || !a->ok) return a && !a->note.empty() ? t + " (" + a->note + ")" : t;
      return "<a href=\"" + a->page + "\">" + t + "</a>";
    }
    const std::string t = markdown_line(text);
    if (!a || !a->ok) return a && !a->note.empty() ? t + " (" + a->note + ")" : t;
    return "[" + t + "](" + a->page + ")";
  }

  void document_page(const CatalogueDocument& d) {
    const DocumentKind kind = document_kind(d.name);
    const std::string title = d.title.empty() ? d.name : d.title;
    const bool picture = is_picture_kind(kind);
    const bool audio = is_audio_kind(kind);
    DocumentFile f;
    DocumentHeader header;
    const Asset* shown = nullptr;
    if (picture || audio) {
      shown = item(d.name, {}, title, {});
      if (!shown || !shown->ok) {
        if (!(shown && !shown->note.empty())) return;  // named as a failure already
      }
    } else {
      f = in_.store.open(d.name);
      if (!f) {
        fail(d.name, "cannot be opened");
        return;
      }
      header = read_document_header(f);
    }
    std::string error;
    const bool ok = write_export_file(out_, in_folder(page_of(d)),
                                      [&](OutputFile& file, std::string& why) {
                                        Writer w{file};
                                        if (html()) html_document(w, d, title, header, f, shown, kind);
                                        else markdown_document(w, d, title, header, f, shown, kind);
                                        if (!w.ok) why = "cannot be written (is the disk full?)";
                                        return w.ok;
                                      },
                                      error);
    if (ok) {
      ++r_.documents;
      if (static_cast<std::size_t>(d.number) >= written_.size()) written_.resize(static_cast<std::size_t>(d.number) + 1);
      written_[static_cast<std::size_t>(d.number)] = true;
    } else {
      fail(d.name, error);
    }
  }

  void selections_list(Writer& w, const CatalogueDocument& d, const DocumentHeader& h) {
    if (h.selections.empty()) return;
    w.put(html() ? "<section>\n<h2>Figures, tables and clips</h2>\n<ul>\n" : "\n## Figures, tables and clips\n\n");
    for (const Selection& s : h.selections) {
      const Asset* a = item(s.name, s.name2, s.description, d.name);
      w.put(html() ? "<li>" + link(a, s.description) + "</li>\n" : "- " + link(a, s.description) + "\n");
    }
    if (html()) w.put("</ul>\n</section>\n");
  }

  void shown_item(Writer& w, const Asset* a, std::string_view title) {
    if (!a) return;
    if (!a->ok) {
      w.put(html() ? "<p>" + a->note + "</p>\n" : a->note + "\n");
      return;
    }
    if (a->kind == AssetKind::figure) {
      const std::string t = html_text(title);
      w.put(html() ? "<figure><a href=\"" + a->page + "\"><img src=\"" + a->file + "\" alt=\"" + t +
                         "\" width=\"640\" height=\"480\"></a></figure>\n"
                   : "![" + markdown_line(title) + "](" + a->file + ")\n");
    } else if (a->kind == AssetKind::clip) {
      w.put(html() ? "<p><audio controls src=\"" + a->file + "\"></audio><br><a href=\"" + a->file + "\">The clip</a></p>\n"
                   : "[The clip](" + a->file + ")\n");
    }
  }

  void html_document(Writer& w, const CatalogueDocument& d, const std::string& title, const DocumentHeader& h,
                     DocumentFile& f, const Asset* shown, DocumentKind kind) {
    const std::string t = html_text(title);
    page_start(w, t, "../");
    w.put("<nav class=\"trail\"><a href=\"../index.html\">Databases</a> &rsaquo; <a href=\"index.html\">" +
          html_text(db_.title.empty() ? db_.code : db_.title) + "</a>");
    for (const std::string& p : contents_path(d.name)) w.put(" &rsaquo; " + html_text(p));
    w.put("</nav>\n<main>\n<h1>" + t + "</h1>\n");
    header_fields(w, h);
    if (f) {
      w.put("<div class=\"text\">\n");
      body(w, f, h, kind == DocumentKind::table);
      w.put("</div>\n");
    }
    shown_item(w, shown, title);
    selections_list(w, d, h);
    w.put("</main>\n");
    page_end(w);
  }

  void markdown_document(Writer& w, const CatalogueDocument& d, const std::string& title, const DocumentHeader& h,
                         DocumentFile& f, const Asset* shown, DocumentKind kind) {
    front_matter(w, d, h);
    w.put("# " + markdown_line(title) + "\n\n");
    if (f) body(w, f, h, kind == DocumentKind::table);
    shown_item(w, shown, title);
    selections_list(w, d, h);
  }

  // ---- the database's contents

  void contents_html(Writer& w, const std::vector<ContentsEntry>& entries) {
    w.put("<ul>\n");
    for (const ContentsEntry& e : entries) {
      w.put("<li>" + (e.name.empty() ? html_text(e.text) : link(leaf(e), e.text)));
      if (!e.children.empty()) {
        w.put("\n");
        contents_html(w, e.children);
      }
      w.put("</li>\n");
    }
    w.put("</ul>\n");
  }

  void contents_markdown(Writer& w, const std::vector<ContentsEntry>& entries, int level) {
    for (const ContentsEntry& e : entries) {
      w.put(std::string(static_cast<std::size_t>(2 * level), ' ') + "- " +
            (e.name.empty() ? markdown_line(e.text) : link(leaf(e), e.text)) + "\n");
      contents_markdown(w, e.children, level + 1);
    }
  }

  // What a contents leaf opens: its catalogue document's page, else its figure, table or clip.
  const Asset* leaf(const ContentsEntry& e) {
    const auto at = doc_index_.find(upper(e.name));
    if (at != doc_index_.end()) {
      const CatalogueDocument& d = db_.documents[at->second];
      leaf_link_.ok = written(d.number);
      leaf_link_.page = page_of(d);
      return &leaf_link_;
    }
    return item(e.name, e.audio, e.text, {});
  }

  void index_page() {
    std::vector<const CatalogueDocument*> loose;
    for (const CatalogueDocument& d : db_.documents)
      if (path_of_.find(upper(d.name)) == path_of_.end() && written(d.number)) loose.push_back(&d);
    const std::string title = db_.title.empty() ? db_.code : db_.title;
    std::string error;
    const bool ok = write_export_file(
        out_, in_folder("index" + ext_),
        [&](OutputFile& file, std::string& why) {
          Writer w{file};
          if (html()) {
            page_start(w, html_text(title), "../");
            w.put("<nav class=\"trail\"><a href=\"../index.html\">Databases</a></nav>\n<main>\n<h1>" +
                  html_text(title) + "</h1>\n<nav aria-label=\"Contents\">\n");
            contents_html(w, db_.contents);
            w.put("</nav>\n");
            if (!loose.empty()) {
              w.put("<h2>Documents not in the contents</h2>\n<ul>\n");
              for (const CatalogueDocument* d : loose)
                w.put("<li><a href=\"" + page_of(*d) + "\">" + html_text(d->title.empty() ? d->name : d->title) +
                      "</a></li>\n");
              w.put("</ul>\n");
            }
            w.put("</main>\n");
            page_end(w);
          } else {
            w.put("# " + markdown_line(title) + "\n\n");
            contents_markdown(w, db_.contents, 0);
            if (!loose.empty()) {
              w.put("\n## Documents not in the contents\n\n");
              for (const CatalogueDocument* d : loose)
                w.put("- [" + markdown_line(d->title.empty() ? d->name : d->title) + "](" + page_of(*d) + ")\n");
            }
          }
          if (!w.ok) why = "cannot be written (is the disk full?)";
          return w.ok;
        },
        error);
    if (!ok) fail("contents", error);
  }

  // ---- JSON Lines

  void json_document(Writer& w, const CatalogueDocument& d) {
    const DocumentKind kind = document_kind(d.name);
    DocumentFile f;
    DocumentHeader h;
    if (!is_picture_kind(kind) && !is_audio_kind(kind) && kind != DocumentKind::fli) {
      f = in_.store.open(d.name);
      if (!f) {
        fail(d.name, "cannot be opened");
        return;
      }
      h = read_document_header(f);
    }
    auto list = [](const std::vector<std::string>& items) {
      std::string s = "[";
      for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + json_text(items[i]);
      return s + "]";
    };
    if (o_.bulk)
      w.put("{\"index\":{\"_index\":" + host_json(o_.bulk_index) + ",\"_id\":" + json_text(db_.code + "-" + d.name) +
            "}}\n");
    w.put("{\"database\":" + json_text(db_.code) + ",\"name\":" + json_text(d.name) +
          ",\"number\":" + std::to_string(d.number) + ",\"title\":" + json_text(d.title) +
          ",\"header_title\":" + json_text(h.title) + ",\"authors\":" + list(h.authors) +
          ",\"subject\":" + json_text(h.subject) + ",\"journal\":" + json_text(h.journal) +
          ",\"volume\":" + json_text(h.volume) + ",\"date\":" + json_text(h.date) +
          ",\"unique_id\":" + json_text(h.unique_id) + ",\"comments\":" + list(h.comments) +
          ",\"contents_path\":" + list(contents_path(d.name)) + ",\"text\":\"");
    if (f) {
      bool first = true;
      bool line_start = true;
      for_each_body_piece(f, h.body_position, [&](std::string_view text, bool line_ends) {
        std::string s = json_text(text);
        // The piece's string without its quotes, after the line end that joins its line.
        w.put((first || !line_start ? "" : "\\n") + s.substr(1, s.size() - 2));
        first = false;
        line_start = line_ends;
      });
    }
    w.put("\"}\n");
    if (w.ok) ++r_.documents;
  }

  const ExportInput& in_;
  const ExportOptions& o_;
  platform::OutputFolder& out_;
  ExportReport& r_;
  const ExportDatabase& db_;
  std::string folder_;
  std::string ext_;
  std::map<std::string, std::size_t> doc_index_;
  std::map<std::string, int> path_of_;  // a leaf's name: its path in path_list_, -1 for the root
  std::vector<std::vector<std::string>> path_list_;
  std::map<std::string, Asset> assets_;
  Asset leaf_link_;                   // the link a contents entry to a document makes
  std::vector<bool> written_;         // by document number: its page was written
  int tables_ = 0, texts_ = 0, figures_ = 0, clips_ = 0;
};

void root_index(const ExportInput& in, const ExportOptions& o, const std::vector<std::string>& folders,
                platform::OutputFolder& out, ExportReport& r) {
  const bool html = o.format == ExportFormat::html;
  std::string error;
  const bool ok = write_export_file(
      out, html ? "index.html" : "index.md",
      [&](OutputFile& file, std::string& why) {
        Writer w{file};
        if (html) {
          page_start(w, "Databases", "");
          w.put("<main>\n<h1>Databases</h1>\n<ul>\n");
        } else {
          w.put("# Databases\n\n");
        }
        for (std::size_t i = 0; i < in.databases.size(); ++i) {
          const ExportDatabase& db = in.databases[i];
          const std::string count = std::to_string(db.documents.size()) + (db.documents.size() == 1 ? " document" : " documents");
          if (html)
            w.put("<li><a href=\"" + folders[i] + "/index.html\">" + html_text(db.title.empty() ? db.code : db.title) +
                  "</a> (" + count + ")</li>\n");
          else
            w.put("- [" + markdown_line(db.title.empty() ? db.code : db.title) + "](" + folders[i] + "/index.md) (" +
                  count + ")\n");
        }
        if (html) {
          w.put("</ul>\n<p><a href=\"search.html\">Search the titles</a></p>\n</main>\n");
          page_end(w);
        }
        if (!w.ok) why = "cannot be written (is the disk full?)";
        return w.ok;
      },
      error);
  if (!ok) r.failures.push_back(error);
  if (html && !write_export_text(out, "style.css", STYLE, error)) r.failures.push_back(error);
}

constexpr std::string_view SEARCH_SCRIPT =
    "\"use strict\";\n"
    "(function () {\n"
    "  var q = document.getElementById(\"q\"), hits = document.getElementById(\"hits\"),\n"
    "      count = document.getElementById(\"count\");\n"
    "  function show() {\n"
    "    var words = q.value.toLowerCase().split(/\\s+/).filter(Boolean), n = 0;\n"
    "    hits.textContent = \"\";\n"
    "    count.textContent = \"\";\n"
    "    if (!words.length) return;\n"
    "    QF_TITLES.forEach(function (t) {\n"
    "      var title = t[1].toLowerCase();\n"
    "      if (!words.every(function (w) { return title.indexOf(w) >= 0; }) || ++n > 200) return;\n"
    "      var li = document.createElement(\"li\"), a = document.createElement(\"a\");\n"
    "      a.href = t[0];\n"
    "      a.textContent = t[1] + \" (\" + t[2] + \")\";\n"
    "      li.appendChild(a);\n"
    "      hits.appendChild(li);\n"
    "    });\n"
    "    count.textContent = n + (n === 1 ? \" title\" : \" titles\") + (n > 200 ? \", the first 200 shown\" : \"\");\n"
    "  }\n"
    "  var given = new URLSearchParams(location.search).get(\"q\");\n"
    "  if (given) q.value = given;\n"
    "  q.addEventListener(\"input\", show);\n"
    "  show();\n"
    "})();\n";

// A search of the documents' titles, over an index the page's script loads; without
// JavaScript the page says so and the contents lead to every document.
void search_page(const std::string& titles, platform::OutputFolder& out, ExportReport& r) {
  std::string error;
  if (!write_export_text(out, "search-index.js", "var QF_TITLES = [\n" + titles + "];\n", error) ||
      !write_export_text(out, "search.js", SEARCH_SCRIPT, error)) {
    r.failures.push_back(error);
    return;
  }
  std::string page;
  page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Search the titles</title>\n"
          "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
          "<nav class=\"trail\"><a href=\"index.html\">Databases</a></nav>\n<main>\n<h1>Search the titles</h1>\n"
          "<form role=\"search\" action=\"search.html\"><label for=\"q\">Words of a title</label>\n"
          "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\"></form>\n"
          "<noscript><p>The search needs JavaScript; the contents of each database lead to every document "
          "without it.</p></noscript>\n<p id=\"count\"></p>\n<ol id=\"hits\"></ol>\n"
          "<script src=\"search-index.js\"></script>\n<script src=\"search.js\"></script>\n</main>\n</body>\n</html>\n";
  if (!write_export_text(out, "search.html", page, error)) r.failures.push_back(error);
}

}  // namespace

std::vector<std::string> database_folders(const std::vector<ExportDatabase>& databases) {
  std::vector<std::string> folders;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < databases.size(); ++i) {
    std::string f = databases[i].code;
    if (!is_plain_code(f) || taken.count(upper(f)) != 0) f = "database-" + std::to_string(i + 1);
    taken.insert(upper(f));
    folders.push_back(f);
  }
  return folders;
}

ExportReport export_disc(const ExportInput& input, const ExportOptions& options, platform::OutputFolder& out,
                         const ExportProgress& progress) {
  ExportReport r;
  const std::vector<std::string> folders = database_folders(input.databases);
  if (options.format == ExportFormat::jsonl) {
    std::string error;
    const bool ok = write_export_file(out, "",
                                      [&](OutputFile& file, std::string& why) {
                                        Writer w{file};
                                        for (std::size_t i = 0; i < input.databases.size() && w.ok; ++i) {
                                          DatabaseExport e(input, options, out, r, input.databases[i], folders[i]);
                                          e.json_lines(w, progress);
                                          ++r.databases;
                                        }
                                        if (!w.ok) why = "cannot be written (is the disk full?)";
                                        return w.ok;
                                      },
                                      error);
    if (!ok) {
      r.failures.push_back(error);
      r.documents = 0;
    }
    return r;
  }
  std::string titles;
  for (std::size_t i = 0; i < input.databases.size(); ++i) {
    DatabaseExport e(input, options, out, r, input.databases[i], folders[i]);
    e.files(progress, titles);
    ++r.databases;
  }
  root_index(input, options, folders, out, r);
  if (options.format == ExportFormat::html) search_page(titles, out, r);
  return r;
}

}  // namespace qf
