/*
 * Runs one export from command line to exit status: it reads the options, opens the disc, gathers
 * the chosen databases into an ExportInput, hands that to export_disc and turns the report into
 * messages and a summary line. Usage and disc errors return early, before export_disc is called;
 * after that, trouble with single items is collected in the report and gives status 1 while the
 * rest is still exported. Documents the catalogue itself could not give are counted separately and
 * added to the totals at the end.
 */
#include "shell/export_command.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "export/exporter.h"
#include "export/text_forms.h"
#include "format/user_text.h"
#include "format/cp437.h"

namespace qf {

namespace {

constexpr int EXPORT_SOME_FAILED = 1;
constexpr int BAR_WIDTH = 30;

struct ExportArgs {
  ExportOptions options;
  std::string database = "all";
  std::string out;
  std::string audio;  // the disc's audio track, for a disc without one of its own
  bool force = false;
};

// Why a search engine would refuse an index of that name, or "" when none would: lower case,
// no blanks, none of \ / * ? " < > | , #, not beginning with -, _ or +, not . or .., at most
// 255 bytes.
std::string bulk_index_refusal(std::string_view name) {
  // The name must not be empty, since front() is taken below; parse_export_args turns an empty one
  // away first. The returned phrase carries on the sentence begun there: the index name 'Docs'
  // holds an upper-case letter.
  if (name == "." || name == "..") return "is " + std::string(name) + ", which no index may be called";
  if (name.size() > 255) return "is longer than 255 bytes";
  if (name.front() == '-' || name.front() == '_' || name.front() == '+')
    return std::string("begins with '") + name.front() + "' (an index name may not begin with -, _ or +)";
  for (const char c : name) {
    // Taken as unsigned, so that bytes of 128 and more, as in UTF-8 letters, are not negative and
    // do not pass for control characters below 32.
    const auto b = static_cast<unsigned char>(c);
    if (c >= 'A' && c <= 'Z') return "holds an upper-case letter (index names are lower case)";
    if (c == ' ' || b < 32 || b == 127) return "holds a blank or a control character";
    if (std::string_view("\\/*?\"<>|,#").find(c) != std::string_view::npos)
      return std::string("holds '") + c + "', which an index name may not hold (nor any of \\ / * ? \" < > | , #)";
  }
  return {};
}

bool parse_export_args(const ToolArgs& a, ExportArgs& e, std::string& error) {
  // ExportOptions has a format whether or not one was named, so this flag is what tells a missing
  // --format from a chosen one.
  bool format_given = false;
  for (const auto& [name, value] : a.options) {
    if (name == "--format") {
      format_given = true;
      if (value == "html") e.options.format = ExportFormat::html;
      else if (value == "markdown") e.options.format = ExportFormat::markdown;
      else if (value == "jsonl") e.options.format = ExportFormat::jsonl;
      else return error = "--format takes html, markdown or jsonl, not '" + value + "'", false;
    } else if (name == "--database") {
      e.database = value;
    } else if (name == "--bulk") {
      if (value.empty()) return error = "--bulk needs the name of an index", false;
      if (const std::string why = bulk_index_refusal(value); !why.empty())
        return error = "--bulk: the index name '" + host_text(value) + "' " + why, false;
      e.options.bulk = true;
      e.options.bulk_index = value;
    } else if (name == "--audio-format") {
      if (value == "wav") e.options.audio = platform::AudioFileFormat::wav;
      else if (value == "flac") e.options.audio = platform::AudioFileFormat::flac;
      else return error = "--audio-format takes wav or flac, not '" + host_text(value) + "'", false;
    } else if (name == "--audio") {
      if (value.empty()) return error = "--audio needs the disc's audio track (a cue sheet, a CHD image or a WAV file)", false;
      e.audio = value;
    } else if (name == "--force") {
      e.force = true;
    }
  }
  if (!format_given) return error = "give --format html, markdown or jsonl (see qf export --help)", false;
  // Tested after the loop, so that --bulk may stand before or after --format.
  if (e.options.bulk && e.options.format != ExportFormat::jsonl) return error = "--bulk goes with --format jsonl", false;
  if (a.operands.size() != 1 || a.operands[0].empty())
    return error = "give one OUT, the folder (or for jsonl the file) to write", false;
  e.out = a.operands[0];
  return true;
}

std::string format_name(ExportFormat f) {
  return f == ExportFormat::html ? "a website" : f == ExportFormat::markdown ? "Markdown" : "JSON Lines";
}

// "KJV  [##########                    ]   400 of 1398 documents"
std::string progress_line(const ExportDatabase& db, int done, int total) {
  // Whole cells only, rounded down: 400 of 1398 gives 400 * 30 / 1398 = 8 marks and 22 blanks. A
  // database of no documents gets a full bar, which also avoids a division by zero.
  const int filled = total > 0 ? done * BAR_WIDTH / total : BAR_WIDTH;
  // The leading carriage return draws each line over the last one; the line feed comes only with
  // the final document, so the finished bar stays and the next database starts below it.
  return "\r" + disc_text(db.code) + "  [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(BAR_WIDTH - filled), ' ') + "]  " + std::to_string(done) + " of " +
         std::to_string(total) + " documents" + (done == total ? "\n" : "");
}

std::string plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// What could not be read, counted: "3 documents", "2 figures", "3 documents and 2 figures".
struct Unread {
  int documents = 0;
  int figures = 0;
  int all() const { return documents + figures; }
  void add(const ExportFailure& f) { ++(f.figure ? figures : documents); }
  std::string text() const {
    std::string out;
    if (documents > 0) out = plural(documents, "document", "documents");
    if (figures > 0) out += (out.empty() ? "" : " and ") + plural(figures, "figure", "figures");
    return out;
  }
};

// The failures on standard error: each item named once. A cause that struck several items (a
// disc image cut short) is not said with each of them but once after them, with their count;
// one that struck a single item is said with it. Returns the items that could not be read.
Unread report_failures(const std::vector<ExportFailure>& failures, ToolOutput& out) {
  // The keys are views into the strings of failures, which therefore must stay unchanged while
  // this function runs.
  std::map<std::string_view, Unread> struck;  // by cause
  std::vector<std::string_view> causes;        // in the order first met
  // A first pass counts each cause, because the second must know whether a cause struck more than
  // one item before it prints the first of them.
  for (const ExportFailure& f : failures) {
    if (f.cause.empty()) continue;
    Unread& u = struck[f.cause];
    if (u.all() == 0) causes.push_back(f.cause);
    u.add(f);
  }
  Unread unread;
  // A failure without a cause is printed with its own reason but not counted as unread; it still
  // makes the exit status 1, which goes by the list of failures.
  for (const ExportFailure& f : failures) {
    if (!f.cause.empty()) unread.add(f);
    if (!f.cause.empty() && struck[f.cause].all() > 1) out.error("export", f.item + ": could not be read");
    else out.error("export", f.item.empty() ? f.why : f.item + ": " + f.why);
  }
  // With one cause behind two documents and a figure this adds a single line: the cause, then "2
  // documents and 1 figure could not be read".
  for (const std::string_view cause : causes)
    if (const Unread& u = struck[cause]; u.all() > 1) out.error("export", std::string(cause) + ": " + u.text() + " could not be read");
  return unread;
}

}  // namespace

