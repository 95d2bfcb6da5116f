// The index writer of the disc builder: turns the documents of one database into its four
// indexes (words, authors, subjects, titles), each a dictionary file (.idx) and a postings
// file (.mas). The byte layout of both files is in format/index_format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/leftovers.h"
#include <memory>
#include <string>
#include <vector>

#include "format/disc_layout.h"
#include "format/index_format.h"

namespace qfmkdisc {

// Limits of the index format (format/index_format.h), in the builder's types; a source that
// breaks one is refused with a message.
inline constexpr unsigned INDEX_MAX_DOCUMENTS = qf::MAX_DOCUMENTS;  // document numbers 0..19999
inline constexpr std::size_t INDEX_MAX_KEY_LENGTH = qf::MAX_KEY_LENGTH;  // bytes of a key
inline constexpr unsigned INDEX_MAX_KEY_DOCUMENTS = qf::INDEX_MAX_KEY_DOCUMENTS;
inline constexpr unsigned INDEX_MAX_POSITIONS = qf::INDEX_MAX_POSITIONS;
inline constexpr std::size_t INDEX_BLOCK_SIZE = qf::DICTIONARY_BLOCK_SIZE;
inline constexpr std::size_t INDEX_MAX_BLOCK_ENTRIES = qf::INDEX_MAX_BLOCK_ENTRIES;
inline constexpr std::size_t INDEX_MAX_PAIR_KEY_BYTES = qf::INDEX_MAX_PAIR_KEY_BYTES;
inline constexpr std::size_t INDEX_MAX_BLOCK_KEY_TABLE = qf::BLOCK_KEY_TABLE_LIMIT;

struct IndexDocument {            // one document of a database, as the index writer needs it
  unsigned number = 0;            // DocumentNumber: 0-based, below 20000
  std::string name;               // its 8.3 document name
  std::vector<std::string> body;  // the body lines, as written to the document (no line ends)
  std::string author;             // header fields, as written ($Author{, $Subject{, $Title{)
  std::string subject;
  std::string title;
};

// One document's keys as cut from its fields by IndexWriter::prepare, in the order the index
// writer takes them.
struct PreparedDocument {
  unsigned number = 0;
  std::string name;
  std::string error;  // the limit the document breaks, reported when it is added
  struct Key {
    std::uint32_t hash;
    std::uint32_t offset;    // of its bytes in `text`
    std::uint16_t position;
    std::uint8_t length;
    std::uint8_t index;      // 0 words, 1 authors, 2 subjects, 3 titles
  };
  std::vector<Key> keys;
  std::string text;  // the keys' bytes, in lower case
};

// Occurrences of keys gathered in memory before they are spilled to a temporary file as a run
// (8 bytes each, 12 while a run is grouped): what bounds the writer's memory.
inline constexpr std::size_t INDEX_RUN_OCCURRENCES = std::size_t{1} << 21;

// Writes a database's four indexes from its documents as they come, in ascending number:
// each document's keys are gathered in a run; a full run is grouped by key and spilled to a
// temporary folder; finish() merges the runs key by key into the postings files and cuts
// the dictionaries. The files are the same whatever the runs.
class IndexWriter {
 public:
  explicit IndexWriter(const std::vector<std::string>& excluded_in,
                       std::size_t run_occurrences = INDEX_RUN_OCCURRENCES);
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // Indexes one document; false with a message in `error` naming the document when it breaks
  // a limit (or comes out of order). Documents are added before finish(), which is called once.
  bool add(const IndexDocument& doc, std::string& error);
  // The same in two steps: prepare() cuts a document into its keys and may run on any thread
  // (it reads only the excluded words); add() takes the prepared documents in number order.
  PreparedDocument prepare(const IndexDocument& doc) const;
  bool add(const PreparedDocument& doc, std::string& error);
  // Writes words/authors/subjects/titles .idx/.mas into db_dir and returns, in `excluded`, the
  // words left out because too many documents hold them (append them to exclude.wrd). 0, or
  // -1 with a message naming the key or limit; a failed finish leaves no index file.
  int finish(const std::filesystem::path& db_dir, std::vector<std::string>& excluded, std::string& error);

 private:
  struct Indexes;
  bool spill(std::string& error);

  std::vector<std::string> sorted_excluded_;
  std::size_t run_occurrences_;
  std::unique_ptr<Indexes> indexes_;
  std::filesystem::path spill_dir_;
  // The temporary folder's descriptor and the spill folder's, which marks it in use, while the
  // spill folder is registered to go with a signal that ends the build.
  int spill_parent_fd_ = -1;
  int spill_fd_ = -1;
  qf::platform::Leftover spill_leftover_;
  unsigned added_ = 0;
  unsigned last_number_ = 0;
  bool finished_ = false;  // the indexes are written: the writer takes no more
  std::string last_name_;
};

// The writer over a list of documents in any order (they are taken in number order).
// Returns 0, or -1 with a message in `error` naming the document or key that broke a limit;
// nothing is written when a limit is broken.
int write_indexes(const std::filesystem::path& db_dir, const std::vector<IndexDocument>& docs,
                  const std::vector<std::string>& excluded_in, std::vector<std::string>& excluded,
                  std::string& error, std::size_t run_occurrences = INDEX_RUN_OCCURRENCES);

}  // namespace qfmkdisc
