#pragma once
// What qf export reads of a disc, gathered by the command from the catalogue: the databases,
// their contents trees and their documents. Texts are the disc's own, in code page 437.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace qf {

struct ExportDatabase {
  std::string code;
  std::string title;
  std::vector<ContentsEntry> contents;
  std::vector<CatalogueDocument> documents;
};

}  // namespace qf
