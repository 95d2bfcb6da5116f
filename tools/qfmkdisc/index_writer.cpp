// Index writer: the words, authors, subjects and titles indexes of one database, in the byte
// grammar of search/index_format.h. Blocks are cut within what the reader holds in memory.

#include "tools/qfmkdisc/index_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include "disc/little_endian.h"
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

std::string document_label(const IndexDocument& doc) {
  return "document " + doc.name + " (number " + std::to_string(doc.number) + ")";
}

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

// One index while the documents are read: its keys and every occurrence, in document order.
struct IndexBuild {
  const char* kind;  // "words", "authors", "subjects", "titles": also the file names
  KeyTable keys;
  std::vector<Occurrence> occurrences;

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

// Adds the words of one piece of text (a body line, a subject, a title) to an index, numbering
// them from `position` on. One-character words hold their place but are no keys: the search
// takes them as place holders and never looks them up.
bool index_text(IndexBuild& index, std::string_view text, const IndexDocument& doc,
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
    std::string_view key(buffer.data(), word.size());
    index.add(key, key_hash(key), doc.number, here);
  });
  return ok;
}

bool index_authors(IndexBuild& index, const IndexDocument& doc, std::string& error) {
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
    index.add(key, key_hash(key), doc.number, position++);
  });
  return ok;
}

struct DictionaryEntry {
  std::string_view key;
  unsigned documents;
  std::uint32_t postings_offset;
  std::uint32_t first, last;  // the entry's occurrences in the grouped list, last excluded
};

std::size_t common_prefix(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Cuts the sorted entries into front-coded blocks and writes the dictionary file's bytes.
bool lay_out_dictionary(const char* kind, const std::vector<DictionaryEntry>& entries,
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

  file.clear();
  file.reserve(first_block * INDEX_BLOCK_SIZE + blocks.size());
  qf::append_le16(file, static_cast<unsigned>(first_block));
  qf::append_le16(file, static_cast<unsigned>(last_block));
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
    qf::append_le16(file, static_cast<unsigned>(block));
  }
  qf::append_le16(file, static_cast<unsigned>(block_count));
  qf::append_le16(file, static_cast<unsigned>(key_width));
  for (std::size_t b = 0; b < block_count; ++b) {
    std::string key = block_key(b);
    file.insert(file.end(), key.begin(), key.end());
  }
  file.resize(first_block * INDEX_BLOCK_SIZE, 0);
  file.insert(file.end(), blocks.begin(), blocks.end());
  return true;
}

struct EncodedIndex {
  const char* kind;
  std::vector<std::uint8_t> dictionary;
  std::vector<std::uint8_t> postings;
};