// The options and index name rules told here are those that parse_export_args and
// bulk_index_refusal test; a change there has to be made here too.
std::string export_command_usage() {
  return "Usage: qf export [--disc DISC [--audio FILE]] [--database CODE|all] --format html|markdown|jsonl\n"
         "                 [--bulk INDEX] [--audio-format wav|flac] [--force] OUT\n"
         "Writes the documents of a disc's databases (all of them unless --database names one) to OUT:\n"
         "  html      a website in the folder OUT: index.html lists the databases; a page per\n"
         "            document, its contents, its tables, figures (PNG) and audio clips, and\n"
         "            search.html, which searches it with the disc's own query lines\n"
         "  markdown  a folder: a .md file per document with its header fields as front matter,\n"
         "            the contents as index.md, the tables, figures and clips beside them\n"
         "  jsonl     the file OUT: a JSON object a line per document (database, name, title, the\n"
         "            header fields, contents_path, text)\n"
         "\n"
         "  --disc DISC      the disc: a folder, a disc image (.iso, .cue, .chd, .ccd, .toc, .nrg, .mds)\n"
         "                   or a CD-ROM drive (default: the demo disc)\n"
         "  --audio FILE     that disc's audio track, for a disc without one: a cue sheet (its audio\n"
         "                   tracks), a CHD image or a WAV file of CD audio whose first sample is at\n"
         "                   00:02:00\n"
         "  --bulk INDEX     jsonl: an action line before each document, for a search cluster's bulk\n"
         "                   loader ({\"index\":{\"_index\":INDEX,\"_id\":...}}); the name is one a search\n"
         "                   engine takes: lower case, no blanks, none of \\ / * ? \" < > | , #, not\n"
         "                   beginning with -, _ or +\n"
         "  --audio-format F the clips' files: wav (the default) or flac\n"
         "  --force          write into an OUT that exists already (its files of the same names are\n"
         "                   replaced)\n"
         "Exit status: 0; 1 when some item could not be exported or read (each is named on standard\n"
         "error, a cause that struck several once with their count, and the rest is exported); 2 on\n"
         "a usage or disc error.\n";
}

