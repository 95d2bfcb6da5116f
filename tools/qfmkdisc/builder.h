// The disc builder: makes a disc folder from a source folder.
//
// The source format is described in docs/disc-builder.md. In short:
//   disc.txt              database: FOLDER ... ; search menu: a | b ; browse menu: ...
//   FOLDER/database.txt   code: KJV ; title: ... ; kind: text|audio|images ; exclude: ...
//   FOLDER/contents.txt   the contents as an indented outline; leaves are
//                         "doc: file.txt", "table: file.tab", "figure: file.ppm | text",
//                         "audio: MMSSTDDD.aud | text"
//   FOLDER/*.txt          documents: "Title: ..." and other header fields, an empty
//                         line, the text
//   help.txt, messages.txt, disclaim.txt, publish.txt   (optional; without help.txt or
//                         messages.txt the program's standard ones are written)
//
// Typical use in a test:
//   write src/disc.txt          "database: db\n"
//   write src/db/database.txt   "code: CODE\ntitle: A database\n"
//   write src/db/contents.txt   "doc: a.txt\n"
//   write src/db/a.txt          "Title: Alpha\n\nThe text.\n"
//   std::string error;
//   qfmkdisc::BuildSummary summary;
//   ASSERT_EQ(qfmkdisc::build_disc(src, disc, {}, error, &summary), 0) << error;
//   summary.file_names.at("db/a.txt") is the document's name on the disc ("CO000.txt"),
//   which lies in disc/QF/CO00/.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/qfmkdisc/index_writer.h"

namespace qfmkdisc {

struct BuildOptions {
  bool packed = false;  // documents go into .pkg packages; the catalogue says "packed"
  // Key occurrences the index writer gathers before it spills a run to a temporary folder.
  std::size_t index_run_occurrences = INDEX_RUN_OCCURRENCES;
  // Threads that read, convert and write the files beside the one that indexes them in order;
  // 0 takes default_jobs(), 1 does everything on the caller's thread. The disc is the same
  // byte for byte whatever the count.
  unsigned jobs = 0;
};

// The threads a build uses when it is not told: the machine's cores, at most 8, at least 1.
unsigned default_jobs();

struct BuildSummary {
  unsigned databases = 0;
  unsigned documents = 0;  // over all databases; document numbers run 0 .. documents-1
  unsigned records = 0;    // records in MENUTEXT.DAT
  std::vector<std::string> document_names;  // by document number, e.g. "DB000.txt"
  // The disc name of every file written from a source file, by the source file's path
  // relative to the source folder with '/' between its parts ("db/a.txt" -> "DB000.txt").
  // A file that is both a document and a text selection has the name of its first use.
  std::map<std::string, std::string> file_names;
  // What the builder did that the source did not ask for, a line each (the standard help).
  std::vector<std::string> notes;
};

// Builds the disc described by the folder `source` into the folder `out`.
// Returns 0, or -1 with `error` saying what is wrong, naming the source file and line
// (or the document) when a source breaks a limit of the disc's formats. Nothing is
// left half-written: the disc is built beside `out` and moved into place at the end.
// An existing `out` is replaced when it is empty or holds a disc (MENUTEXT.IDX);
// any other existing folder is refused.
int build_disc(const std::filesystem::path& source, const std::filesystem::path& out,
               const BuildOptions& options, std::string& error, BuildSummary* summary = nullptr);

}  // namespace qfmkdisc
