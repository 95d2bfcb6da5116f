#include "export/exporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "documents/document_header.h"
#include "export/clip_audio.h"
#include "export/export_files.h"
#include "export/export_form.h"
#include "export/figure_png.h"
#include "export/html_form.h"
#include "export/jsonl_form.h"
#include "export/markdown_form.h"
#include "export/site_files.h"
#include "format/char_class.h"
#include "format/user_text.h"
#include "search/index_files.h"
#include "format/clip_format.h"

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

// A 64-bit FNV-1a hash of bytes, beside the standard library's: two pictures are taken for
// the same only when both hashes and the sizes agree.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The folder of the export that holds every picture and clip, whichever databases name them.
constexpr std::string_view MEDIA = "media";

// A picture or clip written into the media folder once, and how a page of a database's folder
// links to it.
struct MediaFile {
  bool ok = false;
  std::string file;  // "../media/figure-001.png"
  std::string note;  // why a clip is missing, when the disc has no audio track
  bool drawn = true;  // a figure drawn as the figure screen draws it (else a .tif copied)
};

// An item that could not be exported, by its name: why, and, for one that could not be read,
// what struck it (else empty).
using Failure = std::function<void(std::string_view name, std::string_view why, std::string_view cause)>;

class Media {
 public:
  Media(const ExportInput& in, const ExportOptions& o, platform::OutputFolder& out, ExportReport& r)
      : in_(in), o_(o), out_(out), r_(r) {}

  // A clip by its span of the audio track: clips of the same sectors are one file.
  const MediaFile& clip(std::string_view name, const Failure& fail) {
    const std::optional<ClipSpan> span = clip_span(name);
    const std::string key = span ? std::to_string(span->first_sector) + "+" + std::to_string(span->count) : upper(name);
    if (const auto at = clips_.find(key); at != clips_.end()) return at->second;
    MediaFile m;
    const char* extension = o_.audio == platform::AudioFileFormat::flac ? ".flac" : ".wav";
    if (!span) {
      fail(name, "not an audio clip's name", {});
    } else if (!in_.audio) {
      m.note = in_.audio_missing.empty()
                   ? "This clip is on the disc's audio track, which this disc has not."
                   : "This clip is on the disc's audio track, which cannot be read: " + in_.audio_missing + ".";
      ++r_.clips_left_out;
    } else if (!in_.encoder) {
      fail(name, "audio files cannot be written here (the module qf-file-encoders.so is missing)", {});
    } else {
      const std::string file = numbered("clip-", ++clip_count_, 3) + extension;
      std::string error;
      m.ok = write_export_file(out_, std::string(MEDIA) + "/" + file,
                               [&](OutputFile& f, std::string& why) {
                                 return write_clip(f, *in_.audio, *in_.encoder, *span, o_.audio, why);
                               },
                               error);
      if (m.ok) {
        ++r_.clips;
        m.file = "../" + std::string(MEDIA) + "/" + file;
      } else {
        fail(name, error, {});
      }
    }
    return clips_.emplace(key, std::move(m)).first->second;
  }

  // A picture by the path it opens at (the first of `at` that opens): drawn as the figure
  // screen draws it, as PNG, or a .tif file copied as it stands. Two paths whose pictures come
  // out the same share one file.
  const MediaFile& picture(const std::vector<std::string>& at, std::string_view name, const Failure& fail) {
    std::string key;
    for (const std::string& p : at) key += "|" + upper(p);
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    MediaFile m;
    std::string bytes, error, cause, extension = ".png";
    if (document_kind(name) == DocumentKind::image_tif) {
      m.drawn = false;
      extension = ".tif";
      if (!copy_of(at, bytes, error, cause)) {
        fail(name, error, cause);
        return pictures_.emplace(key, std::move(m)).first->second;
      }
    } else {
      FigureFrame frame;
      bool drawn = draw_figure(in_.store, at, frame, error, cause);
      if (drawn && !in_.png) {
        error = "figures cannot be written here (the module qf-file-encoders.so is missing)";
        drawn = false;
      }
      if (!drawn || !png_of_frame(frame, *in_.png, bytes, error)) {
        fail(name, error, cause);
        return pictures_.emplace(key, std::move(m)).first->second;
      }
    }
    const std::string same = extension + ":" + std::to_string(bytes.size()) + ":" + std::to_string(fnv1a(bytes)) + ":" +
                             std::to_string(std::hash<std::string>{}(bytes));
    if (const auto written = by_content_.find(same); written != by_content_.end()) {
      m.ok = true;
      m.file = written->second;
      return pictures_.emplace(key, std::move(m)).first->second;
    }
    const std::string file = numbered("figure-", ++picture_count_, 3) + extension;
    m.ok = write_export_text(out_, std::string(MEDIA) + "/" + file, bytes, error);
    if (!m.ok) {
      fail(name, error, {});
      return pictures_.emplace(key, std::move(m)).first->second;
    }
    ++r_.figures;
    m.file = "../" + std::string(MEDIA) + "/" + file;
    by_content_.emplace(same, m.file);
    return pictures_.emplace(key, std::move(m)).first->second;
  }

