#include "export/exporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "disc/audio_clip.h"
#include "documents/document_header.h"
#include "export/clip_audio.h"
#include "export/export_files.h"
#include "export/export_form.h"
#include "export/figure_png.h"
#include "export/html_form.h"
#include "export/jsonl_form.h"
#include "export/markdown_form.h"
#include "format/user_text.h"

namespace qf {

namespace {

using platform::OutputFile;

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

constexpr std::string_view WRITE_FAILED = "cannot be written (is the disk full?)";

// A page of a form into a file of the export.
bool write_page(platform::OutputFolder& out, std::string_view name, const std::function<void(Writer&)>& fill,
                std::string& error) {
  return write_export_file(out, name,
                           [&](OutputFile& file, std::string& why) {
                             Writer w{file};
                             fill(w);
                             if (!w.ok) why = WRITE_FAILED;
                             return w.ok;
                           },
                           error);
}

class DatabaseExport {
 public:
  DatabaseExport(const ExportInput& in, const ExportOptions& o, ExportForm& form, platform::OutputFolder& out,
                 ExportReport& r, const ExportDatabase& db, std::string folder)
      : in_(in), o_(o), form_(form), out_(out), r_(r), db_(db), folder_(std::move(folder)),
        ext_(form.page_extension()) {
    for (std::size_t i = 0; i < db.documents.size(); ++i) doc_index_.emplace(upper(db.documents[i].name), i);
    std::vector<std::string> path;
    note_paths(db.contents, path, -1);
  }

  // A record a document, into the one file of the export.
  void records(Writer& w, const ExportProgress& progress) {
    int done = 0;
    for (const CatalogueDocument& d : db_.documents) {
      record(w, d);
      if (progress) progress(db_, ++done, static_cast<int>(db_.documents.size()));
    }
  }

  // A page a document, then the contents.
  void files(const ExportProgress& progress) {
    int done = 0;
    for (const CatalogueDocument& d : db_.documents) {
      document_page(d);
      if (progress) progress(db_, ++done, static_cast<int>(db_.documents.size()));
      if (written(d.number)) form_.page_written(db_, d, in_folder(page_of(d)));
    }
    index_page();
  }

 private:
  std::string page_of(const CatalogueDocument& d) const { return numbered("", d.number, 5) + std::string(ext_); }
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

  std::string next_name(ItemKind kind) {
    switch (kind) {
      case ItemKind::table: return numbered("table-", ++tables_, 3);
      case ItemKind::text: return numbered("text-", ++texts_, 3);
      case ItemKind::figure: return numbered("figure-", ++figures_, 3);
      case ItemKind::clip: return numbered("clip-", ++clips_, 3);
    }
    return {};
  }

  const ExportItem& clip(std::string_view name) {
    const std::string key = "clip|" + upper(name);
    if (const auto at = items_.find(key); at != items_.end()) return at->second;
    ExportItem a;
    a.kind = ItemKind::clip;
    a.title = std::string(name);
    const std::optional<ClipSpan> span = clip_span(name);
    const char* extension = o_.audio == platform::AudioFileFormat::flac ? ".flac" : ".wav";
    if (!span) {
      fail(name, "not an audio clip's name");
    } else if (!in_.audio) {
      a.note = "This clip is on the disc's audio track, which this disc has not.";
      ++r_.clips_left_out;
    } else if (!in_.encoder) {
      fail(name, "audio files cannot be written here (the module qf-file-encoders.so is missing)");
    } else {
      a.file = next_name(ItemKind::clip) + extension;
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
    return items_.emplace(key, std::move(a)).first->second;
  }

  const ExportItem& figure(std::string_view name, std::string_view sound, std::string_view title, std::string_view from) {
    // The figure is known by the file that opens, wherever it was named from.
    std::vector<std::string> at = places(name, from);
    const auto opens = std::find_if(at.begin(), at.end(), [this](const std::string& p) {
      return open_image(in_.store, p).status() != ImageStatus::not_found;
    });
    if (opens != at.end()) at = {*opens};
    std::string key = "figure|" + upper(sound);
    for (const std::string& p : at) key += "|" + upper(p);
    if (const auto found = items_.find(key); found != items_.end()) return found->second;
    ExportItem a;
    a.kind = ItemKind::figure;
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
      return items_.emplace(key, std::move(a)).first->second;
    }
    const std::string stem = next_name(ItemKind::figure);
    a.file = stem + ".png";
    a.ok = write_export_text(out_, in_folder(a.file), png, error);
    if (!a.ok) {
      fail(name, error);
      return items_.emplace(key, std::move(a)).first->second;
    }
    ++r_.figures;
    if (!sound.empty()) {
      const ExportItem& c = clip(sound);
      if (c.ok) a.clip_file = c.file;
      else a.note = c.note;
    }
    a.page = a.file;
    if (form_.figure_pages()) {
      a.page = stem + std::string(ext_);
      if (!write_page(out_, in_folder(a.page), [&](Writer& w) { form_.figure(w, db_, a); }, error)) fail(name, error);
    }
    return items_.emplace(key, std::move(a)).first->second;
  }

