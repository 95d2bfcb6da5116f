/*
 * Makes the bytes of a text document and of a package, and hands out the body lines and author
 * names in their written form. The body functions and document_bytes share needs_guard, so the
 * lines handed out match those in the file, guard line included. take_written_body empties the
 * source's body, so document_bytes must run before it on the same text.
 */
#include "tools/qfmkdisc/documents.h"

#include <cstdint>
#include <iterator>

#include "format/document_header_format.h"
#include "format/package_format.h"

namespace qfmkdisc {
namespace {

// The header ends at the first line that does not begin with '$': a body whose first line
// does gets an empty line before it.
bool needs_guard(const SourceText& text) { return !text.body.empty() && qf::body_needs_guard(text.body.front()); }

}  // namespace

std::vector<std::string> written_body(const SourceText& text) {
  std::vector<std::string> body;
  body.reserve(text.body.size() + 1);
  if (needs_guard(text)) body.emplace_back();
  body.insert(body.end(), text.body.begin(), text.body.end());
  return body;
}

std::vector<std::string> take_written_body(SourceText& text) {
  std::vector<std::string> body;
  if (needs_guard(text)) {
    body.reserve(text.body.size() + 1);
    body.emplace_back();
    // The strings are moved one by one behind the guard line; without a guard the whole vector
    // changes hands.
    std::move(text.body.begin(), text.body.end(), std::back_inserter(body));
  } else {
    body = std::move(text.body);
  }
  // A moved-from body has no guaranteed content, so it is cleared to keep the promise of an empty
  // one.
  text.body.clear();
  return body;
}

std::string written_authors(const SourceText& text) {
  std::string out;
  for (const std::string& a : text.authors) {
    // The separator goes before a name once there is output, so "A" and "B" give "A; B" with none
    // at the end.
    if (!out.empty()) out += "; ";
    out += a;
  }
  return out;
}

std::string document_bytes(const SourceText& text, const std::vector<qf::Selection>& log) {
  std::string out;
  for (const std::string& c : text.comments) qf::append_comment_line(out, c);
  if (!text.unique_id.empty()) qf::append_field_line(out, qf::TAG_UNIQUE_ID, text.unique_id);
  // Always a title: without any field the program would take short first lines and
  // '#' lines of the body for header comments.
  qf::append_folded_field(out, qf::TAG_TITLE, text.title);
  if (!text.authors.empty()) qf::append_author_field(out, text.authors);
  if (!text.subject.empty()) qf::append_folded_field(out, qf::TAG_SUBJECT, text.subject);
  if (!text.journal.empty()) qf::append_field_line(out, qf::TAG_JOURNAL, text.journal);
  if (!text.volume.empty()) qf::append_field_line(out, qf::TAG_VOLUME, text.volume);
  if (!text.date.empty()) qf::append_field_line(out, qf::TAG_DATE, text.date);
  if (!log.empty()) qf::append_log_field(out, log);
  // The 2 leaves room for the guard's CR LF, needed or not. Lines "ab" and "" give 2 + 4 + 2 = 8.
  std::size_t body_size = 2;
  for (const std::string& line : text.body) body_size += line.size() + 2;
  out.reserve(out.size() + body_size);
  // Nothing else separates header and body, so without this line a first body line starting with
  // '$' would be read as header.
  if (needs_guard(text)) out += "\r\n";
  for (const std::string& line : text.body) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string package_bytes(const std::vector<MemberBytes>& members) {
  std::vector<std::pair<std::string, std::size_t>> sizes;
  for (const MemberBytes& m : members) sizes.emplace_back(m.name, m.data.size());
  // The head is made from the sizes before any data is appended, and both loops keep the order of
  // `members`, so directory and data correspond.
  std::string out = qf::encode_package_head(sizes);
  for (const MemberBytes& m : members) out += m.data;
  return out;
}

}  // namespace qfmkdisc