 private:
  // The bytes of a picture file as the disc holds it; `cause` what struck one that is there but
  // could not be read.
  bool copy_of(const std::vector<std::string>& at, std::string& bytes, std::string& error, std::string& cause) {
    DocumentFile refused;  // the first place whose file is there but could not be opened
    for (const std::string& p : at) {
      DocumentFile f = in_.store.open_file(p, ReadMode::binary);
      if (!f && !f.missing() && !refused.failed()) refused = std::move(f);
      if (!f) continue;
      if (f.length() > PICTURE_COPY_MOST) {
        error = "the picture file is larger than " + std::to_string(PICTURE_COPY_MOST >> 20) + " MB";
        return false;
      }
      bytes.resize(static_cast<std::size_t>(std::max(0L, f.length())));
      const long n = f.read_span(0, bytes.data(), static_cast<long>(bytes.size()));
      if (f.failed()) {
        error = f.fault().reason;
        cause = f.fault().cause;
        return false;
      }
      if (n != static_cast<long>(bytes.size())) {
        error = "the picture file cannot be read";
        return false;
      }
      return true;
    }
    error = refused.failed() ? refused.fault().reason : "cannot be opened";
    cause = refused.fault().cause;
    return false;
  }
  static constexpr long PICTURE_COPY_MOST = 64L << 20;

  const ExportInput& in_;
  const ExportOptions& o_;
  platform::OutputFolder& out_;
  ExportReport& r_;
  std::map<std::string, MediaFile> clips_, pictures_;
  std::map<std::string, std::string> by_content_;
  int clip_count_ = 0, picture_count_ = 0;
};

// A heading of a database's contents: where its list stands, and the way to it.
struct Heading {
  const ContentsEntry* entry = nullptr;
  int parent = -1;
  HeadingPlace place;
  std::string href;  // from the database's folder: its page, or the page and its anchor
};

// A page of the contents to write: a part of a heading's list (or of the top list).
struct ContentsJob {
  int heading = -1;  // -1: the top list
  std::string name;  // the page's file in the database's folder
  const std::vector<ContentsEntry>* list = nullptr;
  std::size_t first = 0, count = 0;
  int part = 1, parts = 1;
  std::string previous_part, next_part;
  int entries = 0;
};

int entries_below(const ContentsEntry& e) {
  int n = 0;
  for (const ContentsEntry& c : e.children) n += 1 + entries_below(c);
  return n;
}

// A document about to be written: opened, its header read, its items found.
struct PendingDocument {
  const CatalogueDocument* document = nullptr;
  std::string title;
  DocumentFile file;
  DocumentHeader header;
  const ExportItem* shown = nullptr;
  std::vector<SelectionLink> selections;
};

class DatabaseExport {
 public:
  DatabaseExport(const ExportInput& in, ExportForm& form, platform::OutputFolder& out, ExportReport& r, Media& media,
                 const ExportDatabase& db, std::string folder)
      : in_(in), form_(form), out_(out), r_(r), media_(media), db_(db), folder_(std::move(folder)),
        ext_(form.page_extension()) {
    for (std::size_t i = 0; i < db.documents.size(); ++i) doc_index_.emplace(upper(db.documents[i].name), i);
    note_headings(db.contents, -1);
    plan_contents();
  }

