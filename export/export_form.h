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

// A figure, table, text or clip, written once however many pages name it, or a document's page
// as a contents entry links to it. Links are from a database's folder, where every page but
// the export's own list of databases lies.
struct ExportItem {
  ItemKind kind = ItemKind::table;
  bool ok = false;
  std::string file;       // the item's file (a picture or clip: in the export's media folder)
  std::string page;       // what a link opens: its page (HTML) or the file itself
  std::string title;      // code page 437
  std::string clip_file;  // a figure's clip
  std::string note;       // why it is missing (UTF-8), for a clip left out
  bool drawn = true;      // a figure the figure screen draws (else a picture file copied as it is)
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

// The disc as a whole, as every page names it.
struct ExportSite {
  std::string disc_name;  // code page 437
  std::string language;   // a language tag: the disc's, else "en"
  bool full_text_search = false;  // the search module and the indexes are in the export
};

// A heading of the contents above a page, and where its list stands (from the database's
// folder).
struct ContentsStep {
  std::string text;  // code page 437
  std::string href;
};

// The headings' texts alone.
inline std::vector<std::string> texts_of(const std::vector<ContentsStep>& steps) {
  std::vector<std::string> texts;
  for (const ContentsStep& s : steps) texts.push_back(s.text);
  return texts;
}

// One of a document's selections and what a link to it opens (null when it could not be made).
struct SelectionLink {
  const Selection* selection;
  const ExportItem* item;
};

// A neighbouring document's page, for the links from one document to the next.
struct Neighbour {
  std::string page;
  std::string title;  // code page 437
};

struct DocumentPage {
  const ExportDatabase& database;
  const CatalogueDocument& document;
  std::string_view title;  // the title entry's, else the document's name
  const DocumentHeader& header;
  BodyText* body;                // none for a figure or a clip
  const ExportItem* shown;       // what a figure or clip document shows, or none
  const std::vector<SelectionLink>& selections;
  const std::vector<ContentsStep>& contents_path;  // the headings above it in the contents
  std::optional<Neighbour> previous, next;
  std::string_view folder;  // the database's folder in the export
};

// A table or text of a database on a page of its own.
struct ItemPage {
  const ExportDatabase& database;
  const ExportItem& item;
  BodyText& body;
};

// What a heading of the contents is on a page: its anchor, and the page that lists its entries
// when they are not on this one (a list too long for one page).
struct HeadingPlace {
  std::string anchor;
  std::string own_page;  // empty: its entries follow on this page
  int entries = 0;       // below it, at every level
};

// One page of a database's contents: a heading's entries (the database's top list on its first
// page), or a part of a list too long for one page.
struct ContentsPage {
  const ExportDatabase& database;
  std::string_view heading;                // code page 437; empty for the top list
  const std::vector<ContentsStep>& trail;  // the headings above that one
  const std::vector<ContentsEntry>& list;
  std::size_t first = 0, count = 0;        // the part of the list on this page
  int part = 1, parts = 1;                 // its number among the pages of the list
  int entries = 0;                         // on this page, at every level
  std::string previous_part, next_part;    // their pages, or empty
  // What a heading of the list is on this page.
  std::function<const HeadingPlace&(const ContentsEntry&)> heading_place;
  // What a leaf opens (null when nothing); good until the next call.
  std::function<const ExportItem*(const ContentsEntry&)> leaf;
  std::vector<const CatalogueDocument*> loose;  // the top list's page: the documents it does not list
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
  // The most entries of the contents on one page (more go on pages of their own); 0: any.
  virtual int contents_page_entries() const { return 0; }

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
  // After a database's pages, under its folder.
  virtual void database_done(const ExportDatabase& database, std::string_view folder) {
    (void)database;
    (void)folder;
  }
  // Whether the form's search reads the databases' index files, which the walk then hands it
  // a part at a time: `file` the file's name on the disc ("words.mas"), `offset` where the
  // part begins, `size` the whole file's.
  virtual bool ships_indexes() const { return false; }
  virtual void index_part(const ExportDatabase& database, std::string_view folder, std::string_view file,
                          std::size_t offset, std::string_view bytes, std::size_t size) {
    (void)database;
    (void)folder;
    (void)file;
    (void)offset;
    (void)bytes;
    (void)size;
  }
  // The files of the export as a whole, after every database's.
  virtual void site_files(const SiteFile& write) { (void)write; }
};

}  // namespace qf
