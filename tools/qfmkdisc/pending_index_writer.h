// Stand-in for the index writer until it is part of the build: the same interface,
// writing no index files. Removed once tools/qfmkdisc/index_writer.h exists.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qfmkdisc {

struct IndexDocument {
  unsigned number;
  std::string name;
  std::vector<std::string> body;
  std::string author;
  std::string subject;
  std::string title;
};

inline int write_indexes(const std::filesystem::path& /*db_dir*/, const std::vector<IndexDocument>& /*docs*/,
                         const std::vector<std::string>& /*excluded_in*/, std::vector<std::string>& excluded,
                         std::string& /*error*/) {
  excluded.clear();
  return 0;
}

}  // namespace qfmkdisc
