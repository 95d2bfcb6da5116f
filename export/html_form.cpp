#include "export/html_form.h"

#include <algorithm>

#include "export/text_forms.h"

namespace qf {

namespace {

bool is_number(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }) &&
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

constexpr std::string_view SEARCH_PAGE =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Search the titles</title>\n"
    "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
    "<nav class=\"trail\"><a href=\"index.html\">Databases</a></nav>\n<main>\n<h1>Search the titles</h1>\n"
    "<form role=\"search\" action=\"search.html\"><label for=\"q\">Words of a title</label>\n"
    "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\"></form>\n"
    "<noscript><p>The search needs JavaScript; the contents of each database lead to every document "
    "without it.</p></noscript>\n<p id=\"count\"></p>\n<ol id=\"hits\"></ol>\n"
    "<script src=\"search-index.js\"></script>\n<script src=\"search.js\"></script>\n</main>\n</body>\n</html>\n";

std::string title_of(const ExportDatabase& db) { return db.title.empty() ? db.code : db.title; }

// The start of a page; `up` leads from the page to the output's root.
void page_start(Writer& w, std::string_view title_html, std::string_view up) {
  w.put("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  w.put(title_html);
  w.put("</title>\n<link rel=\"stylesheet\" href=\"");
  w.put(up);
  w.put("style.css\">\n</head>\n<body>\n");
}

void page_end(Writer& w) { w.put("</body>\n</html>\n"); }

void trail(Writer& w, const ExportDatabase& db) {
  w.put("<nav class=\"trail\"><a href=\"../index.html\">Databases</a> &rsaquo; <a href=\"index.html\">" +
        html_text(title_of(db)) + "</a></nav>\n");
}

// A link to an item, or its text alone when it could not be made.
std::string link(const ExportItem* a, std::string_view text) {
  const std::string t = html_text(text);
  if (!a || !a->ok) return a && !a->note.empty() ? t + " (" + a->note + ")" : t;
  return "<a href=\"" + a->page + "\">" + t + "</a>";
}

void table_of(Writer& w, const TableCells& t) {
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
}

void body(Writer& w, BodyText& text) {
  if (const std::optional<TableCells> cells = text.cells()) {
    table_of(w, *cells);
    return;
  }
  Paragraphs para(w, true);
  text.pieces([&para](std::string_view piece, bool line_ends) { para.piece(piece, line_ends); });
  para.end();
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

void shown_item(Writer& w, const ExportItem* a, std::string_view title) {
  if (!a) return;
  if (!a->ok) {
    w.put("<p>" + a->note + "</p>\n");
    return;
  }
  if (a->kind == ItemKind::figure) {
    const std::string t = html_text(title);
    w.put("<figure><a href=\"" + a->page + "\"><img src=\"" + a->file + "\" alt=\"" + t +
          "\" width=\"640\" height=\"480\"></a></figure>\n");
  } else if (a->kind == ItemKind::clip) {
    w.put("<p><audio controls src=\"" + a->file + "\"></audio><br><a href=\"" + a->file + "\">The clip</a></p>\n");
  }
}

void selections_list(Writer& w, const std::vector<SelectionLink>& selections) {
  if (selections.empty()) return;
  w.put("<section>\n<h2>Figures, tables and clips</h2>\n<ul>\n");
  for (const SelectionLink& s : selections) w.put("<li>" + link(s.item, s.selection->description) + "</li>\n");
  w.put("</ul>\n</section>\n");
}

void contents_list(Writer& w, const std::vector<ContentsEntry>& entries, const ContentsPage& page) {
  w.put("<ul>\n");
  for (const ContentsEntry& e : entries) {
    w.put("<li>" + (e.name.empty() ? html_text(e.text) : link(page.leaf(e), e.text)));
    if (!e.children.empty()) {
      w.put("\n");
      contents_list(w, e.children, page);
    }
    w.put("</li>\n");
  }
  w.put("</ul>\n");
}

class HtmlForm final : public ExportForm {
 public:
  std::string_view page_extension() const override { return ".html"; }
  bool figure_pages() const override { return true; }

  void document(Writer& w, const DocumentPage& p) override {
    const std::string t = html_text(p.title);
    page_start(w, t, "../");
    w.put("<nav class=\"trail\"><a href=\"../index.html\">Databases</a> &rsaquo; <a href=\"index.html\">" +
          html_text(title_of(p.database)) + "</a>");
    for (const std::string& heading : p.contents_path) w.put(" &rsaquo; " + html_text(heading));
    w.put("</nav>\n<main>\n<h1>" + t + "</h1>\n");
    header_fields(w, p.header);
    if (p.body) {
      w.put("<div class=\"text\">\n");
      body(w, *p.body);
      w.put("</div>\n");
    }
    shown_item(w, p.shown, p.title);
    selections_list(w, p.selections);
    w.put("</main>\n");
    page_end(w);
  }

  void item(Writer& w, const ItemPage& p) override {
    const std::string t = html_text(p.item.title);
    page_start(w, t, "../");
    trail(w, p.database);
    w.put("<main>\n<h1>" + t + "</h1>\n");
    body(w, p.body);
    w.put("</main>\n");
    page_end(w);
  }

  void figure(Writer& w, const ExportDatabase& database, const ExportItem& a) override {
    const std::string title = html_text(a.title);
    page_start(w, title, "../");
    trail(w, database);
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

  void contents(Writer& w, const ContentsPage& p) override {
    const std::string title = html_text(title_of(p.database));
    page_start(w, title, "../");
    w.put("<nav class=\"trail\"><a href=\"../index.html\">Databases</a></nav>\n<main>\n<h1>" + title +
          "</h1>\n<nav aria-label=\"Contents\">\n");
    contents_list(w, p.database.contents, p);
    w.put("</nav>\n");
    if (!p.loose.empty()) {
      w.put("<h2>Documents not in the contents</h2>\n<ul>\n");
      for (const CatalogueDocument* d : p.loose)
        w.put("<li><a href=\"" + p.page_of(*d) + "\">" + html_text(d->title.empty() ? d->name : d->title) +
              "</a></li>\n");
      w.put("</ul>\n");
    }
    w.put("</main>\n");
    page_end(w);
  }

  void databases(Writer& w, const std::vector<DatabaseLink>& databases) override {
    page_start(w, "Databases", "");
    w.put("<main>\n<h1>Databases</h1>\n<ul>\n");
    for (const DatabaseLink& l : databases) {
      const std::size_t n = l.database.documents.size();
      w.put("<li><a href=\"" + l.folder + "/index.html\">" + html_text(title_of(l.database)) + "</a> (" +
            std::to_string(n) + (n == 1 ? " document" : " documents") + ")</li>\n");
    }
    w.put("</ul>\n<p><a href=\"search.html\">Search the titles</a></p>\n</main>\n");
    page_end(w);
  }

  void page_written(const ExportDatabase& database, const CatalogueDocument& d, std::string_view name) override {
    titles_ += "[" + json_string(name) + "," + json_text(d.title.empty() ? d.name : d.title) + "," +
               json_text(database.code) + "],\n";
  }

  // The style; a search of the documents' titles over an index of them that the page's script
  // loads (without JavaScript the page says so, and the contents lead to every document).
  void site_files(const SiteFile& write) override {
    write("style.css", STYLE);
    if (!write("search-index.js", "var QF_TITLES = [\n" + titles_ + "];\n") || !write("search.js", SEARCH_SCRIPT)) return;
    write("search.html", SEARCH_PAGE);
  }

 private:
  std::string titles_;
};

}  // namespace

std::unique_ptr<ExportForm> make_html_form() { return std::make_unique<HtmlForm>(); }

}  // namespace qf
