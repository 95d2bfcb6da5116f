/*
 * Writes each document as one line of JSON in a stream: the catalogue and header fields go out
 * first, then the text string is opened, filled piece by piece from the body and closed, so a long
 * text need not be held whole here. When an index is named, its action line goes out just before
 * the object. The closing line end completes the record.
 */
#include "export/jsonl_form.h"

#include "export/text_forms.h"

namespace qf {

namespace {

std::string json_list(const std::vector<std::string>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + json_text(items[i]);
  return s + "]";
}

class JsonlForm final : public ExportForm {
 public:
  explicit JsonlForm(std::optional<std::string> bulk_index) : bulk_index_(std::move(bulk_index)) {}
  std::string_view page_extension() const override { return {}; }

  void document(Writer& w, const DocumentPage& p) override {
    const DocumentHeader& h = p.header;
    // The index name is already UTF-8 and goes through host_json, the disc's own strings through
    // json_text. Code AB and name 12 give the _id AB-12.
    if (bulk_index_)
      w.put("{\"index\":{\"_index\":" + host_json(*bulk_index_) +
            ",\"_id\":" + json_text(p.database.code + "-" + p.document.name) + "}}\n");
    w.put("{\"database\":" + json_text(p.database.code) + ",\"name\":" + json_text(p.document.name) +
          ",\"number\":" + std::to_string(p.document.number) + ",\"title\":" + json_text(p.document.title) +
          ",\"header_title\":" + json_text(h.title) + ",\"authors\":" + json_list(h.authors) +
          ",\"subject\":" + json_text(h.subject) + ",\"journal\":" + json_text(h.journal) +
          ",\"volume\":" + json_text(h.volume) + ",\"date\":" + json_text(h.date) +
          ",\"unique_id\":" + json_text(h.unique_id) + ",\"comments\":" + json_list(h.comments) +
          ",\"contents_path\":" + json_list(texts_of(p.contents_path)) + ",\"text\":\"");
    // Without a body the text stays an empty string.
    if (p.body) {
      bool first = true;
      bool line_start = true;
      // A line end is written before the next line rather than after its own, so the text has none
      // at its end: the pieces ab, c (line ends), d (line ends) give abc\nd.
      p.body->pieces([&](std::string_view text, bool line_ends) {
        const std::string s = json_text(text);
        // The piece's string without its quotes, after the line end that joins its line.
        w.put((first || !line_start ? "" : "\\n") + s.substr(1, s.size() - 2));
        first = false;
        line_start = line_ends;
      });
    }
    w.put("\"}\n");
  }

 private:
  std::optional<std::string> bulk_index_;
};

}  // namespace

std::unique_ptr<ExportForm> make_jsonl_form(std::optional<std::string> bulk_index) {
  return std::make_unique<JsonlForm>(std::move(bulk_index));
}

}  // namespace qf