  // A record a document, into the one file of the export.
  void records(Writer& w, const ExportProgress& progress) {
    int done = 0;
    for (const CatalogueDocument& d : db_.documents) {
      record(w, d);
      if (progress) progress(db_, ++done, static_cast<int>(db_.documents.size()));
    }
  }

  // A page a document, each leading to the next and the previous one written, then the
  // contents. A document is opened before the page of the one before it is written, so that
  // the page links only to a page that follows.
  void files(const ExportProgress& progress) {
    int done = 0;
    const int total = static_cast<int>(db_.documents.size());
    const auto tick = [&] {
      if (progress) progress(db_, ++done, total);
    };
    std::optional<PendingDocument> waiting;
    std::optional<Neighbour> previous;
    for (const CatalogueDocument& d : db_.documents) {
      std::optional<PendingDocument> next = prepare(d);
      if (!next) {
        tick();
        continue;
      }
      if (waiting) {
        write_document(*waiting, previous, Neighbour{page_of(d), next->title});
        tick();
      }
      waiting = std::move(next);
    }
    if (waiting) {
      write_document(*waiting, previous, std::nullopt);
      tick();
    }
    for (const ContentsJob& job : jobs_) contents_page(job);
    form_.database_done(db_, folder_);
  }

 private:
  std::string page_of(const CatalogueDocument& d) const { return numbered("", d.number, 5) + std::string(ext_); }
  std::string in_folder(std::string_view file) const { return folder_ + "/" + std::string(file); }

  std::string item_of(std::string_view name) const { return disc_text(db_.code) + " " + disc_text(name); }
  // A figure's failure is counted apart from the documents'.
  void fail(std::string_view name, std::string_view why, std::string_view cause = {}) {
    r_.failures.push_back({item_of(name), std::string(why), std::string(cause), is_picture_kind(document_kind(name))});
  }
  // An item whose file could not be opened or read: a file that is not there "cannot be
  // opened"; one that could not be read says why, and what struck it.
  void fail_read(std::string_view name, const DocumentFile& f) {
    if (f.missing() || !f.fault()) fail(name, "cannot be opened");
    else fail(name, f.fault().reason, f.fault().cause);
  }
  Failure failure() {
    return [this](std::string_view name, std::string_view why, std::string_view cause) { fail(name, why, cause); };
  }

  // ---- the contents: its headings, and the pages they are listed on

  // Each heading once, in the order of the contents; a leaf names the heading it stands under.
  void note_headings(const std::vector<ContentsEntry>& entries, int under) {
    for (const ContentsEntry& e : entries) {
      if (e.leaf && !e.name.empty()) path_of_.emplace(upper(e.name), under);
      if (e.children.empty()) continue;
      const int id = static_cast<int>(headings_.size());
      Heading h;
      h.entry = &e;
      h.parent = under;
      h.place.anchor = "h" + std::to_string(id + 1);
      h.place.entries = entries_below(e);
      heading_of_.emplace(&e, id);
      headings_.push_back(std::move(h));
      note_headings(e.children, id);
    }
  }

  // Which page each list goes on: a list with more entries below it than a page holds gives
  // each of its headings a page of its own, and one longer than a page comes in parts.
  void plan_contents() {
    const int most = form_.contents_page_entries();
    int total = 0;
    for (const ContentsEntry& e : db_.contents) total += 1 + entries_below(e);
    plan_list(-1, "index" + std::string(ext_), db_.contents, total, most);
  }