// Sorts the keys, writes their postings and cuts the dictionary. A key held by more documents
// than an entry can count is left out and named in `excluded`, so that a search refuses it.
// The author search does not consult that list, but it gathers every key that matches the
// surname: an author's documents are spread over as many entries of the same key as needed.
bool encode_index(IndexBuild& index, bool authors, const std::vector<std::string>& sorted_excluded,
                  std::vector<std::string>& excluded, EncodedIndex& out, std::string& error) {
  const KeyTable& keys = index.keys;
  const std::size_t key_count = keys.size();

  // Occurrences grouped by key; within a key they stay in document and position order.
  std::vector<std::uint32_t> start(key_count + 1, 0);
  for (std::size_t k = 0; k < key_count; ++k) start[k + 1] = start[k] + keys.occurrences[k];
  std::vector<std::uint32_t> grouped(index.occurrences.size());
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (const Occurrence& o : index.occurrences) grouped[next[o.key]++] = o.document_position;
  }
  std::vector<Occurrence>().swap(index.occurrences);
  auto document_of = [&grouped](std::uint32_t i) { return grouped[i] >> 16; };

  std::vector<std::uint32_t> order(key_count);
  for (std::uint32_t k = 0; k < key_count; ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return keys.key(a) < keys.key(b); });

  std::vector<DictionaryEntry> entries;
  entries.reserve(key_count);
  std::uint64_t postings_bytes = 0;
  for (std::uint32_t k : order) {
    std::string_view key = keys.key(k);
    if (!authors && is_excluded(sorted_excluded, key)) continue;
    if (!authors && keys.documents[k] > INDEX_MAX_KEY_DOCUMENTS) {
      excluded.emplace_back(key);
      continue;
    }
    for (std::uint32_t first = start[k]; first < start[k + 1];) {
      std::uint32_t last = first;
      unsigned documents = 0;
      while (last < start[k + 1] && documents < INDEX_MAX_KEY_DOCUMENTS) {
        std::uint32_t document = document_of(last);
        while (last < start[k + 1] && document_of(last) == document) ++last;
        ++documents;
      }
      if (postings_bytes > UINT32_MAX) {
        error = std::string(index.kind) + " index: the postings file grows beyond 4 GiB at key " +
                shown_key(key);
        return false;
      }
      entries.push_back({key, documents, static_cast<std::uint32_t>(postings_bytes), first, last});
      postings_bytes += 4ull * documents + 2ull * (last - first);
      first = last;
    }
  }

  out.kind = index.kind;
  out.postings.resize(static_cast<std::size_t>(postings_bytes));
  std::uint8_t* p = out.postings.data();
  auto put = [&p](unsigned value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p += 2;
  };
  for (const DictionaryEntry& entry : entries) {
    for (std::uint32_t i = entry.first; i < entry.last;) {
      std::uint32_t document = document_of(i);
      std::uint32_t end = i;
      while (end < entry.last && document_of(end) == document) ++end;
      put(document);
      put(end - i);
      for (; i < end; ++i) put(grouped[i] & 0xFFFF);
    }
  }
  return lay_out_dictionary(index.kind, entries, out.dictionary, error);
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (file) file.close();
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

int write_indexes(const std::filesystem::path& db_dir, const std::vector<IndexDocument>& docs,
                  const std::vector<std::string>& excluded_in, std::vector<std::string>& excluded,
                  std::string& error) {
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
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (order[i]->number == order[i - 1]->number) {
      error = "documents " + order[i - 1]->name + " and " + order[i]->name + " both have number " +
              std::to_string(order[i]->number);
      return -1;
    }
  }
  std::vector<std::string> sorted_excluded(excluded_in);
  std::sort(sorted_excluded.begin(), sorted_excluded.end());

  IndexBuild words{"words", {}, {}}, authors{"authors", {}, {}}, subjects{"subjects", {}, {}},
      titles{"titles", {}, {}};
  std::size_t body_bytes = 0;
  for (const IndexDocument& doc : docs)
    for (const std::string& line : doc.body) body_bytes += line.size();
  words.occurrences.reserve(body_bytes / 5);

  for (const IndexDocument* doc : order) {
    unsigned position = 0;
    for (const std::string& line : doc->body)
      if (!index_text(words, line, *doc, "body", position, sorted_excluded, error)) return -1;
    if (!index_authors(authors, *doc, error)) return -1;
    position = 0;
    if (!index_text(subjects, doc->subject, *doc, "subject", position, sorted_excluded, error)) return -1;
    position = 0;
    if (!index_text(titles, doc->title, *doc, "title", position, sorted_excluded, error)) return -1;
  }

  std::array<EncodedIndex, 4> encoded{};
  std::array<IndexBuild*, 4> builds{&words, &authors, &subjects, &titles};
  for (std::size_t i = 0; i < builds.size(); ++i) {
    if (!encode_index(*builds[i], builds[i] == &authors, sorted_excluded, excluded, encoded[i], error)) {
      excluded.clear();
      return -1;
    }
  }
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());

  std::error_code ec;
  std::filesystem::create_directories(db_dir, ec);
  for (const EncodedIndex& index : encoded) {
    std::string kind = index.kind;
    if (!write_file(db_dir / (kind + ".idx"), index.dictionary, error) ||
        !write_file(db_dir / (kind + ".mas"), index.postings, error)) {
      excluded.clear();
      return -1;
    }
  }
  return 0;
}

}  // namespace qfmkdisc
