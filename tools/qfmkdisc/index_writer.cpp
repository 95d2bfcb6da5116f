// Index writer: the words, authors, subjects and titles indexes of one database, in the byte
// grammar of format/index_format.h. Blocks are cut within what the reader holds in memory.

#include "tools/qfmkdisc/index_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <functional>
#include <memory>
#include <queue>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/invariant.h"
#include "format/little_endian.h"
#include "tools/qfmkdisc/index_words.h"

namespace qfmkdisc {
namespace {

constexpr std::size_t HEADER_FIXED_BYTES = qf::INDEX_HEADER_FIXED_BYTES;
constexpr std::size_t ENTRY_FIXED_BYTES = qf::INDEX_ENTRY_FIXED_BYTES;
constexpr std::size_t BLOCK_END_BYTES = qf::INDEX_BLOCK_END_BYTES;
constexpr std::size_t MAX_SHARED = qf::INDEX_MAX_SHARED;
// The search finds a key from the block before its estimated one and tries two more blocks:
// more neighbouring blocks than this whose block keys look alike would hide keys from it.
constexpr std::size_t MAX_ALIKE_BLOCKS = 2;

std::string shown_key(std::string_view text) {
  constexpr std::size_t SHOWN = 40;
  std::string out = "\"";
  out.append(text.substr(0, SHOWN));
  if (text.size() > SHOWN) out += "...";
  out += '"';
  return out;
}

std::string document_label(const std::string& name, unsigned number) {
  return "document " + name + " (number " + std::to_string(number) + ")";
}

std::string document_label(const IndexDocument& doc) { return document_label(doc.name, doc.number); }

// The distinct keys of one index, each with an id in order of first appearance, and how many
// documents and occurrences hold it.
class KeyTable {
 public:
  KeyTable() : slots_(1024, 0) {}

  std::uint32_t intern(std::string_view key, std::uint32_t hash) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      std::uint32_t slot = slots_[s];
      if (slot == 0) {
        auto id = static_cast<std::uint32_t>(start_.size());
        start_.push_back(static_cast<std::uint32_t>(text_.size()));
        length_.push_back(static_cast<std::uint8_t>(key.size()));
        hash_.push_back(hash);
        text_.insert(text_.end(), key.begin(), key.end());
        documents.push_back(0);
        occurrences.push_back(0);
        last_document.push_back(0);
        slots_[s] = id + 1;
        if (start_.size() * 2 > slots_.size()) grow();
        return id;
      }
      std::uint32_t id = slot - 1;
      if (hash_[id] == hash && length_[id] == key.size() &&
          std::memcmp(text_.data() + start_[id], key.data(), key.size()) == 0)
        return id;
    }
  }

  std::string_view key(std::uint32_t id) const { return {text_.data() + start_[id], length_[id]}; }
  std::size_t size() const { return start_.size(); }

  std::vector<std::uint32_t> documents;      // documents that hold the key
  std::vector<std::uint32_t> occurrences;    // occurrences in all documents
  std::vector<std::uint32_t> last_document;  // the last document counted, plus one

 private:
  void grow() {
    std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
    std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < start_.size(); ++id) {
      std::size_t s = hash_[id] & mask;
      while (slots[s] != 0) s = (s + 1) & mask;
      slots[s] = id + 1;
    }
    slots_.swap(slots);
  }

  std::vector<char> text_;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint8_t> length_;
  std::vector<std::uint32_t> hash_;
  std::vector<std::uint32_t> slots_;  // key id + 1, or 0 for a free slot
};

struct Occurrence {
  std::uint32_t key;
  std::uint32_t document_position;  // document << 16 | position
};

// One index while the documents are read: its keys, and the occurrences of the current run
// in document order (earlier runs are spilled to files of their own).
struct IndexBuild {
  std::string_view kind;  // its name of INDEX_NAMES: "words", "authors", ...
  KeyTable keys;
  std::vector<Occurrence> occurrences;
  std::vector<std::filesystem::path> runs;  // spilled runs, in document order

