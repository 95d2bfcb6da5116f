#pragma once
// The forms qf export writes a disc in (html_form, markdown_form, jsonl_form) and what the
// exporter's walk hands each of them. The walk decides what is written, under which names, and
// what failed; a form turns the parts of a page into its bytes and never opens a file.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_header.h"
#include "documents/document_store.h"
#include "export/export_model.h"
#include "export/table_cells.h"
#include "platform/output_folder.h"

namespace qf {

// Puts text into a file, remembering the first write that failed.
struct Writer {
  platform::OutputFile& file;
  bool ok = true;
  void put(std::string_view s) {
    if (ok) ok = file.write(s);
  }
};

enum class ItemKind { table, text, figure, clip };

// A figure, table, text or clip of a database, written once however many pages name it, or a
// document's page as a contents entry links to it.
struct ExportItem {
  ItemKind kind = ItemKind::table;
  bool ok = false;
  std::string file;       // the item's file in the database's folder
  std::string page;       // what a link opens: its page (HTML) or the file itself
  std::string title;      // code page 437
  std::string clip_file;  // a figure's clip
  std::string note;       // why it is missing (UTF-8), for a clip left out
};

// The text of a document or table after its header, read as it is written out.
class BodyText {
 public:
  BodyText(DocumentFile& file, std::int32_t body_position, bool table)
      : file_(file), body_position_(body_position), table_(table) {}
  // A table small enough to be cut into cells at once, cut; none for a text or a larger
  // table, which is given as its text.
  std::optional<TableCells> cells();
  // The text a piece at a time, as for_each_body_piece hands it.
  void pieces(const std::function<void(std::string_view text, bool line_ends)>& piece);

 private:
  DocumentFile& file_;
  std::int32_t body_position_;
  bool table_;
};

// A document's lines as paragraphs: an empty line ends one, the lines within one are kept.
class Paragraphs {
 public:
  Paragraphs(Writer& w, bool html) : w_(w), html_(html) {}
  // A piece of a line, `line_ends` on its last: the blanks that begin the line are counted until
  // its text begins, as a line of blanks alone ends a paragraph.
  void piece(std::string_view text, bool line_ends);
  void end();

 private:
  // What joins the line to the one before, and its indent (written a stretch at a time, as a
  // line may begin with any number of blanks).
  void start_line();

  Writer& w_;
  bool html_;
  bool open_ = false;
  bool ended_ = false;
  bool started_ = false;  // the current line's text has begun
  std::size_t lead_ = 0;  // the current line's leading blanks so far
};

// One of a document's selections and what a link to it opens (null when it could not be made).
struct SelectionLink {
  const Selection* selection;
  const ExportItem* item;
};

struct DocumentPage {
  const ExportDatabase& database;
  const CatalogueDocument& document;
  std::string_view title;  // the title entry's, else the document's name
  const DocumentHeader& header;
  BodyText* body;                // none for a figure or a clip
  const ExportItem* shown;       // what a figure or clip document shows, or none
  const std::vector<SelectionLink>& selections;
  const std::vector<std::string>& contents_path;  // the headings above it in the contents
};

// A table or text of a database on a page of its own.
struct ItemPage {
  const ExportDatabase& database;
  const ExportItem& item;
  BodyText& body;
};

struct ContentsPage {
  const ExportDatabase& database;
  // What a leaf of the contents opens (null when nothing); good until the next call.
  std::function<const ExportItem*(const ContentsEntry&)> leaf;
  std::vector<const CatalogueDocument*> loose;  // the documents the contents do not list
  std::function<std::string(const CatalogueDocument&)> page_of;
};

struct DatabaseLink {
  const ExportDatabase& database;
  std::string folder;
};

// Where a form's files of the whole export go (its style, its search): false with the failure
// noted by the walk.
using SiteFile = std::function<bool(std::string_view name, std::string_view bytes)>;

class ExportForm {
 public:
  virtual ~ExportForm() = default;
  // The extension of its pages (".html", ".md"); empty for a form that is one file, written a
  // record a document, with no pages, no contents and no items.
  virtual std::string_view page_extension() const = 0;
  // Whether a figure has a page of its own beside its picture.
  virtual bool figure_pages() const { return false; }

  virtual void document(Writer& w, const DocumentPage& page) = 0;
  virtual void item(Writer& w, const ItemPage& page) {
    (void)w;
    (void)page;
  }
  virtual void figure(Writer& w, const ExportDatabase& database, const ExportItem& figure) {
    (void)w;
    (void)database;
    (void)figure;
  }
  virtual void contents(Writer& w, const ContentsPage& page) {
    (void)w;
    (void)page;
  }
  virtual void databases(Writer& w, const std::vector<DatabaseLink>& databases) {
    (void)w;
    (void)databases;
  }
  // After a document's page was written, under its name in the export.
  virtual void page_written(const ExportDatabase& database, const CatalogueDocument& document, std::string_view name) {
    (void)database;
    (void)document;
    (void)name;
  }
  // The files of the export as a whole, after every database's.
  virtual void site_files(const SiteFile& write) { (void)write; }
};

}  // namespace qf
