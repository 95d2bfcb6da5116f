#pragma once
// The disc's catalogue as the run holds it (catalogue/catalogue.h), with the database chosen
// from it and that database's excluded words.
#include <string>

#include "catalogue/catalogue.h"

namespace qf {

struct CurrentDatabase {
  std::string title;  // empty until a database is chosen
  std::string code;
  int selection = 0;  // index in the database list; the initial highlight
};

struct CatalogueState : Catalogue {
  bool window_created = false;  // window 3 is made on the disc cycle's first list
  CurrentDatabase current;
  ExcludedWords excluded;
};

}  // namespace qf