  // A table or a text: the file of a selection (`from` the document naming it) or of a
  // contents entry or a catalogue document (`from` empty).
  const ExportItem& table_or_text(std::string_view name, std::string_view title, std::string_view from) {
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
    if (const auto found = items_.find(key); found != items_.end()) return found->second;
    ExportItem a;
    a.kind = table ? ItemKind::table : ItemKind::text;
    a.title = std::string(title);
    if (!f) {
      fail(name, "cannot be opened");
      return items_.emplace(key, std::move(a)).first->second;
    }
    const DocumentHeader header = read_document_header(f);
    if (!header.title.empty()) a.title = header.title;
    a.file = next_name(a.kind) + std::string(ext_);
    a.page = a.file;
    std::string error;
    BodyText text(f, header.body_position, table);
    a.ok = write_page(out_, in_folder(a.file), [&](Writer& w) { form_.item(w, ItemPage{db_, a, text}); }, error);
    if (!a.ok) fail(name, error);
    else ++(table ? r_.tables : r_.texts);
    return items_.emplace(key, std::move(a)).first->second;
  }

  // A selection or a contents entry: what a link to it opens (null when it could not be made).
  const ExportItem* item(std::string_view name, std::string_view sound, std::string_view title, std::string_view from) {
    const DocumentKind kind = document_kind(name);
    if (is_audio_kind(kind)) return &clip(name);
    if (is_picture_kind(kind)) return &figure(name, sound, title, from);
    if (kind == DocumentKind::fli) return nullptr;
    return &table_or_text(name, title, from);
  }

  // ---- the pages

  void document_page(const CatalogueDocument& d) {
    const DocumentKind kind = document_kind(d.name);
    const std::string title = d.title.empty() ? d.name : d.title;
    DocumentFile f;
    DocumentHeader header;
    const ExportItem* shown = nullptr;
    if (is_picture_kind(kind) || is_audio_kind(kind)) {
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
    std::vector<SelectionLink> selections;
    for (const Selection& s : header.selections) selections.push_back({&s, item(s.name, s.name2, s.description, d.name)});
    std::optional<BodyText> text;
    if (f) text.emplace(f, header.body_position, kind == DocumentKind::table);
    std::string error;
    const bool ok = write_page(out_, in_folder(page_of(d)),
                               [&](Writer& w) {
                                 form_.document(w, DocumentPage{db_, d, title, header, text ? &*text : nullptr, shown,
                                                                selections, contents_path(d.name)});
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

  // What a contents leaf opens: its catalogue document's page, else its figure, table or clip.
  const ExportItem* leaf(const ContentsEntry& e) {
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
    ContentsPage page{db_, [this](const ContentsEntry& e) { return leaf(e); }, {},
                      [this](const CatalogueDocument& d) { return page_of(d); }};
    for (const CatalogueDocument& d : db_.documents)
      if (path_of_.find(upper(d.name)) == path_of_.end() && written(d.number)) page.loose.push_back(&d);
    std::string error;
    if (!write_page(out_, in_folder("index" + std::string(ext_)), [&](Writer& w) { form_.contents(w, page); }, error))
      fail("contents", error);
  }

  // ---- a record of the one file

  void record(Writer& w, const CatalogueDocument& d) {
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
    std::optional<BodyText> text;
    if (f) text.emplace(f, h.body_position, false);
    const std::vector<SelectionLink> none;
    form_.document(w, DocumentPage{db_, d, d.title, h, text ? &*text : nullptr, nullptr, none, contents_path(d.name)});
    if (w.ok) ++r_.documents;
  }

  const ExportInput& in_;
  const ExportOptions& o_;
  ExportForm& form_;
  platform::OutputFolder& out_;
  ExportReport& r_;
  const ExportDatabase& db_;
  std::string folder_;
  std::string_view ext_;
  std::map<std::string, std::size_t> doc_index_;
  std::map<std::string, int> path_of_;  // a leaf's name: its path in path_list_, -1 for the root
  std::vector<std::vector<std::string>> path_list_;
  std::map<std::string, ExportItem> items_;
  ExportItem leaf_link_;              // the link a contents entry to a document makes
  std::vector<bool> written_;         // by document number: its page was written
  int tables_ = 0, texts_ = 0, figures_ = 0, clips_ = 0;
};

std::unique_ptr<ExportForm> make_form(const ExportOptions& o) {
  switch (o.format) {
    case ExportFormat::html: return make_html_form();
    case ExportFormat::markdown: return make_markdown_form();
    case ExportFormat::jsonl: break;
  }
  return make_jsonl_form(o.bulk ? std::optional<std::string>(o.bulk_index) : std::nullopt);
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
  const std::unique_ptr<ExportForm> form = make_form(options);
  const std::vector<std::string> folders = database_folders(input.databases);
  if (form->page_extension().empty()) {
    std::string error;
    const bool ok = write_page(out, "",
                               [&](Writer& w) {
                                 for (std::size_t i = 0; i < input.databases.size() && w.ok; ++i) {
                                   DatabaseExport e(input, options, *form, out, r, input.databases[i], folders[i]);
                                   e.records(w, progress);
                                   ++r.databases;
                                 }
                               },
                               error);
    if (!ok) {
      r.failures.push_back(error);
      r.documents = 0;
    }
    return r;
  }
  std::vector<DatabaseLink> links;
  for (std::size_t i = 0; i < input.databases.size(); ++i) {
    DatabaseExport e(input, options, *form, out, r, input.databases[i], folders[i]);
    e.files(progress);
    ++r.databases;
    links.push_back({input.databases[i], folders[i]});
  }
  std::string error;
  if (!write_page(out, "index" + std::string(form->page_extension()), [&](Writer& w) { form->databases(w, links); }, error))
    r.failures.push_back(error);
  form->site_files([&](std::string_view name, std::string_view bytes) {
    if (write_export_text(out, name, bytes, error)) return true;
    r.failures.push_back(error);
    return false;
  });
  return r;
}

}  // namespace qf