ToolOutput run_export_command(const std::vector<std::string>& args, const ToolHost& host) {
  ToolOutput out;
  ToolArgs a;
  ExportArgs e;
  std::string error;
  auto usage_error = [&](const std::string& message) {
    out.error("export", message);
    out.code = TOOL_USAGE_ERROR;
    return out;
  };
  if (!split_tool_args(args, {"--format", "--database", "--bulk", "--audio", "--audio-format"}, {"--force"}, a, error))
    return usage_error(error);
  // Help is answered before the export's own checks, so --help needs neither a format nor an OUT.
  if (a.help) {
    out.out = export_command_usage();
    return out;
  }
  if (!parse_export_args(a, e, error)) return usage_error(error);

  ToolDisc disc;
  platform::DiscSource source;
  if (!open_tool_disc(a, host, disc, "export", out, &source, DamagedCatalogue::taken)) return out;
  if (!e.audio.empty()) {
    // A track named on the command line that cannot be read is the user's to put right, before
    // anything is written.
    source.audio = e.audio;
    std::string why;
    // Opened here only to learn whether it can be; the result is dropped, and the track is opened
    // again below when clips are wanted. The check holds for jsonl too, which uses no clips.
    if (!platform::open_disc_audio(source, why))
      return usage_error(why.empty() ? "--audio: " + host_text(e.audio) + " holds no audio track" : why);
  }
  std::vector<int> chosen;
  Catalogue& c = disc.catalogue();
  if (e.database == "all") {
    for (int i = 0; i < c.database_count(); ++i) chosen.push_back(i);
  } else {
    const int i = c.find_database(e.database);
    if (i < 0) return usage_error("the disc has no database " + e.database);
    chosen.push_back(i);
  }

  const bool one_file = e.options.format == ExportFormat::jsonl;
  int catalogue_kept = 0;
  // Documents whose title entries the catalogue cannot give are kept from the export.
  std::vector<int> kept;
  const std::vector<std::vector<CatalogueDocument>> documents = c.documents_by_database(&kept);
  ExportInput input{.store = disc.store(), .audio = nullptr, .encoder = nullptr, .png = nullptr, .databases = {},
                    .disc_name = {}, .language = {}, .search_module = {}};
  const DiscLabel label = disc_label(c.header_texts());
  input.disc_name = label.name.empty() ? platform::utf8_to_cp437(source.path.filename().string()) : label.name;
  input.language = label.language;
  if (e.options.format == ExportFormat::html && host.search_module) input.search_module = host.search_module();
  // documents and kept are indexed by database number, not by place in chosen. Only the chosen
  // databases add to catalogue_kept, so losses in the others stay out of the totals.
  for (int i : chosen) {
    const DatabaseEntry& entry = c.database(i);
    ExportDatabase db;
    db.code = entry.code;
    db.title = entry.title;
    db.contents = c.contents_tree(i);
    db.documents = documents[static_cast<std::size_t>(i)];
    input.databases.push_back(std::move(db));
    catalogue_kept += kept[static_cast<std::size_t>(i)];
  }
  // Clips come from the disc's audio track; JSON Lines hold no clips.
  std::unique_ptr<platform::AudioTrack> audio;
  // input gets plain pointers to the audio track and both encoders, so all three are declared
  // outside the block below and must outlive the call of export_disc.
  std::unique_ptr<platform::AudioEncoder> encoder;
  std::unique_ptr<platform::PngEncoder> png;
  if (!one_file) {
    if (host.png_encoder) png = host.png_encoder();
    input.png = png.get();
    std::string why;
    bool missing = false;
    audio = platform::open_disc_audio(source, why, missing);
    // The reason is kept only when open_disc_audio sets missing; otherwise the summary says that
    // the disc has no audio track.
    if (!audio && missing) input.audio_missing = why;
    if (audio && host.audio_encoder) encoder = host.audio_encoder();
    input.audio = audio.get();
    input.encoder = encoder.get();
  }
  // The output is asked for last, when the options, disc, audio and database have all been
  // accepted, so that a mistake in those does not touch OUT.
  if (!host.output) return usage_error("cannot write here");
  std::unique_ptr<platform::OutputFolder> target = host.output(e.out, one_file, e.force, error);
  if (!target) return usage_error(error);


  ExportProgress progress;
  if (host.progress) {
    // last lives in the lambda from call to call, so the bar is redrawn only when its length
    // changes, or at the first and last document. With 1398 documents the second drawing comes at
    // 47, where 47 * 30 / 1398 reaches 1. The reset to -1 makes the next database start afresh.
    progress = [&host, last = -1](const ExportDatabase& db, int done, int total) mutable {
      const int step = total > 0 ? done * BAR_WIDTH / total : 0;
      if (step == last && done != total && done != 1) return;
      last = done == total ? -1 : step;
      host.progress(progress_line(db, done, total));
    };
  }
  ExportReport r = export_disc(input, e.options, *target, progress);
  // finish can fail when every document has gone well; its error joins the failures with no item
  // and no cause, so report_failures prints the text alone and the status becomes 1.
  if (!target->finish(error)) r.failures.push_back({{}, error, {}});

  // The lists given to export_disc leave out the kept documents, so these are added back: 1398
  // listed and 3 kept make 1401 wanted.
  int wanted = catalogue_kept;
  for (const ExportDatabase& db : input.databases) wanted += static_cast<int>(db.documents.size());
  // A catalogue that cannot be read whole: its cause once, with the documents it kept back.
  const std::string& damaged = c.fault();
  if (!damaged.empty())
    out.error("export", catalogue_kept > 0 ? damaged + ": " + plural(catalogue_kept, "document", "documents") + " could not be read"
                                           : damaged);
  Unread unread = report_failures(r.failures, out);
  // Added after report_failures, which knows nothing of the kept documents, so that the summary
  // counts them as unread.
  unread.documents += catalogue_kept;
  std::string summary = "Exported " + plural(r.documents, "document", "documents") + " of " + std::to_string(wanted) +
                        " from " + plural(r.databases, "database", "databases") + " as " + format_name(e.options.format) +
                        " to " + host_text(e.out);
  if (!one_file)
    summary += ": " + plural(r.tables, "table", "tables") + ", " + plural(r.texts, "text", "texts") + ", " +
               plural(r.figures, "figure", "figures") + ", " + plural(r.clips, "clip", "clips");
  if (r.clips_left_out > 0)
    summary += " (" + plural(r.clips_left_out, "clip", "clips") + " left out: " +
               (input.audio_missing.empty() ? "the disc has no audio track" : input.audio_missing) + ")";
  if (unread.all() > 0) summary += "; " + unread.text() + " could not be read";
  out.out += summary + "\n";
  // A fault in the catalogue gives status 1 even when no chosen document was lost.
  out.code = r.failures.empty() && damaged.empty() ? 0 : EXPORT_SOME_FAILED;
  return out;
}

}  // namespace qf
