// qfmkdisc SOURCE_DIR OUTPUT_DIR [--packed] [--jobs N]: builds a disc folder from its source,
// reading and writing its files on N threads (default: the machine's cores, at most 8).
// qfmkdisc SOURCE_DIR OUTPUT.iso|OUTPUT.cue [--packed]: builds a disc image instead.
// qfmkdisc SOURCE_DIR OUTPUT.cue [--audio-first] [--bin-per-track] [--mode2] [--packed]: the
// audio track first, then the data; a BIN file a track; the data track in mode 2 form 1.
// qfmkdisc --list DISC_DIR: shows a disc's databases and contents.
// qfmkdisc --help, --version.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <filesystem>

#include "format/user_text.h"
#include "tools/qfmkdisc/builder.h"
#include "tools/qfmkdisc/image.h"
#include "tools/qfmkdisc/listing.h"

namespace {

constexpr const char* USAGE =
    "Usage: qfmkdisc SOURCE_DIR OUTPUT_DIR|OUTPUT.iso|OUTPUT.cue [--packed] [--jobs N]\n"
    "       qfmkdisc SOURCE_DIR OUTPUT.cue [--audio-first] [--bin-per-track] [--mode2] [--packed] [--jobs N]\n"
    "       qfmkdisc --list DISC_DIR\n";

constexpr const char* HELP =
    "Builds a Quillfinder disc from a folder of plain-text sources: a disc folder, an ISO 9660\n"
    "image (OUTPUT.iso) or a cue sheet with its BIN file (OUTPUT.cue); the images are written\n"
    "with xorriso.\n"
    "\n"
    "Options:\n"
    "  --packed          gather the text documents into .pkg packages instead of a file each\n"
    "  --jobs N          read, convert and write the source files on N threads (1 to 64;\n"
    "                    default: the machine's cores, at most 8); the disc is the same whatever N\n"
    "  --audio-first     with OUTPUT.cue: the audio track first, then the data track\n"
    "  --bin-per-track   with OUTPUT.cue: a BIN file for each track, as disc dumps are kept\n"
    "  --mode2           with OUTPUT.cue: the data track in mode 2 form 1 sectors\n"
    "  --list DISC_DIR   show a disc's databases and contents, each leaf with the file it opens\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 built (or listed), 1 the build failed (the message names the source file\n"
    "and line), 2 a usage error. See qfmkdisc(1).\n";

// A message as the user is shown it: the names of host files it quotes (and a disc's, a
// source's or xorriso's words) as valid UTF-8 with no control character, line by line.
std::string shown(std::string_view message) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = message.find('\n', start);
    out += qf::host_text(message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\n%s", USAGE, HELP);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("qfmkdisc %s\n", QF_VERSION);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
    std::string listing;
    std::string error;
    if (!qfmkdisc::list_disc(argv[2], listing, error)) {
      std::fprintf(stderr, "qfmkdisc: %s\n", shown(error).c_str());
      return 1;
    }
    std::fputs(listing.c_str(), stdout);
    return 0;
  }
  const char* source = nullptr;
  const char* out = nullptr;
  qfmkdisc::BuildOptions options;
  const char* unknown = nullptr;  // the first option that is none of the builder's
  bool usage = false;
  qfmkdisc::CueLayout layout;
  bool cue_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--packed") == 0) {
      options.packed = true;
    } else if (std::strcmp(argv[i], "--jobs") == 0 || std::strncmp(argv[i], "--jobs=", 7) == 0) {
      const char* value = argv[i][6] == '=' ? argv[i] + 7 : (i + 1 < argc ? argv[++i] : "");
      char* end = nullptr;
      const unsigned long jobs = std::strtoul(value, &end, 10);
      if (*value < '0' || *value > '9' || *end != '\0' || jobs < 1 || jobs > 64) {
        std::fprintf(stderr, "qfmkdisc: --jobs takes a number of threads from 1 to 64\n");
        return 2;
      }
      options.jobs = static_cast<unsigned>(jobs);
    } else if (std::strcmp(argv[i], "--audio-first") == 0) {
      layout.order = qfmkdisc::TrackOrder::audio_first;
      cue_only = true;
    } else if (std::strcmp(argv[i], "--bin-per-track") == 0) {
      layout.bin_per_track = true;
      cue_only = true;
    } else if (std::strcmp(argv[i], "--mode2") == 0) {
      layout.mode2 = true;
      cue_only = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      if (unknown == nullptr) unknown = argv[i];
      usage = true;
    } else if (source == nullptr) {
      source = argv[i];
    } else if (out == nullptr) {
      out = argv[i];
    } else {
      usage = true;
    }
  }
  if (usage || out == nullptr) {
    if (unknown != nullptr) std::fprintf(stderr, "qfmkdisc: unknown option %s\n", shown(unknown).c_str());
    std::fprintf(stderr, "%s(qfmkdisc --help describes the options)\n", USAGE);
    return 2;
  }
  std::string error;
  qfmkdisc::BuildSummary summary;
  const std::filesystem::path target(out);
  std::string ext = target.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool image = ext == ".iso" || ext == ".cue";
  if (cue_only && ext != ".cue") {
    std::fprintf(stderr, "qfmkdisc: --audio-first, --bin-per-track and --mode2 make a cue sheet image: OUTPUT.cue\n");
    return 2;
  }
  const int rc = image ? qfmkdisc::build_disc_image(source, target, options, layout, error, &summary)
                       : qfmkdisc::build_disc(source, target, options, error, &summary);
  if (rc != 0) {
    std::fprintf(stderr, "qfmkdisc: %s\n", shown(error).c_str());
    return 1;
  }
  for (const std::string& note : summary.notes) std::printf("qfmkdisc: %s\n", shown(note).c_str());
  std::printf("qfmkdisc: %s: %u database%s, %u document%s, %u catalogue records%s\n", shown(out).c_str(),
              summary.databases, summary.databases == 1 ? "" : "s", summary.documents,
              summary.documents == 1 ? "" : "s", summary.records, options.packed ? ", packed" : "");
  return 0;
}
