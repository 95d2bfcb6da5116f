#pragma once
// The disc's catalogue and the chosen database.
namespace qf {

struct CatalogueState {
  bool packed_store = false;  // documents are members of packages on this disc
};

}  // namespace qf