  // Adds one occurrence of a key already in lower case.
  void add(std::string_view key, std::uint32_t hash, unsigned document, unsigned position) {
    std::uint32_t id = keys.intern(key, hash);
    if (keys.last_document[id] != document + 1) {
      keys.last_document[id] = document + 1;
      ++keys.documents[id];
    }
    ++keys.occurrences[id];
    occurrences.push_back({id, (document << 16) | position});
  }
};

std::uint32_t key_hash(std::string_view key) {
  std::uint32_t hash = 2166136261u;
  for (char c : key) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return hash;
}

bool is_excluded(const std::vector<std::string>& sorted_excluded, std::string_view word) {
  auto it = std::lower_bound(sorted_excluded.begin(), sorted_excluded.end(), word,
                             [](const std::string& a, std::string_view b) { return a < b; });
  return it != sorted_excluded.end() && *it == word;
}

// Adds a key of index `index` (0 words, 1 authors, 2 subjects, 3 titles) to a prepared document.
void add_key(PreparedDocument& doc, std::uint8_t index, std::string_view key, unsigned position) {
  doc.keys.push_back({key_hash(key), static_cast<std::uint32_t>(doc.text.size()), static_cast<std::uint16_t>(position),
                      static_cast<std::uint8_t>(key.size()), index});
  doc.text.append(key);
}

// Adds the words of one piece of text (a body line, a subject, a title) to an index, numbering
// them from `position` on. One-character words hold their place but are no keys: the search
// takes them as place holders and never looks them up.
bool index_text(PreparedDocument& prepared, std::uint8_t index, std::string_view text, const IndexDocument& doc,
                const char* field, unsigned& position,
                const std::vector<std::string>& sorted_excluded, std::string& error) {
  bool ok = true;
  split_words(text, [&](std::string_view word) {
    if (!ok) return;
    if (position >= INDEX_MAX_POSITIONS) {
      error = document_label(doc) + ": the " + field + " holds more than " +
              std::to_string(INDEX_MAX_POSITIONS) + " words";
      ok = false;
      return;
    }
    unsigned here = position++;
    if (word.size() < 2) return;
    if (word.size() > INDEX_MAX_KEY_LENGTH) {
      std::string lower(word);
      for (char& c : lower) c = lower_ascii(c);
      if (is_excluded(sorted_excluded, lower)) return;
      error = document_label(doc) + ": " + field + " word " + shown_key(word) + " is longer than " +
              std::to_string(INDEX_MAX_KEY_LENGTH) + " characters";
      ok = false;
      return;
    }
    std::array<char, INDEX_MAX_KEY_LENGTH> buffer;
    for (std::size_t i = 0; i < word.size(); ++i) buffer[i] = lower_ascii(word[i]);
    add_key(prepared, index, std::string_view(buffer.data(), word.size()), here);
  });
  return ok;
}

bool index_authors(PreparedDocument& prepared, const IndexDocument& doc, std::string& error) {
  bool ok = true;
  unsigned position = 0;
  split_authors(doc.author, [&](std::string_view name) {
    if (!ok) return;
    std::string key = author_key(name);
    if (key.empty()) return;
    if (key.size() > INDEX_MAX_KEY_LENGTH) {
      error = document_label(doc) + ": author " + shown_key(key) + " is longer than " +
              std::to_string(INDEX_MAX_KEY_LENGTH) + " characters";
      ok = false;
      return;
    }
    for (char c : key) {
      if (static_cast<unsigned char>(c) >= 128) {
        error = document_label(doc) + ": author " + shown_key(key) +
                " holds a character above 127";
        ok = false;
        return;
      }
    }
    if (position >= INDEX_MAX_POSITIONS) {
      error = document_label(doc) + ": more than " + std::to_string(INDEX_MAX_POSITIONS) +
              " authors";
      ok = false;
      return;
    }
    add_key(prepared, 1, key, position++);
  });
  return ok;
}

struct DictionaryEntry {
  std::string_view key;
  unsigned documents;
  std::uint32_t postings_offset;
};

