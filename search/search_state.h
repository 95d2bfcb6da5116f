#pragma once
// Index files, the query lines and their document sets, and the terms handed on for highlighting.
namespace qf {

struct SearchState {};

}  // namespace qf
