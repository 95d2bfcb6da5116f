#include "export/html_form.h"

#include <algorithm>

#include "export/site_files.h"
#include "export/text_forms.h"

namespace qf {

namespace {

bool is_number(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }) &&
         std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string title_of(const ExportDatabase& db) { return db.title.empty() ? db.code : db.title; }

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A link to an item, or its text alone when it could not be made.
std::string link(const ExportItem* a, std::string_view text) {
  const std::string t = html_text(text);
  if (!a || !a->ok) return a && !a->note.empty() ? t + " (" + a->note + ")" : t;
  return "<a href=\"" + a->page + "\">" + t + "</a>";
}

std::string player(std::string_view clip_file) {
  return "<audio controls preload=\"none\" src=\"" + std::string(clip_file) + "\"></audio>";
}

// A link to an item, with a player beside it when it is a clip or a figure with a sound.
std::string link_and_player(const ExportItem* a, std::string_view text) {
  std::string out = link(a, text);
  if (a && a->ok && a->kind == ItemKind::clip) out += " " + player(a->file);
  else if (a && a->ok && !a->clip_file.empty()) out += " " + player(a->clip_file);
  return out;
}

class HtmlForm final : public ExportForm {
 public:
  HtmlForm(ExportSite site, const SiteFile& write) : site_(std::move(site)), search_(write) {}
  std::string_view page_extension() const override { return ".html"; }
  bool figure_pages() const override { return true; }
  int contents_page_entries() const override { return CONTENTS_PAGE_ENTRIES; }

  void document(Writer& w, const DocumentPage& p) override {
    std::vector<std::string> head;
    if (p.previous) head.push_back("<link rel=\"prev\" href=\"" + p.previous->page + "\">");
    if (p.next) head.push_back("<link rel=\"next\" href=\"" + p.next->page + "\">");
    page_start(w, p.title, &p.database, head);
    trail(w, &p.database, p.contents_path);
    w.put("<main data-pagefind-filter=\"database:" + html_text(p.database.code) + "\">\n<h1 data-pagefind-meta=\"title\">" +
          html_text(p.title) + "</h1>\n");
    header_fields(w, p.header);
    if (p.body) {
      std::string text;
      body(w, *p.body, p.title, site_.full_text_search ? &text : nullptr);
      if (site_.full_text_search) search_.note_text(p.database, p.folder, p.document.number, text);
    }
    shown_item(w, p.shown, p.title);
    selections_list(w, p.selections);
    if (p.previous || p.next) {
      w.put("<nav class=\"pager\" aria-label=\"Next and previous documents\" data-pagefind-ignore>\n");
      if (p.previous)
        w.put("<a rel=\"prev\" href=\"" + p.previous->page + "\">&larr; " + html_text(p.previous->title) + "</a>\n");
      if (p.next) w.put("<a rel=\"next\" href=\"" + p.next->page + "\">" + html_text(p.next->title) + " &rarr;</a>\n");
      w.put("</nav>\n");
    }
    w.put("</main>\n");
    // The hits of a search that led here are marked by the search module, when the page was
    // opened from the search's list.
    if (site_.full_text_search) w.put("<script src=\"../" + std::string(PAGE_SCRIPT) + "\" defer></script>\n");
    page_end(w);
  }

  void item(Writer& w, const ItemPage& p) override {
    page_start(w, p.item.title, &p.database, {});
    trail(w, &p.database, {});
    w.put("<main>\n<h1>" + html_text(p.item.title) + "</h1>\n");
    body(w, p.body, p.item.title);
    w.put("</main>\n");
    page_end(w);
  }

