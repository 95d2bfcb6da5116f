#pragma once
// The limits that several of a disc's files share, which the program reads by and the disc
// builder writes by: one home, so that a disc the builder accepts is one the program can read.
// Each file's own limits are in its format's header.
namespace qf {

// The catalogue (MENUTEXT.DAT): the databases it lists and their lists.
inline constexpr int MAX_DATABASES_SHOWN = 19;
inline constexpr int MAX_ENTRY_LINES = 180;
inline constexpr int MAX_CONTENTS_LEVELS = 14;

// Documents: numbers 0..19999 in every index and document set.
inline constexpr int MAX_DOCUMENTS = 20000;

// Index dictionaries: blocks and the bytes of a key.
inline constexpr int DICTIONARY_BLOCK_SIZE = 2048;
inline constexpr int MAX_KEY_LENGTH = 30;

}  // namespace qf
