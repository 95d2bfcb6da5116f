#include "export/markdown_form.h"

#include <algorithm>

#include "export/text_forms.h"

namespace qf {

namespace {

// A document's lines as paragraphs: an empty line ends one, the lines within one are kept
// (two blanks at a line's end break it).
class Paragraphs {
 public:
  explicit Paragraphs(Writer& w) : w_(w) {}
  // A piece of a line, `line_ends` on its last: the blanks that begin the line are counted until
  // its text begins, as a line of blanks alone ends a paragraph.
  void piece(std::string_view text, bool line_ends);
  void end();

 private:
  // What joins the line to the one before, and its indent (written a stretch at a time, as a
  // line may begin with any number of blanks).
  void start_line();

  Writer& w_;
  bool open_ = false;
  bool ended_ = false;
  bool started_ = false;  // the current line's text has begun
  std::size_t lead_ = 0;  // the current line's leading blanks so far
};

void Paragraphs::piece(std::string_view text, bool line_ends) {
  if (!started_) {
    const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
    lead_ += lead;
    if (lead < text.size()) {
      start_line();
      text.remove_prefix(lead);
      w_.put(markdown_text(text, true));
      started_ = true;
    } else if (line_ends) {
      if (open_) ended_ = true;
      open_ = false;
    }
  } else {
    w_.put(markdown_text(text, false));
  }
  if (!line_ends) return;
  if (started_) open_ = true;
  started_ = false;
  lead_ = 0;
}

void Paragraphs::end() {
  if (open_) w_.put("\n");
  open_ = false;
}

void Paragraphs::start_line() {
  w_.put(open_ ? "  \n" : ended_ ? "\n\n" : "");
  // Four blanks would start a code block: such an indent is kept as no-break spaces.
  const std::string_view space = lead_ >= 4 ? "&nbsp;" : " ";
  constexpr std::size_t STRETCH = 1024;
  std::string stretch;
  for (std::size_t i = 0; i < std::min(lead_, STRETCH); ++i) stretch += space;
  for (std::size_t left = lead_; left > 0; left -= std::min(left, STRETCH))
    w_.put(std::string_view(stretch).substr(0, std::min(left, STRETCH) * space.size()));
}

std::string title_of(const ExportDatabase& db) { return db.title.empty() ? db.code : db.title; }

// A link to an item, or its text alone when it could not be made.
std::string link(const ExportItem* a, std::string_view text) {
  const std::string t = markdown_line(text);
  if (!a || !a->ok) return a && !a->note.empty() ? t + " (" + a->note + ")" : t;
  return "[" + t + "](" + a->page + ")";
}

// A Markdown table has one heading row: the heading rows' cells of a column are joined.
void table_of(Writer& w, const TableCells& t) {
  const auto columns = static_cast<std::size_t>(std::max(1, t.columns));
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

void body(Writer& w, BodyText& text) {
  if (const std::optional<TableCells> cells = text.cells()) {
    table_of(w, *cells);
    return;
  }
  Paragraphs para(w);
  text.pieces([&para](std::string_view piece, bool line_ends) { para.piece(piece, line_ends); });
  para.end();
}

std::string yaml_list(const std::vector<std::string>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + json_text(items[i]);
  return s + "]";
}

void front_matter(Writer& w, const DocumentPage& p) {
  const DocumentHeader& h = p.header;
  w.put("---\ndatabase: " + json_text(p.database.code) + "\nname: " + json_text(p.document.name) +
        "\nnumber: " + std::to_string(p.document.number) + "\ntitle: " + json_text(p.document.title) + "\n");
  if (!h.title.empty()) w.put("header_title: " + json_text(h.title) + "\n");
  if (!h.authors.empty()) w.put("authors: " + yaml_list(h.authors) + "\n");
  if (!h.subject.empty()) w.put("subject: " + json_text(h.subject) + "\n");
  if (!h.journal.empty()) w.put("journal: " + json_text(h.journal) + "\n");
  if (!h.volume.empty()) w.put("volume: " + json_text(h.volume) + "\n");
  if (!h.date.empty()) w.put("date: " + json_text(h.date) + "\n");
  if (!h.unique_id.empty()) w.put("unique_id: " + json_text(h.unique_id) + "\n");
  if (!h.comments.empty()) w.put("comments: " + yaml_list(h.comments) + "\n");
  w.put("contents_path: " + yaml_list(texts_of(p.contents_path)) + "\n---\n\n");
}

void shown_item(Writer& w, const ExportItem* a, std::string_view title) {
  if (!a) return;
  if (!a->ok) {
    w.put(a->note + "\n");
    return;
  }
  if (a->kind == ItemKind::figure && a->drawn) w.put("![" + markdown_line(title) + "](" + a->file + ")\n");
  else if (a->kind == ItemKind::figure) w.put("[" + markdown_line(title) + "](" + a->file + ") (a TIFF picture)\n");
  else if (a->kind == ItemKind::clip) w.put("[The clip](" + a->file + ")\n");
  // A figure's sound, beside it.
  if (a->kind == ItemKind::figure && !a->clip_file.empty()) w.put("\n[The figure's sound](" + a->clip_file + ")\n");
}

void selections_list(Writer& w, const std::vector<SelectionLink>& selections) {
  if (selections.empty()) return;
  w.put("\n## Figures, tables and clips\n\n");
  for (const SelectionLink& s : selections) {
    w.put("- " + link(s.item, s.selection->description));
    if (s.item && s.item->ok && !s.item->clip_file.empty()) w.put(" ([its sound](" + s.item->clip_file + "))");
    w.put("\n");
  }
}

void contents_list(Writer& w, const std::vector<ContentsEntry>& entries, const ContentsPage& page, int level) {
  for (const ContentsEntry& e : entries) {
    w.put(std::string(static_cast<std::size_t>(2 * level), ' ') + "- " +
          (e.name.empty() ? markdown_line(e.text) : link(page.leaf(e), e.text)) + "\n");
    contents_list(w, e.children, page, level + 1);
  }
}

class MarkdownForm final : public ExportForm {
 public:
  std::string_view page_extension() const override { return ".md"; }

  void document(Writer& w, const DocumentPage& p) override {
    front_matter(w, p);
    w.put("# " + markdown_line(p.title) + "\n\n");
    if (p.body) body(w, *p.body);
    shown_item(w, p.shown, p.title);
    selections_list(w, p.selections);
  }

  void item(Writer& w, const ItemPage& p) override {
    w.put("# " + markdown_line(p.item.title) + "\n\n");
    body(w, p.body);
  }

  void contents(Writer& w, const ContentsPage& p) override {
    w.put("# " + markdown_line(title_of(p.database)) + "\n\n");
    contents_list(w, p.database.contents, p, 0);
    if (p.loose.empty()) return;
    w.put("\n## Documents not in the contents\n\n");
    for (const CatalogueDocument* d : p.loose)
      w.put("- [" + markdown_line(d->title.empty() ? d->name : d->title) + "](" + p.page_of(*d) + ")\n");
  }

  void databases(Writer& w, const std::vector<DatabaseLink>& databases) override {
    w.put("# Databases\n\n");
    for (const DatabaseLink& l : databases) {
      const std::size_t n = l.database.documents.size();
      w.put("- [" + markdown_line(title_of(l.database)) + "](" + l.folder + "/index.md) (" + std::to_string(n) +
            (n == 1 ? " document" : " documents") + ")\n");
    }
  }
};

}  // namespace

std::unique_ptr<ExportForm> make_markdown_form() { return std::make_unique<MarkdownForm>(); }

}  // namespace qf
