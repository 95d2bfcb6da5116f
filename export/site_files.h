#pragma once
// The files of the website that no one page owns: its style, its search page and scripts, and
// what the search reads (the titles of the pages, and with the search module the databases'
// index files and their texts, all as scripts, so that the site searches opened from a folder
// as well as from a web server).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_form.h"

namespace qf {

extern const std::string_view SITE_STYLE;
// The script of a document's page that marks the hits of the search that led to it.
inline constexpr std::string_view PAGE_SCRIPT = "page.js";
// The search module's file in the site (and beside qf, where the build puts it).
inline constexpr std::string_view SEARCH_MODULE = "qf-search.js";

class SiteSearch {
 public:
  explicit SiteSearch(SiteFile write) : write_(std::move(write)) {}
  // A document's page, for the titles the search lists.
  void note_page(const ExportDatabase& database, const CatalogueDocument& document, std::string_view name);
  // A document's text for the snippets of the search (UTF-8, its lines ended by line feeds).
  void note_text(const ExportDatabase& database, std::string_view folder, int number, std::string_view utf8);
  // A database's pages are all written (under its folder): its last texts go out.
  void note_database(const ExportDatabase& database, std::string_view folder);
  // A part of a database's index file, `file` its name in the database's folder on the disc
  // ("words.mas"), `offset` where the part begins, `size` the whole file's.
  void note_index_part(const ExportDatabase& database, std::string_view folder, std::string_view file,
                       std::size_t offset, std::string_view bytes, std::size_t size);
  // The search page, its scripts and what they read.
  void write_files(const ExportSite& site);

  // Documents whose texts share one script; how much of a document's text its snippet is
  // taken from.
  static constexpr int TEXTS_PER_SCRIPT = 64;
  static constexpr std::size_t SNIPPET_TEXT_MOST = 256 * 1024;
  // The bytes of an index file in one script.
  static constexpr std::size_t SHARD_BYTES = 256 * 1024;

 private:
  // The texts of a database's documents being gathered: those of one batch of numbers.
  struct Texts {
    const ExportDatabase* database = nullptr;
    std::string folder;
    int batch = -1;  // document number / TEXTS_PER_SCRIPT
    std::string entries;
  };
  void write_texts();

  SiteFile write_;
  std::string titles_;
  std::string databases_;  // the manifest's entries of the databases
  std::string db_options_;  // the search page's choice of them
  std::string files_;      // the manifest's entries of the index files shipped
  Texts texts_;
};

// Base 64 of bytes (RFC 4648, with padding).
std::string base64(std::string_view bytes);

}  // namespace qf