  void plan_list(int heading, const std::string& page, const std::vector<ContentsEntry>& list, int total, int most) {
    const bool inline_all = most <= 0 || total <= most;
    const std::size_t per_part = most <= 0 ? std::max<std::size_t>(1, list.size()) : static_cast<std::size_t>(most);
    const int parts = static_cast<int>(std::max<std::size_t>(1, (list.size() + per_part - 1) / per_part));
    std::vector<std::string> names{page};
    for (int p = 2; p <= parts; ++p) names.push_back(numbered("contents-", ++contents_pages_, 3) + std::string(ext_));
    for (int p = 0; p < parts; ++p) {
      ContentsJob job;
      job.heading = heading;
      job.name = names[static_cast<std::size_t>(p)];
      job.list = &list;
      job.first = static_cast<std::size_t>(p) * per_part;
      job.count = std::min(per_part, list.size() - std::min(list.size(), job.first));
      job.part = p + 1;
      job.parts = parts;
      if (p > 0) job.previous_part = names[static_cast<std::size_t>(p - 1)];
      if (p + 1 < parts) job.next_part = names[static_cast<std::size_t>(p + 1)];
      job.entries = inline_all ? total : static_cast<int>(job.count);
      jobs_.push_back(job);
      for (std::size_t i = job.first; i < job.first + job.count; ++i) {
        const ContentsEntry& e = list[i];
        if (e.children.empty()) continue;
        Heading& h = headings_[static_cast<std::size_t>(heading_of_.at(&e))];
        if (inline_all) {
          place_inline(e, job.name);
        } else {
          h.place.own_page = numbered("contents-", ++contents_pages_, 3) + std::string(ext_);
          h.href = h.place.own_page;
          plan_list(heading_of_.at(&e), h.place.own_page, e.children, h.place.entries, most);
        }
      }
    }
  }

  // A heading and every heading below it listed on `page`.
  void place_inline(const ContentsEntry& e, const std::string& page) {
    Heading& h = headings_[static_cast<std::size_t>(heading_of_.at(&e))];
    h.href = page + "#" + h.place.anchor;
    for (const ContentsEntry& c : e.children)
      if (!c.children.empty()) place_inline(c, page);
  }

  // The headings from the top down to `heading`, each with where its list stands.
  std::vector<ContentsStep> steps_to(int heading) const {
    std::vector<ContentsStep> steps;
    for (int h = heading; h >= 0; h = headings_[static_cast<std::size_t>(h)].parent)
      steps.push_back({headings_[static_cast<std::size_t>(h)].entry->text, headings_[static_cast<std::size_t>(h)].href});
    std::reverse(steps.begin(), steps.end());
    return steps;
  }

