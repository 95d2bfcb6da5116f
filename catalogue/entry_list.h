#pragma once
// Catalogue entries as the contents and the title list show them: lines of at most 76
// characters in the shared EntryList (p.entries), each knowing the entry it belongs to.

namespace qf {

struct Program;

// Appends the lines of the entry at record `n`, moves `n` past every record it consumed, and
// leaves the record after the entry in the catalogue record buffer for the caller to look at.
// -1 when a read fails (the entry, or the record after it, lies beyond the end of the file).
int append_entry(Program& p, int& n);

}  // namespace qf
