#pragma once
// Where a document on screen came from, as its printouts and copies say.
#include <string_view>

#include "search/search_types.h"

namespace qf {

struct DocumentOrigin {
  std::string_view database_title;
  // The entry's title; the printout or copy of a table names it as the document the table was
  // opened from.
  std::string_view title;
  // The search that found the document; nullptr for a document opened from the contents.
  const SearchCriteria* criteria = nullptr;
};

}  // namespace qf