  void figure(Writer& w, const ExportDatabase& database, const ExportItem& a) override {
    const std::string title = html_text(a.title);
    page_start(w, a.title, &database, {});
    trail(w, &database, {});
    w.put("<main>\n<h1>" + title + "</h1>\n<figure>\n<img src=\"" + a.file + "\" alt=\"" + title +
          "\" width=\"640\" height=\"480\">\n<figcaption>" + title + "</figcaption>\n</figure>\n");
    if (!a.clip_file.empty())
      w.put("<p>" + player(a.clip_file) + "<br><a href=\"" + a.clip_file + "\">The figure's sound</a></p>\n");
    else if (!a.note.empty())
      w.put("<p>" + a.note + "</p>\n");
    w.put("</main>\n");
    page_end(w);
  }

  void contents(Writer& w, const ContentsPage& p) override {
    std::string title = p.heading.empty() ? title_of(p.database) : std::string(p.heading);
    if (p.parts > 1) title += " (" + std::to_string(p.part) + " of " + std::to_string(p.parts) + ")";
    page_start(w, title, &p.database, {});
    trail(w, p.heading.empty() ? nullptr : &p.database, p.trail);
    w.put("<main>\n<h1>" + html_text(title) + "</h1>\n<nav class=\"contents\" aria-label=\"Contents\" data-pagefind-ignore>\n");
    list(w, p, p.list, p.first, p.count);
    w.put("</nav>\n");
    if (!p.previous_part.empty() || !p.next_part.empty()) {
      w.put("<nav class=\"pager\" aria-label=\"Parts of the list\">\n");
      if (!p.previous_part.empty()) w.put("<a rel=\"prev\" href=\"" + p.previous_part + "\">&larr; Part " + std::to_string(p.part - 1) + "</a>\n");
      if (!p.next_part.empty()) w.put("<a rel=\"next\" href=\"" + p.next_part + "\">Part " + std::to_string(p.part + 1) + " &rarr;</a>\n");
      w.put("</nav>\n");
    }
    if (!p.loose.empty()) {
      w.put("<h2>Documents not in the contents</h2>\n<ul data-pagefind-ignore>\n");
      for (const CatalogueDocument* d : p.loose)
        w.put("<li><a href=\"" + p.page_of(*d) + "\">" + html_text(d->title.empty() ? d->name : d->title) +
              "</a></li>\n");
      w.put("</ul>\n");
    }
    w.put("</main>\n");
    page_end(w);
  }

  void databases(Writer& w, const std::vector<DatabaseLink>& databases) override {
    page_start(w, {}, nullptr, {}, "");
    w.put("<header class=\"site\" data-pagefind-ignore>\n");
    search_box(w, "", nullptr);
    w.put("</header>\n<main>\n<h1>" + html_text(site_.disc_name) + "</h1>\n<ul class=\"databases\">\n");
    for (const DatabaseLink& l : databases)
      w.put("<li><a href=\"" + l.folder + "/index.html\">" + html_text(title_of(l.database)) + "</a> (" +
            count_of(l.database.documents.size(), "document", "documents") + ")</li>\n");
    w.put("</ul>\n<p><a href=\"search.html\">Search</a></p>\n</main>\n");
    page_end(w);
  }

  void page_written(const ExportDatabase& database, const CatalogueDocument& d, std::string_view name) override {
    search_.note_page(database, d, name);
  }

  void database_done(const ExportDatabase& database, std::string_view folder) override {
    search_.note_database(database, folder);
  }
  bool ships_indexes() const override { return site_.full_text_search; }
  void index_part(const ExportDatabase& database, std::string_view folder, std::string_view file, std::size_t offset,
                  std::string_view bytes, std::size_t size) override {
    search_.note_index_part(database, folder, file, offset, bytes, size);
  }

  void site_files(const SiteFile& write) override {
    write("style.css", SITE_STYLE);
    search_.write_files(site_);
  }

 private:
  // The contents of one page hold at most this many entries; a heading with more below it
  // gets a page of its own, and a longer list comes in parts.
  static constexpr int CONTENTS_PAGE_ENTRIES = 1000;
  static constexpr int OPEN_LEVELS_MOST = 100;

