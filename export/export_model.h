#pragma once
// What qf export reads of a disc, gathered by the command from the catalogue: the databases,
// their contents trees and their documents. Texts are the disc's own, in code page 437.
#include <string>
#include <vector>

namespace qf {

struct ContentsEntry {
  std::string text;   // the entry's lines joined with blanks
  std::string name;   // what a leaf opens (a DocumentName); empty for a heading
  std::string audio;  // a leaf's clip, played with it
  bool leaf = false;  // opens `name` (a heading opens a sub-list)
  std::vector<ContentsEntry> children;
};

struct CatalogueDocument {
  int number = 0;     // DocumentNumber: its entry in MENUTEXT.IDX
  std::string name;   // from its title entry
  std::string title;  // its title entry's text
};

struct ExportDatabase {
  std::string code;
  std::string title;
  std::vector<ContentsEntry> contents;
  std::vector<CatalogueDocument> documents;
};

}  // namespace qf