std::size_t common_prefix(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Cuts the sorted entries into front-coded blocks and writes the dictionary file's bytes.
bool lay_out_dictionary(std::string_view kind, const std::vector<DictionaryEntry>& entries,
                        std::vector<std::uint8_t>& file, std::string& error) {
  std::vector<std::size_t> block_first;  // index of each block's first entry
  std::vector<std::uint8_t> blocks;
  std::size_t used = 0, count = 0, key_bytes = 0, previous_key_bytes = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string_view key = entries[i].key;
    // A key repeated to carry more documents shares all but its last byte.
    std::size_t shared =
        count > 0 ? std::min({common_prefix(entries[i - 1].key, key), MAX_SHARED, key.size() - 1}) : 0;
    std::size_t size = ENTRY_FIXED_BYTES + key.size() - shared;
    bool full = used + size > INDEX_BLOCK_SIZE - BLOCK_END_BYTES ||
                count == INDEX_MAX_BLOCK_ENTRIES ||
                previous_key_bytes + key_bytes + key.size() > INDEX_MAX_PAIR_KEY_BYTES;
    if (count == 0 || full) {
      previous_key_bytes = key_bytes;
      block_first.push_back(i);
      blocks.resize(blocks.size() + INDEX_BLOCK_SIZE, 0);
      used = count = key_bytes = 0;
      shared = 0;
      size = ENTRY_FIXED_BYTES + key.size();
    }
    std::size_t at = blocks.size() - INDEX_BLOCK_SIZE + used;
    qf::put_le16(&blocks[at], qf::entry_head(static_cast<unsigned>(shared), entries[i].documents));
    qf::put_le32(&blocks[at + 2], entries[i].postings_offset);
    for (std::size_t j = shared; j < key.size(); ++j)
      blocks[at + ENTRY_FIXED_BYTES + j - shared] = static_cast<std::uint8_t>(key[j]);
    blocks[at + size - 1] |= qf::KEY_END_BIT;
    used += size;
    ++count;
    key_bytes += key.size();
  }
  if (block_first.empty()) blocks.resize(INDEX_BLOCK_SIZE, 0);  // an empty index: one empty block

  std::size_t block_count = std::max<std::size_t>(block_first.size(), 1);
  if (block_count > INDEX_MAX_BLOCK_KEY_TABLE) {
    error = std::string(kind) + " index: " + std::to_string(block_count) +
            " dictionary blocks do not fit the block-key table of " +
            std::to_string(INDEX_MAX_BLOCK_KEY_TABLE) + " bytes";
    return false;
  }
  auto first_key = [&](std::size_t b) {
    return block_first.empty() ? std::string_view{} : entries[block_first[b]].key;
  };
  std::size_t longest = 1;
  for (std::size_t b = 0; b < block_first.size(); ++b) longest = std::max(longest, first_key(b).size());
  std::size_t key_width =
      std::min({INDEX_MAX_KEY_LENGTH, longest, INDEX_MAX_BLOCK_KEY_TABLE / block_count});

  // With a narrow table the block keys may no longer tell neighbouring blocks apart.
  auto block_key = [&](std::size_t b) {
    std::string padded(first_key(b).substr(0, key_width));
    padded.resize(key_width, '\0');
    return padded;
  };
  std::size_t alike = 1;
  for (std::size_t b = 1; b < block_first.size(); ++b) {
    alike = block_key(b) == block_key(b - 1) ? alike + 1 : 1;
    if (alike > MAX_ALIKE_BLOCKS) {
      error = std::string(kind) + " index: too many keys for the block-key table of " +
              std::to_string(INDEX_MAX_BLOCK_KEY_TABLE) + " bytes (" +
              std::to_string(block_count) + " blocks; blocks from key " +
              shown_key(first_key(b - alike + 1)) + " on cannot be told apart)";
      return false;
    }
  }

  std::size_t header_bytes = HEADER_FIXED_BYTES + block_count * key_width;
  std::size_t first_block = (header_bytes + INDEX_BLOCK_SIZE - 1) / INDEX_BLOCK_SIZE;
  std::size_t last_block = first_block + block_count - 1;

  qf::IndexHead head;
  head.first_block = static_cast<int>(first_block);
  head.last_block = static_cast<int>(last_block);
  head.key_count = static_cast<int>(block_count);
  head.key_width = static_cast<int>(key_width);
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    auto it = std::lower_bound(entries.begin(), entries.end(), letter,
                               [](const DictionaryEntry& e, char c) {
                                 return static_cast<unsigned char>(e.key[0]) < static_cast<unsigned char>(c);
                               });
    std::size_t block = last_block;
    if (it != entries.end()) {
      auto index = static_cast<std::size_t>(it - entries.begin());
      auto holder = std::upper_bound(block_first.begin(), block_first.end(), index) - 1;
      block = first_block + static_cast<std::size_t>(holder - block_first.begin());
    }
    head.letter_blocks[static_cast<std::size_t>(letter - 'a')] = static_cast<int>(block);
  }
  file.clear();
  file.reserve(first_block * INDEX_BLOCK_SIZE + blocks.size());
  qf::append_index_head(file, head);
  for (std::size_t b = 0; b < block_count; ++b) {
    std::string key = block_key(b);
    file.insert(file.end(), key.begin(), key.end());
  }
  file.resize(first_block * INDEX_BLOCK_SIZE, 0);
  file.insert(file.end(), blocks.begin(), blocks.end());
  return true;
}

