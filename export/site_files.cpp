/*
 * Gathers what the site's search reads while the pages are exported, then builds the search page
 * from it. The note methods append finished script or HTML fragments to strings, except that texts
 * go out a batch at a time and index parts at once, so neither piles up in memory. A database's
 * texts are noted before note_database, which closes its last batch. write_files comes after all
 * the notes, since it joins the fragments as they stand then.
 */
#include "export/site_files.h"

#include <algorithm>

#include "export/text_forms.h"
#include "format/user_text.h"
#include "search/index_files.h"
#include "search/search_types.h"

namespace qf {

// Made at build time from export/site/.
extern const std::string_view SITE_STYLE_CSS;
extern const std::string_view SITE_SEARCH_JS;
extern const std::string_view SITE_PAGE_JS;

const std::string_view SITE_STYLE = SITE_STYLE_CSS;

namespace {

// Pads to at least three digits: 7 gives 007, 1234 stays 1234.
std::string three(int n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

std::string title_of(const ExportDatabase& db) { return db.title.empty() ? db.code : db.title; }

// "words.mas" as the part of a script's name: "words-mas".
std::string stem_of(std::string_view file) {
  std::string s(file);
  std::replace(s.begin(), s.end(), '.', '-');
  // Only ASCII capitals change, so WORDS.MAS and words.mas give the same path.
  for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

}  // namespace

std::string base64(std::string_view bytes) {
  static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The step through unsigned char matters where char is signed: a byte such as 0xE9 would
  // otherwise turn negative and spill ones over its neighbours' bits.
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, read as four digits of six bits: 0x4D 0x61 0x6E give 19, 22, 5 and
    // 46, which is TWFu.
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += {DIGITS[v >> 18], DIGITS[(v >> 12) & 63], DIGITS[(v >> 6) & 63], DIGITS[v & 63]};
  }
  // One or two bytes may be left over. Zero bits fill up the last digit and = fills the group to
  // four: 0x4D alone gives TQ==, 0x4D 0x61 give TWE=. With none left, neither branch runs.
  if (i + 1 == bytes.size()) {
    const unsigned v = byte(i) << 16;
    out += {DIGITS[v >> 18], DIGITS[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8;
    out += {DIGITS[v >> 18], DIGITS[(v >> 12) & 63], DIGITS[(v >> 6) & 63], '='};
  }
  return out;
}

void SiteSearch::note_page(const ExportDatabase& database, const CatalogueDocument& d, std::string_view name) {
  // JavaScript allows the comma after an array's last entry, so each title can end with one. A
  // document without a title is listed by its name.
  titles_ += "[" + json_string(name) + "," + json_text(d.title.empty() ? d.name : d.title) + "," +
             json_text(database.code) + "],\n";
}

void SiteSearch::note_text(const ExportDatabase& database, std::string_view folder, int number, std::string_view utf8) {
  // Document 130 falls in batch 2, at place 2 within it (130 - 128).
  const int batch = number / TEXTS_PER_SCRIPT;
  // The documents of a batch have to come together: going back to an earlier batch would write its
  // path again with just the later texts.
  if (texts_.database != &database || texts_.batch != batch) {
    write_texts();
    texts_.database = &database;
    texts_.folder = std::string(folder);
    texts_.batch = batch;
  }
  texts_.entries += (texts_.entries.empty() ? "" : ",\n") + std::to_string(number % TEXTS_PER_SCRIPT) + ":" +
                    json_string(utf8.substr(0, SNIPPET_TEXT_MOST));
}

void SiteSearch::write_texts() {
  // The first call finds no database yet, and a batch already written has no entries left.
  if (!texts_.database || texts_.entries.empty()) return;
  // Entries by their place in the batch: a document whose page failed leaves a gap.
  write_(texts_.folder + "/texts/" + three(texts_.batch) + ".js",
         "qfTexts(" + json_text(texts_.database->code) + "," + std::to_string(texts_.batch * TEXTS_PER_SCRIPT) +
             ",{\n" + texts_.entries + "});\n");
  texts_.entries.clear();
}

void SiteSearch::note_database(const ExportDatabase& database, std::string_view folder) {
  write_texts();
  // Makes the next text open a new batch even when its batch number is the same.
  texts_.database = nullptr;
  databases_ += std::string(databases_.empty() ? "" : ",\n") + "{\"code\":" + json_text(database.code) +
                ",\"folder\":" + json_string(folder) + ",\"title\":" + json_text(title_of(database)) + "}";
  db_options_ += "<option value=\"" + html_text(database.code) + "\">" + html_text(title_of(database)) + "</option>";
}

void SiteSearch::note_index_part(const ExportDatabase& database, std::string_view folder, std::string_view file,
                                 std::size_t offset, std::string_view bytes, std::size_t size) {
  // The module opens "\CODE\words.mas": the file is known by that name, in upper case.
  std::string key = "\\" + database.code + "\\" + std::string(file);
  for (char& c : key) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const std::string path = std::string(folder) + "/index/" + stem_of(file);
  // The manifest lists a file once, with its first part. An empty file is listed too, though it
  // gets no script.
  if (offset == 0)
    files_ += std::string(files_.empty() ? "" : ",\n") + json_text(key) + ":{\"size\":" + std::to_string(size) +
              ",\"path\":" + json_string(path) + "}";
  if (bytes.empty()) return;
  // Parts are expected to begin at multiples of SHARD_BYTES: offset 524288 is shard 2, in a path
  // ending .002.js. Two parts that begin within one shard would get the same path.
  write_(path + "." + three(static_cast<int>(offset / SHARD_BYTES)) + ".js",
         "qfPart(" + json_text(key) + "," + std::to_string(offset / SHARD_BYTES) + ",\"" + base64(bytes) + "\");\n");
}

void SiteSearch::write_files(const ExportSite& site) {
  write_("search-index.js", "var QF_TITLES = [\n" + titles_ + "];\n");
  // The manifest's module is the file name or a bare false, and the page script goes out only in
  // the first case.
  const bool module = site.full_text_search && !files_.empty();
  write_("search-files.js", "var QF_SITE = {\"module\":" + std::string(module ? "\"qf-search.js\"" : "false") +
                                ",\n\"databases\":[\n" + databases_ + "],\n\"files\":{\n" + files_ + "}};\n");
  write_("search.js", SITE_SEARCH_JS);
  if (module) write_(PAGE_SCRIPT, SITE_PAGE_JS);

  std::string page = "<!DOCTYPE html>\n<html lang=\"" + site.language +
                     "\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Search &ndash; " +
                     html_text(site.disc_name) +
                     "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
                     "<header class=\"site\"><nav class=\"trail\" aria-label=\"Breadcrumb\"><ol><li><a href=\"index.html\">" +
                     html_text(site.disc_name) +
                     "</a></li></ol></nav></header>\n<main>\n<h1>Search</h1>\n"
                     "<form class=\"query\" role=\"search\" action=\"search.html\">\n"
                     "<label>Database <select id=\"db\" name=\"db\">";
  page += db_options_;
  page += "</select></label>\n<label>Index <select id=\"index\" name=\"index\">";
  for (int k = 0; k < INDEX_KINDS; ++k) {
    const std::string name(index_kind_name(static_cast<IndexKind>(k)));
    std::string shown = name;
    // Takes the name to be non-empty and to begin with a small ASCII letter; the option's value
    // keeps the name unchanged.
    shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    page += "<option value=\"" + name + "\">" + shown + "</option>";
  }
  // At the page's end the two data scripts stand before search.js, so QF_SITE and QF_TITLES are
  // set by the time it runs.
  page += "</select></label>\n<label>Query <input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\"></label>\n"
          "<button>Search</button>\n</form>\n"
          "<p class=\"hint\">Up to seven lines, joined from the top by <b>and</b>, <b>or</b>, <b>not</b> and <b>off</b>, "
          "as <code>qf search</code> takes them (<code>love not hate</code>): a line is a word, a phrase of up to six "
          "words (<code>the bread of life</code>), words near each other (<code>moses [5] aaron</code>) or a word with a "
          "wildcard (<code>wom?n</code>, <code>comp*</code>); quotes keep an operator in a line "
          "(<code>\"bread and wine\"</code>).</p>\n"
          "<noscript><p>The search needs JavaScript; the contents of each database lead to every document without "
          "it.</p></noscript>\n"
          "<p id=\"status\" role=\"status\"></p>\n"
          "<table class=\"lines\" id=\"lines\" hidden><thead><tr><th>Operator</th><th>Line</th><th>Documents</th>"
          "<th>Combined</th></tr></thead><tbody></tbody></table>\n"
          "<p id=\"found\"></p>\n<ol class=\"hits\" id=\"hits\"></ol>\n"
          "<nav class=\"pager\" id=\"pages\" aria-label=\"Pages of titles\"></nav>\n</main>\n"
          "<script src=\"search-files.js\"></script>\n<script src=\"search-index.js\"></script>\n"
          "<script src=\"search.js\"></script>\n</body>\n</html>\n";
  write_("search.html", page);
}

}  // namespace qf