  // The start of a page, up to its body; `db`: the database whose folder it lies in, or none
  // for the export's root. A page's title names it, its database and the disc.
  void page_start(Writer& w, std::string_view title, const ExportDatabase* db, const std::vector<std::string>& head,
                  std::string_view up = "../") {
    std::string full = html_text(title);
    if (db) full += (full.empty() ? "" : " &ndash; ") + html_text(title_of(*db));
    full += (full.empty() ? "" : " &ndash; ") + html_text(site_.disc_name);
    w.put("<!DOCTYPE html>\n<html lang=\"" + site_.language + "\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + full +
          "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(up) + "style.css\">\n");
    for (const std::string& h : head) w.put(h + "\n");
    w.put("</head>\n<body>\n");
  }

  void page_end(Writer& w) { w.put("</body>\n</html>\n"); }

  // The way from the disc's page to this one, each step a link, and the search box.
  void trail(Writer& w, const ExportDatabase* db, const std::vector<ContentsStep>& steps) {
    w.put("<header class=\"site\" data-pagefind-ignore>\n<nav class=\"trail\" aria-label=\"Breadcrumb\"><ol>"
          "<li><a href=\"../index.html\">" + html_text(site_.disc_name) + "</a></li>");
    if (db) w.put("<li><a href=\"index.html\">" + html_text(title_of(*db)) + "</a></li>");
    for (const ContentsStep& s : steps) w.put("<li><a href=\"" + s.href + "\">" + html_text(s.text) + "</a></li>");
    w.put("</ol></nav>\n");
    search_box(w, "../", db);
    w.put("</header>\n");
  }

  void search_box(Writer& w, std::string_view up, const ExportDatabase* db) {
    w.put("<form class=\"find\" role=\"search\" action=\"" + std::string(up) + "search.html\">");
    if (db) w.put("<input type=\"hidden\" name=\"db\" value=\"" + html_text(db->code) + "\">");
    w.put("<input name=\"q\" type=\"search\" aria-label=\"Search\" placeholder=\"Search\" autocomplete=\"off\">"
          "<button>Search</button></form>\n");
  }

  // The text in one block that keeps its blanks and columns; a table as a table.
  // `plain`: the text as it reads (UTF-8), for the search's snippets, up to the most they take.
  void body(Writer& w, BodyText& text, std::string_view title, std::string* plain = nullptr) {
    const auto keep = [plain](std::string_view piece, bool line_ends) {
      if (!plain || plain->size() >= SiteSearch::SNIPPET_TEXT_MOST) return;
      append_disc_text(*plain, piece);
      if (line_ends) plain->push_back('\n');
    };
    if (const std::optional<TableCells> cells = text.cells()) {
      table_of(w, *cells, title);
      if (plain) text.pieces(keep);
      return;
    }
    // The parser takes a line end right after <pre> for none: the first line of the text,
    // empty or not, follows one.
    w.put("<pre class=\"text\" data-pagefind-body>\n");
    text.pieces([&](std::string_view piece, bool line_ends) {
      w.put(html_text(piece));
      if (line_ends) w.put("\n");
      keep(piece, line_ends);
    });
    w.put("</pre>\n");
  }

  // A table wider than the screen scrolls in its own region, which the keyboard can reach.
  void table_of(Writer& w, const TableCells& t, std::string_view title) {
    w.put("<div class=\"wide\" role=\"region\" tabindex=\"0\" aria-label=\"" + html_text(title) +
          "\" data-pagefind-body>\n<table>\n");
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
    w.put("</tbody>\n</table>\n</div>\n");
  }