// One run of an index's occurrences grouped by key, the keys in byte order and each key's
// occurrences in document and position order: in memory (the last run) or read back from the
// file it was spilled to.
class Run {
 public:
  // Groups the occurrences of the current run.
  Run(const KeyTable& keys, const std::vector<Occurrence>& occurrences) {
    std::vector<std::uint32_t> count(keys.size(), 0);
    for (const Occurrence& o : occurrences)
      if (count[o.key]++ == 0) keys_.push_back(o.key);
    std::sort(keys_.begin(), keys_.end(), [&](std::uint32_t a, std::uint32_t b) { return keys.key(a) < keys.key(b); });
    std::vector<std::uint32_t> next(keys.size(), 0);
    starts_.reserve(keys_.size() + 1);
    std::uint32_t at = 0;
    for (std::uint32_t k : keys_) {
      starts_.push_back(at);
      next[k] = at;
      at += count[k];
    }
    starts_.push_back(at);
    grouped_.resize(occurrences.size());
    for (const Occurrence& o : occurrences) grouped_[next[o.key]++] = o.document_position;
  }
  // Reads a run spilled by spill().
  explicit Run(const std::filesystem::path& file) : in_(std::make_unique<std::ifstream>()), buffer_(1 << 16) {
    in_->rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    in_->open(file, std::ios::binary);
    read_head();
  }

  // Writes the run to a file: per key, its id, its count and its occurrences.
  bool spill(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; out && i < keys_.size(); ++i) {
      const std::uint32_t head[2] = {keys_[i], starts_[i + 1] - starts_[i]};
      out.write(reinterpret_cast<const char*>(head), sizeof head);
      out.write(reinterpret_cast<const char*>(grouped_.data() + starts_[i]),
                static_cast<std::streamsize>(sizeof(std::uint32_t) * head[1]));
    }
    out.close();
    return static_cast<bool>(out);
  }

  // The key of the run's next group, or NONE past its last.
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
  std::uint32_t key() const { return in_ ? file_key_ : (next_ < keys_.size() ? keys_[next_] : NONE); }
  // The next group's occurrences; false when a spilled file cannot be read back whole.
  bool take(std::vector<std::uint32_t>& out) {
    if (!in_) {
      out.assign(grouped_.begin() + starts_[next_], grouped_.begin() + starts_[next_ + 1]);
      ++next_;
      return true;
    }
    out.resize(file_count_);
    in_->read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(sizeof(std::uint32_t) * file_count_));
    if (!*in_) return false;
    read_head();
    return true;
  }

 private:
  void read_head() {
    std::uint32_t head[2];
    if (in_->read(reinterpret_cast<char*>(head), sizeof head)) {
      file_key_ = head[0];
      file_count_ = head[1];
    } else {
      file_key_ = NONE;
    }
  }

  std::vector<std::uint32_t> keys_, starts_, grouped_;
  std::size_t next_ = 0;
  std::unique_ptr<std::ifstream> in_;
  std::vector<char> buffer_;  // the file's read buffer (it stays put when the run moves)
  std::uint32_t file_key_ = NONE, file_count_ = 0;
};