  std::vector<ContentsStep> contents_path(std::string_view name) const {
    const auto at = path_of_.find(upper(name));
    return at == path_of_.end() ? std::vector<ContentsStep>{} : steps_to(at->second);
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
      case ItemKind::clip: break;
    }
    return {};
  }

  const ExportItem& clip(std::string_view name) {
    const std::string key = "clip|" + upper(name);
    if (const auto at = items_.find(key); at != items_.end()) return at->second;
    const MediaFile& m = media_.clip(name, failure());
    ExportItem a;
    a.kind = ItemKind::clip;
    a.title = std::string(name);
    a.ok = m.ok;
    a.file = a.page = m.file;
    a.note = m.note;
    return items_.emplace(key, std::move(a)).first->second;
  }

  const ExportItem& figure(std::string_view name, std::string_view sound, std::string_view title, std::string_view from) {
    // The figure is known by the file that opens, wherever it was named from.
    std::vector<std::string> at = places(name, from);
    const auto opens = std::find_if(at.begin(), at.end(), [this](const std::string& p) {
      if (document_kind(name_of_path(p)) == DocumentKind::image_tif) return static_cast<bool>(in_.store.open_file(p, ReadMode::binary));
      return open_image(in_.store, p).status() != ImageStatus::not_found;
    });
    if (opens != at.end()) at = {*opens};
    std::string key = "figure|" + upper(sound);
    for (const std::string& p : at) key += "|" + upper(p);
    if (const auto found = items_.find(key); found != items_.end()) return found->second;
    ExportItem a;
    a.kind = ItemKind::figure;
    a.title = std::string(title);
    const MediaFile& picture = media_.picture(at, name, failure());
    if (!picture.ok) return items_.emplace(key, std::move(a)).first->second;
    a.ok = true;
    a.file = a.page = picture.file;
    a.drawn = picture.drawn;
    if (!sound.empty()) {
      const ExportItem& c = clip(sound);
      if (c.ok) a.clip_file = c.file;
      else a.note = c.note;
    }
    if (form_.figure_pages() && a.drawn) {
      a.page = next_name(ItemKind::figure) + std::string(ext_);
      std::string error;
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
    DocumentFile refused;  // the first place whose file is there but could not be read
    std::string key = table ? "table" : "text";
    if (from.empty()) f = in_.store.open(name);
    if (f) {
      key += "|" + upper(std::string(1, in_.store.disc_drive()) + ":" + document_path(name));
    } else {
      if (!f.missing()) refused = std::move(f);
      for (std::size_t i = 0; !f && i < at.size(); ++i) {
        if ((f = in_.store.open_file(at[i], ReadMode::binary))) at = {at[i]};
        else if (!f.missing() && !refused.failed()) refused = std::move(f);
      }
      for (const std::string& p : at) key += "|" + upper(p);
    }
    if (const auto found = items_.find(key); found != items_.end()) return found->second;
    ExportItem a;
    a.kind = table ? ItemKind::table : ItemKind::text;
    a.title = std::string(title);
    if (!f) {
      fail_read(name, refused.failed() ? refused : f);
      return items_.emplace(key, std::move(a)).first->second;
    }
    const DocumentHeader header = read_document_header(f);
    if (f.failed()) {
      fail_read(name, f);
      return items_.emplace(key, std::move(a)).first->second;
    }
    if (!header.title.empty()) a.title = header.title;
    a.file = next_name(a.kind) + std::string(ext_);
    a.page = a.file;
    std::string error;
    BodyText text(f, header.body_position, table);
    a.ok = write_page(out_, in_folder(a.file),
                      [&](Writer& w) {
                        form_.item(w, ItemPage{db_, a, text});
                        if (f.failed()) w.ok = false;  // no page of part of a text
                      },
                      error);
    if (f.failed()) fail_read(name, f);
    else if (!a.ok) fail(name, error);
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

  // The document opened and its items written; none when it cannot be (the failure is named).
  std::optional<PendingDocument> prepare(const CatalogueDocument& d) {
    PendingDocument p;
    p.document = &d;
    p.title = d.title.empty() ? d.name : d.title;
    const DocumentKind kind = document_kind(d.name);
    if (is_picture_kind(kind) || is_audio_kind(kind)) {
      p.shown = item(d.name, {}, p.title, {});
      if (!p.shown || (!p.shown->ok && p.shown->note.empty())) return std::nullopt;  // named as a failure already
    } else {
      p.file = in_.store.open(d.name);
      if (p.file) p.header = read_document_header(p.file);
      if (!p.file || p.file.failed()) {
        fail_read(d.name, p.file);
        return std::nullopt;
      }
    }
    for (const Selection& s : p.header.selections)
      p.selections.push_back({&s, item(s.name, s.name2, s.description, d.name)});
    return p;
  }

  void write_document(PendingDocument& p, std::optional<Neighbour>& previous, std::optional<Neighbour> next) {
    const CatalogueDocument& d = *p.document;
    std::optional<BodyText> text;
    if (p.file) text.emplace(p.file, p.header.body_position, document_kind(d.name) == DocumentKind::table);
    const std::vector<ContentsStep> path = contents_path(d.name);
    std::string error;
    const bool ok = write_page(out_, in_folder(page_of(d)),
                               [&](Writer& w) {
                                 form_.document(w, DocumentPage{db_, d, p.title, p.header, text ? &*text : nullptr,
                                                                p.shown, p.selections, path, previous, next, folder_});
                                 if (p.file.failed()) w.ok = false;  // no page of part of a text
                               },
                               error);
    const bool unread = p.file.failed();
    if (unread) fail_read(d.name, p.file);
    p.file.close();
    if (unread) return;
    if (ok) {
      ++r_.documents;
      if (static_cast<std::size_t>(d.number) >= written_.size()) written_.resize(static_cast<std::size_t>(d.number) + 1);
      written_[static_cast<std::size_t>(d.number)] = true;
      previous = Neighbour{page_of(d), p.title};
      form_.page_written(db_, d, in_folder(page_of(d)));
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

  void contents_page(const ContentsJob& job) {
    const std::vector<ContentsStep> trail = job.heading < 0 ? std::vector<ContentsStep>{} : steps_to(headings_[static_cast<std::size_t>(job.heading)].parent);
    const std::string heading = job.heading < 0 ? std::string() : headings_[static_cast<std::size_t>(job.heading)].entry->text;
    ContentsPage page{db_,
                      heading,
                      trail,
                      *job.list,
                      job.first,
                      job.count,
                      job.part,
                      job.parts,
                      job.entries,
                      job.previous_part,
                      job.next_part,
                      [this](const ContentsEntry& e) -> const HeadingPlace& {
                        return headings_[static_cast<std::size_t>(heading_of_.at(&e))].place;
                      },
                      [this](const ContentsEntry& e) { return leaf(e); },
                      {},
                      [this](const CatalogueDocument& d) { return page_of(d); }};
    if (job.heading < 0 && job.part == 1)
      for (const CatalogueDocument& d : db_.documents)
        if (path_of_.find(upper(d.name)) == path_of_.end() && written(d.number)) page.loose.push_back(&d);
    std::string error;
    if (!write_page(out_, in_folder(job.name), [&](Writer& w) { form_.contents(w, page); }, error)) fail("contents", error);
  }

  // ---- a record of the one file

  void record(Writer& w, const CatalogueDocument& d) {
    const DocumentKind kind = document_kind(d.name);
    DocumentFile f;
    DocumentHeader h;
    if (!is_picture_kind(kind) && !is_audio_kind(kind) && kind != DocumentKind::fli) {
      f = in_.store.open(d.name);
      if (f) h = read_document_header(f);
      if (!f || f.failed()) {
        fail_read(d.name, f);
        return;
      }
    }
    std::optional<BodyText> text;
    if (f) text.emplace(f, h.body_position, false);
    const std::vector<SelectionLink> none;
    // A record whose text cannot be read to its end is taken back whole.
    const std::int64_t start = w.file.tell();
    form_.document(w, DocumentPage{db_, d, d.title, h, text ? &*text : nullptr, nullptr, none, contents_path(d.name),
                                   std::nullopt, std::nullopt, folder_});
    if (f.failed()) {
      fail_read(d.name, f);
      if (!w.file.cut_back(start)) w.ok = false;
      return;
    }
    if (w.ok) ++r_.documents;
  }

  const ExportInput& in_;
  ExportForm& form_;
  platform::OutputFolder& out_;
  ExportReport& r_;
  Media& media_;
  const ExportDatabase& db_;
  std::string folder_;
  std::string_view ext_;
  std::map<std::string, std::size_t> doc_index_;
  std::map<std::string, int> path_of_;  // a leaf's name: the heading it stands under, -1 for none
  std::vector<Heading> headings_;
  std::map<const ContentsEntry*, int> heading_of_;
  std::vector<ContentsJob> jobs_;
  int contents_pages_ = 0;
  std::map<std::string, ExportItem> items_;
  ExportItem leaf_link_;        // the link a contents entry to a document makes
  std::vector<bool> written_;   // by document number: its page was written
  int tables_ = 0, texts_ = 0, figures_ = 0;
};

std::unique_ptr<ExportForm> make_form(const ExportOptions& o, const ExportSite& site, const SiteFile& write) {
  switch (o.format) {
    case ExportFormat::html: return make_html_form(site, write);
    case ExportFormat::markdown: return make_markdown_form();
    case ExportFormat::jsonl: break;
  }
  return make_jsonl_form(o.bulk ? std::optional<std::string>(o.bulk_index) : std::nullopt);
}

// The index files of a database, off the disc as they are, for the site's search; a file that is
// there but cannot be read is named, with why.
void ship_indexes(const ExportInput& in, ExportForm& form, const ExportDatabase& db, std::string_view folder,
                  ExportReport& r) {
  std::vector<std::string> files;
  for (int k = 0; k < INDEX_KINDS; ++k) {
    files.push_back(dictionary_path(db.code, static_cast<IndexKind>(k)));
    files.push_back(postings_path(db.code, static_cast<IndexKind>(k)));
  }
  files.push_back("\\" + db.code + "\\exclude.wrd");
  std::string part(SiteSearch::SHARD_BYTES, '\0');
  for (const std::string& path : files) {
    DocumentFile f = in.store.open_file(std::string(1, in.store.disc_drive()) + ":" + path, ReadMode::binary);
    const auto unread = [&] {
      r.failures.push_back({disc_text(db.code) + " " + disc_text(name_of_path(path)), f.fault().reason, f.fault().cause});
    };
    if (!f && !f.missing()) unread();
    if (!f) continue;  // the search says the database has no such index, as qf search does
    const long size = std::max(0L, f.length());
    const std::string_view file = name_of_path(path);
    for (long at = 0; at < size || (at == 0 && size == 0);) {
      const long n = f.read_span(at, part.data(), static_cast<long>(std::min<long>(size - at, static_cast<long>(part.size()))));
      form.index_part(db, folder, file, static_cast<std::size_t>(at), std::string_view(part.data(), static_cast<std::size_t>(std::max(0L, n))),
                      static_cast<std::size_t>(size));
      if (n <= 0) break;
      at += n;
    }
    if (f.failed()) unread();
  }
}

}  // namespace

DiscLabel disc_label(const std::vector<std::string>& header_texts) {
  DiscLabel label;
  auto language_of = [](std::string_view s) -> std::optional<std::string> {
    constexpr std::string_view KEY = "language:";
    if (s.size() < KEY.size()) return std::nullopt;
    for (std::size_t i = 0; i < KEY.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != KEY[i]) return std::nullopt;
    std::string tag;
    for (const char c : s.substr(KEY.size()))
      if (c != ' ') tag.push_back(c);
    std::size_t letters = 0;
    while (letters < tag.size() && std::isalpha(static_cast<unsigned char>(tag[letters]))) ++letters;
    const bool ok = (letters == 2 || letters == 3) && tag.size() <= 35 &&
                    (letters == tag.size() || tag[letters] == '-') &&
                    std::all_of(tag.begin(), tag.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
    if (!ok) return std::nullopt;
    return tag;
  };
  for (std::size_t i = 0; i < header_texts.size(); ++i) {
    const std::string text = trimmed(header_texts[i]);
    if (const std::optional<std::string> tag = language_of(text)) {
      if (label.language.empty()) label.language = *tag;
    } else if (label.name.empty() && !text.empty() && (i > 0 || header_texts.size() == 1)) {
      label.name = text;
    }
  }
  return label;
}

std::vector<std::string> database_folders(const std::vector<ExportDatabase>& databases) {
  std::vector<std::string> folders;
  std::set<std::string> taken;
  // The media folder is no database's.
  taken.insert(upper(MEDIA));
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
  ExportSite site;
  site.disc_name = input.disc_name.empty() ? std::string("The disc") : input.disc_name;
  site.language = input.language.empty() ? std::string("en") : input.language;
  site.full_text_search = !input.search_module.empty();
  std::string error;
  const SiteFile write = [&](std::string_view name, std::string_view bytes) {
    if (write_export_text(out, name, bytes, error)) return true;
    r.failures.push_back({{}, error, {}});
    return false;
  };
  const std::unique_ptr<ExportForm> form = make_form(options, site, write);
  const std::vector<std::string> folders = database_folders(input.databases);
  Media media(input, options, out, r);
  if (form->page_extension().empty()) {
    const bool ok = write_page(out, "",
                               [&](Writer& w) {
                                 for (std::size_t i = 0; i < input.databases.size() && w.ok; ++i) {
                                   DatabaseExport e(input, *form, out, r, media, input.databases[i], folders[i]);
                                   e.records(w, progress);
                                   ++r.databases;
                                 }
                               },
                               error);
    if (!ok) {
      r.failures.push_back({{}, error, {}});
      r.documents = 0;
    }
    return r;
  }
  std::vector<DatabaseLink> links;
  for (std::size_t i = 0; i < input.databases.size(); ++i) {
    DatabaseExport e(input, *form, out, r, media, input.databases[i], folders[i]);
    e.files(progress);
    if (site.full_text_search && form->ships_indexes()) ship_indexes(input, *form, input.databases[i], folders[i], r);
    ++r.databases;
    links.push_back({input.databases[i], folders[i]});
  }
  if (!write_page(out, "index" + std::string(form->page_extension()), [&](Writer& w) { form->databases(w, links); }, error))
    r.failures.push_back({{}, error, {}});
  if (site.full_text_search && form->ships_indexes()) write(SEARCH_MODULE, input.search_module);
  form->site_files(write);
  return r;
}

}  // namespace qf
