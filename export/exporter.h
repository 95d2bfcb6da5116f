#pragma once
// qf export's engine: a disc's databases written out as a static website, as Markdown files or
// as JSON Lines. It reads through the document store and the disc's audio track and writes
// every file through write_export_file; names of files are the program's own (a database's
// folder, document numbers, running numbers of the figures, tables and clips), never the disc's.
#include <functional>
#include <string>
#include <vector>

#include "documents/document_store.h"
#include "export/export_model.h"
#include "platform/file_encoders.h"
#include "platform/audio_track.h"
#include "platform/output_folder.h"

namespace qf {

enum class ExportFormat { html, markdown, jsonl };

struct ExportOptions {
  ExportFormat format = ExportFormat::html;
  bool bulk = false;       // jsonl: an action line before each document
  std::string bulk_index;  // its index (UTF-8)
  platform::AudioFileFormat audio = platform::AudioFileFormat::wav;
};

struct ExportInput {
  DocumentStore& store;
  platform::AudioTrack* audio = nullptr;      // the disc's audio track, or none
  platform::AudioEncoder* encoder = nullptr;  // what writes audio files, or none
  platform::PngEncoder* png = nullptr;        // what writes PNG files, or none
  std::vector<ExportDatabase> databases;
  std::string disc_name;      // what the pages call the disc (code page 437)
  std::string language;       // the language tag of its text ("" for "en")
  // The browser's search module (a script with its code inside it), or empty: the site then
  // searches the titles of its pages only.
  std::string search_module;
  // Why the disc's audio cannot be read when it has audio that is missing (UTF-8); "" when it
  // has none at all or it can be read.
  std::string audio_missing = {};
};

// An item that could not be exported: which ("KJV KJ02R.txt"; empty for a file of the export's
// own) and why (UTF-8). One that could not be read has the cause of that too, which may have
// struck many ("disc (Track 1).bin holds 4700 of the 9640 sectors its volume needs").
struct ExportFailure {
  std::string item;
  std::string why;
  std::string cause;    // empty for an item that was read
  bool figure = false;  // a figure's picture, counted apart from documents, tables and texts
};

struct ExportReport {
  int databases = 0;
  int documents = 0;
  int tables = 0;
  int texts = 0;
  int figures = 0;
  int clips = 0;
  int clips_left_out = 0;  // no audio track to take them from
  std::vector<ExportFailure> failures;
};

// Called after each document: the database, the documents done of its total.
using ExportProgress = std::function<void(const ExportDatabase& database, int done, int total)>;

ExportReport export_disc(const ExportInput& input, const ExportOptions& options, platform::OutputFolder& out,
                         const ExportProgress& progress);

// The disc's name and language from the free text of its catalogue's header records: a record
// "Language: TAG" gives the language (a tag of letters, digits and '-', beginning with two or
// three letters); the first other record after the catalogue's own first one names the disc.
struct DiscLabel {
  std::string name;
  std::string language;
};
DiscLabel disc_label(const std::vector<std::string>& header_texts);

// The folder name of each database: its code where that is a plain name of letters, digits,
// '-' and '_' not taken (in either case) by a database before it, else "database-N".
std::vector<std::string> database_folders(const std::vector<ExportDatabase>& databases);

}  // namespace qf
