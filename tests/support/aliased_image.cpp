#include "tests/support/aliased_image.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/disc_image.h"
#include "tests/support/iso_writer.h"

namespace qf::test {

void write_aliased_image(const std::filesystem::path& folder, const std::filesystem::path& image,
                         std::uint32_t directory_bytes) {
  IsoNode tree = iso_tree(folder);
  IsoNode* qf = iso_node(tree, "QF");
  if (qf == nullptr) throw std::runtime_error("no QF folder in " + folder.string());
  IsoNode all;
  all.name = "ALL";
  all.directory = true;
  for (const IsoNode& d : qf->children)
    if (d.directory)
      for (const IsoNode& f : d.children) all.children.push_back(f);
  // A record of an empty file with its Rock Ridge name takes about 60 bytes.
  constexpr std::uint32_t RECORD = 60;
  for (std::uint32_t i = 0; i < directory_bytes / RECORD; ++i) {
    IsoNode pad;
    char name[16];
    std::snprintf(name, sizeof name, "P%07u", i);
    pad.name = name;
    all.children.push_back(std::move(pad));
  }
  qf->children.push_back(std::move(all));
  // The size of QF/ALL as laid, for the records that point at it; fewer pads while it is larger
  // than asked for.
  std::uint32_t size = 0;
  for (;;) {
    write_iso(tree, image);
    std::string error;
    const auto disc = platform::open_iso_image(image, error);
    const platform::DiscEntry* laid = disc ? disc->find("QF", "ALL") : nullptr;
    if (laid == nullptr) throw std::runtime_error("cannot read back " + image.string() + ": " + error);
    size = laid->size;
    if (size <= directory_bytes) break;
    std::vector<IsoNode>& records = qf->children.back().children;
    const std::size_t fewer = (size - directory_bytes) / RECORD * 3 / 2 + 1;
    if (fewer >= records.size()) throw std::runtime_error("the documents alone take more than asked for");
    records.resize(records.size() - fewer);
  }
  for (IsoNode& d : qf->children)
    if (d.directory && d.name != "ALL") {
      d.extent_of = "QF/ALL";
      d.size = size;
    }
  write_iso(tree, image);
}

}  // namespace qf::test
