#pragma once
// The disc's catalogue, the chosen database, the contents levels and the shared entry list.
namespace qf {

struct CatalogueState {};
struct ContentsState {};
struct EntryList {};

}  // namespace qf
