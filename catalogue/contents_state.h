#pragma once
// The contents levels and the shared list of catalogue entries.
namespace qf {

struct ContentsState {};
struct EntryList {};

}  // namespace qf