// The postings file as it is written, in order, and the dictionary entries that point into it.
class PostingsOut {
 public:
  explicit PostingsOut(const std::filesystem::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  bool good() const { return static_cast<bool>(out_); }
  std::uint64_t offset() const { return offset_; }
  // One document's posting: its number and its positions.
  void posting(unsigned document, const std::uint32_t* positions, std::size_t count) {
    if (buffer_.size() > (1u << 16)) flush();
    append(document);
    append(static_cast<unsigned>(count));
    for (std::size_t i = 0; i < count; ++i) append(positions[i] & 0xFFFF);
  }
  bool close() {
    flush();
    out_.close();
    return static_cast<bool>(out_);
  }

 private:
  void append(unsigned value) {
    qf::append_le16(buffer_, value);
    offset_ += 2;
  }
  void flush() {
    out_.write(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  std::ofstream out_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;
};

// Merges the runs of an index key by key, writes its postings file and cuts its dictionary. A
// key held by more documents than an entry can count is left out and named in `excluded`, so
// that a search refuses it. The author search does not consult that list, but it gathers every
// key that matches the surname: an author's documents are spread over as many entries of the
// same key as needed.
bool write_index(IndexBuild& index, bool authors, const std::vector<std::string>& sorted_excluded,
                 const std::filesystem::path& db_dir, std::vector<std::string>& excluded, std::string& error) {
  const KeyTable& keys = index.keys;
  std::vector<Run> runs;
  runs.reserve(index.runs.size() + 1);
  for (const std::filesystem::path& file : index.runs) runs.emplace_back(file);
  runs.emplace_back(keys, index.occurrences);
  std::vector<Occurrence>().swap(index.occurrences);

  std::vector<std::uint32_t> order(keys.size());
  for (std::uint32_t k = 0; k < keys.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys.key(a) < keys.key(b); });

  // The runs stand in a heap by the rank of their next key; runs that hold the same key are
  // taken in run order, which is document order.
  std::vector<std::uint32_t> rank(keys.size());
  for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  using Next = std::pair<std::uint32_t, std::uint32_t>;  // rank of the run's next key, run
  std::priority_queue<Next, std::vector<Next>, std::greater<>> heap;
  for (std::uint32_t r = 0; r < runs.size(); ++r)
    if (runs[r].key() != Run::NONE) heap.push({rank[runs[r].key()], r});

  const std::string kind(index.kind);
  PostingsOut postings(db_dir / (kind + std::string(qf::POSTINGS_EXTENSION)));
  std::vector<DictionaryEntry> entries;
  std::vector<std::uint32_t> group, holding;
  for (std::uint32_t k : order) {
    const std::string_view key = keys.key(k);
    const bool left_out = !authors && (is_excluded(sorted_excluded, key) || keys.documents[k] > INDEX_MAX_KEY_DOCUMENTS);
    if (!authors && !is_excluded(sorted_excluded, key) && keys.documents[k] > INDEX_MAX_KEY_DOCUMENTS)
      excluded.emplace_back(key);
    unsigned in_entry = INDEX_MAX_KEY_DOCUMENTS;  // a new entry at the key's first document
    std::uint32_t previous_document = 0;
    bool first_posting = true;
    holding.clear();
    while (!heap.empty() && heap.top().first == rank[k]) {
      holding.push_back(heap.top().second);
      heap.pop();
    }
    std::sort(holding.begin(), holding.end());
    for (const std::uint32_t r : holding) {
      Run& run = runs[r];
      if (!run.take(group)) {
        error = kind + " index: a spilled run of postings cannot be read back";
        return false;
      }
      if (run.key() != Run::NONE) heap.push({rank[run.key()], r});
      if (left_out) continue;
      for (std::size_t i = 0; i < group.size();) {
        const std::uint32_t document = group[i] >> 16;
        // The search merges a key's postings as sorted lists: runs are taken in the order of
        // their documents, and a run's groups keep the order the documents came in.
        QF_INVARIANT(first_posting || document > previous_document, "a key's postings in document order");
        first_posting = false;
        previous_document = document;
        std::size_t end = i;
        while (end < group.size() && group[end] >> 16 == document) ++end;
        if (in_entry == INDEX_MAX_KEY_DOCUMENTS) {
          if (postings.offset() > UINT32_MAX) {
            error = kind + " index: the postings file grows beyond 4 GiB at key " + shown_key(key);
            return false;
          }
          entries.push_back({key, 0, static_cast<std::uint32_t>(postings.offset())});
          in_entry = 0;
        }
        postings.posting(document, group.data() + i, end - i);
        ++entries.back().documents;
        ++in_entry;
        i = end;
      }
    }
  }
  if (!postings.close()) {
    error = "cannot write " + (db_dir / (kind + std::string(qf::POSTINGS_EXTENSION))).string();
    return false;
  }
  std::vector<std::uint8_t> dictionary;
  if (!lay_out_dictionary(index.kind, entries, dictionary, error)) return false;
  const std::filesystem::path path = db_dir / (kind + std::string(qf::DICTIONARY_EXTENSION));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(dictionary.data()), static_cast<std::streamsize>(dictionary.size()));
  if (file) file.close();
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

struct IndexWriter::Indexes {
  IndexBuild words{qf::INDEX_NAMES[0], {}, {}, {}}, authors{qf::INDEX_NAMES[1], {}, {}, {}},
      subjects{qf::INDEX_NAMES[2], {}, {}, {}}, titles{qf::INDEX_NAMES[3], {}, {}, {}};
  std::array<IndexBuild*, 4> all() { return {&words, &authors, &subjects, &titles}; }
};

IndexWriter::IndexWriter(const std::vector<std::string>& excluded_in, std::size_t run_occurrences)
    : sorted_excluded_(excluded_in), run_occurrences_(std::max<std::size_t>(run_occurrences, 1)),
      indexes_(std::make_unique<Indexes>()) {
  std::sort(sorted_excluded_.begin(), sorted_excluded_.end());
}

IndexWriter::~IndexWriter() {
  std::error_code ec;
  if (!spill_dir_.empty()) std::filesystem::remove_all(spill_dir_, ec);
  spill_leftover_.release();
  if (spill_fd_ >= 0) ::close(spill_fd_);
  if (spill_parent_fd_ >= 0) ::close(spill_parent_fd_);
}

PreparedDocument IndexWriter::prepare(const IndexDocument& doc) const {
  PreparedDocument p;
  p.number = doc.number;
  p.name = doc.name;
  std::size_t bytes = doc.author.size() + doc.subject.size() + doc.title.size();
  for (const std::string& line : doc.body) bytes += line.size();
  p.text.reserve(bytes);
  p.keys.reserve(bytes / 5);
  unsigned position = 0;
  for (const std::string& line : doc.body)
    if (!index_text(p, 0, line, doc, "body", position, sorted_excluded_, p.error)) return p;
  if (!index_authors(p, doc, p.error)) return p;
  position = 0;
  if (!index_text(p, 2, doc.subject, doc, "subject", position, sorted_excluded_, p.error)) return p;
  position = 0;
  index_text(p, 3, doc.title, doc, "title", position, sorted_excluded_, p.error);
  return p;
}

bool IndexWriter::add(const IndexDocument& doc, std::string& error) { return add(prepare(doc), error); }

bool IndexWriter::add(const PreparedDocument& doc, std::string& error) {
  QF_INVARIANT(!finished_, "no document goes to an index writer once it has been finished");
  const auto label = [&] { return document_label(doc.name, doc.number); };
  if (doc.number >= INDEX_MAX_DOCUMENTS) {
    error = label() + ": the number is not below " + std::to_string(INDEX_MAX_DOCUMENTS);
    return false;
  }
  if (added_ > 0 && doc.number <= last_number_) {
    error = doc.number == last_number_ ? "documents " + last_name_ + " and " + doc.name + " both have number " +
                                             std::to_string(doc.number)
                                       : label() + ": comes after document number " + std::to_string(last_number_);
    return false;
  }
  if (added_ >= INDEX_MAX_DOCUMENTS) {
    error = "too many documents: more than " + std::to_string(INDEX_MAX_DOCUMENTS);
    return false;
  }
  if (!doc.error.empty()) {
    error = doc.error;
    return false;
  }
  ++added_;
  last_number_ = doc.number;
  last_name_ = doc.name;
  const std::array<IndexBuild*, 4> all = indexes_->all();
  for (const PreparedDocument::Key& k : doc.keys)
    all[k.index]->add(std::string_view(doc.text).substr(k.offset, k.length), k.hash, doc.number, k.position);
  // A run ends between documents, so that a document's postings never span two runs.
  std::size_t held = 0;
  for (IndexBuild* b : all) held += b->occurrences.size();
  return held < run_occurrences_ || spill(error);
}

bool IndexWriter::spill(std::string& error) {
  std::error_code ec;
  if (spill_dir_.empty()) {
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    // The runs of builds that were killed go first.
    qf::platform::remove_stale_folders(base, "qfmkdisc-runs.");
    spill_parent_fd_ = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int attempt = 0; attempt < 100 && spill_dir_.empty() && spill_parent_fd_ >= 0; ++attempt) {
      const std::string name = "qfmkdisc-runs." + std::to_string(getpid()) + "." + std::to_string(attempt) + "." +
                               std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFF);
      // The runs hold the source's words: for this user only.
      if (::mkdirat(spill_parent_fd_, name.c_str(), 0700) == 0) {
        spill_dir_ = base / name;
        spill_fd_ = ::openat(spill_parent_fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        qf::platform::mark_in_use(spill_fd_);
        spill_leftover_ = qf::platform::Leftover::folder(spill_parent_fd_, name);
      }
    }
    if (spill_dir_.empty()) {
      error = "no temporary folder for the index runs (" + base.string() + ")";
      return false;
    }
  }
  for (IndexBuild* b : indexes_->all()) {
    if (b->occurrences.empty()) continue;
    const std::filesystem::path file = spill_dir_ / (std::string(b->kind) + "." + std::to_string(b->runs.size()));
    if (!Run(b->keys, b->occurrences).spill(file)) {
      error = "cannot write the index run " + file.string();
      return false;
    }
    b->runs.push_back(file);
    b->occurrences.clear();
  }
  return true;
}

int IndexWriter::finish(const std::filesystem::path& db_dir, std::vector<std::string>& excluded, std::string& error) {
  // The runs are merged once: the memory of the last one is given up as it is written.
  QF_INVARIANT(!finished_, "an index writer is finished once");
  finished_ = true;
  excluded.clear();
  std::error_code ec;
  std::filesystem::create_directories(db_dir, ec);
  Indexes& ix = *indexes_;
  for (IndexBuild* b : ix.all()) {
    if (!write_index(*b, b == &ix.authors, sorted_excluded_, db_dir, excluded, error)) {
      // Nothing is left of a failed build.
      for (IndexBuild* w : ix.all()) {
        std::filesystem::remove(db_dir / (std::string(w->kind) + std::string(qf::DICTIONARY_EXTENSION)), ec);
        std::filesystem::remove(db_dir / (std::string(w->kind) + std::string(qf::POSTINGS_EXTENSION)), ec);
      }
      excluded.clear();
      return -1;
    }
  }
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
  return 0;
}

int write_indexes(const std::filesystem::path& db_dir, const std::vector<IndexDocument>& docs,
                  const std::vector<std::string>& excluded_in, std::vector<std::string>& excluded,
                  std::string& error, std::size_t run_occurrences) {
  error.clear();
  excluded.clear();
  if (docs.size() > INDEX_MAX_DOCUMENTS) {
    error = "too many documents: " + std::to_string(docs.size()) + " (at most " +
            std::to_string(INDEX_MAX_DOCUMENTS) + ")";
    return -1;
  }
  std::vector<const IndexDocument*> order;
  order.reserve(docs.size());
  for (const IndexDocument& doc : docs) {
    if (doc.number >= INDEX_MAX_DOCUMENTS) {
      error = document_label(doc) + ": the number is not below " + std::to_string(INDEX_MAX_DOCUMENTS);
      return -1;
    }
    order.push_back(&doc);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const IndexDocument* a, const IndexDocument* b) { return a->number < b->number; });
  IndexWriter writer(excluded_in, run_occurrences);
  for (const IndexDocument* doc : order)
    if (!writer.add(*doc, error)) return -1;
  return writer.finish(db_dir, excluded, error);
}

}  // namespace qfmkdisc