  // The header's fields; the labels are no part of the text a search indexes, the authors and
  // the subject are its filters.
  void header_fields(Writer& w, const DocumentHeader& h) {
    struct Field {
      std::string_view label;
      std::string value;
      std::string_view filter;
    };
    std::vector<Field> fields;
    if (!h.title.empty()) fields.push_back({"Title", h.title, {}});
    for (const std::string& a : h.authors) fields.push_back({"Author", a, "author"});
    if (!h.subject.empty()) fields.push_back({"Subject", h.subject, "subject"});
    if (!h.journal.empty()) fields.push_back({"Journal", h.journal, {}});
    if (!h.volume.empty()) fields.push_back({"Volume", h.volume, {}});
    if (!h.date.empty()) fields.push_back({"Date", h.date, {}});
    if (!h.unique_id.empty()) fields.push_back({"ID", h.unique_id, {}});
    for (const std::string& c : h.comments) fields.push_back({"Comment", c, {}});
    if (fields.empty()) return;
    w.put("<dl class=\"fields\" data-pagefind-ignore>\n");
    for (const Field& f : fields) {
      w.put("<dt>" + std::string(f.label) + "</dt><dd");
      if (!f.filter.empty()) w.put(" data-pagefind-filter=\"" + std::string(f.filter) + "\"");
      w.put(">" + html_text(f.value) + "</dd>\n");
    }
    w.put("</dl>\n");
  }

  void shown_item(Writer& w, const ExportItem* a, std::string_view title) {
    if (!a) return;
    if (!a->ok) {
      w.put("<p>" + a->note + "</p>\n");
      return;
    }
    const std::string t = html_text(title);
    if (a->kind == ItemKind::figure && a->drawn) {
      w.put("<figure><a href=\"" + a->page + "\"><img src=\"" + a->file + "\" alt=\"" + t +
            "\" width=\"640\" height=\"480\"></a></figure>\n");
      if (!a->clip_file.empty()) w.put("<p>" + player(a->clip_file) + "</p>\n");
    } else if (a->kind == ItemKind::figure) {
      w.put("<p><a href=\"" + a->file + "\">" + t + "</a> (a TIFF picture, as the disc holds it)</p>\n");
    } else if (a->kind == ItemKind::clip) {
      w.put("<p>" + player(a->file) + "<br><a href=\"" + a->file + "\">The clip</a></p>\n");
    }
  }

  void selections_list(Writer& w, const std::vector<SelectionLink>& selections) {
    if (selections.empty()) return;
    w.put("<section class=\"selections\" data-pagefind-ignore>\n<h2>Figures, tables and clips</h2>\n<ul>\n");
    for (const SelectionLink& s : selections) w.put("<li>" + link_and_player(s.item, s.selection->description) + "</li>\n");
    w.put("</ul>\n</section>\n");
  }

  // The entries of a list, each heading with its own entries below it in a level that opens
  // and closes, or with a link to its page.
  void list(Writer& w, const ContentsPage& p, const std::vector<ContentsEntry>& entries, std::size_t first,
            std::size_t count) {
    w.put("<ul>\n");
    for (std::size_t i = first; i < first + count && i < entries.size(); ++i) {
      const ContentsEntry& e = entries[i];
      if (!e.children.empty()) {
        const HeadingPlace& place = p.heading_place(e);
        w.put("<li id=\"" + place.anchor + "\">");
        if (!place.own_page.empty()) {
          w.put("<a href=\"" + place.own_page + "\">" + html_text(e.text) + "</a> (" +
                count_of(static_cast<std::size_t>(place.entries), "entry", "entries") + ")</li>\n");
          continue;
        }
        // A short page opens every level; a long one shows its headings, each opened by a click.
        w.put(std::string(p.entries <= OPEN_LEVELS_MOST ? "<details open>" : "<details>") + "<summary>" +
              html_text(e.text) + "</summary>\n");
        list(w, p, e.children, 0, e.children.size());
        w.put("</details></li>\n");
      } else if (!e.name.empty()) {
        w.put("<li>" + link_and_player(p.leaf(e), e.text) + "</li>\n");
      } else {
        w.put("<li>" + html_text(e.text) + "</li>\n");
      }
    }
    w.put("</ul>\n");
  }

  ExportSite site_;
  SiteSearch search_;
};

}  // namespace

std::unique_ptr<ExportForm> make_html_form(const ExportSite& site, const SiteFile& write) {
  return std::make_unique<HtmlForm>(site, write);
}

}  // namespace qf
