#pragma once
// The disc's catalogue and the chosen database.
namespace qf {

struct CatalogueState {};

}  // namespace qf
