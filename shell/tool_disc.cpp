#include "shell/tool_disc.h"

#include <algorithm>

#include "format/user_text.h"

namespace qf {

namespace {

constexpr char TOOL_DISC_DRIVE = 'D';

}  // namespace

// Defined here, where HeadlessSession is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
ToolDisc::ToolDisc() = default;
ToolDisc::~ToolDisc() = default;

std::string ToolDisc::read_error() { return dos_.disc_error(TOOL_DISC_DRIVE); }
std::vector<std::string> ToolDisc::notes() { return dos_.disc_notes(TOOL_DISC_DRIVE); }

bool ToolDisc::open(const platform::DiscSource& disc, std::string& error, const MountDisc& mount) {
  // The commands read the disc and write nothing: it is the one drive.
  if (mount) mount(dos_, TOOL_DISC_DRIVE, disc);
  else platform::mount_disc(dos_, TOOL_DISC_DRIVE, disc);
  dos_.select_drive(TOOL_DISC_DRIVE);
  dos_.change_directory("\\");
  if (!catalogue_.open(dos_, TOOL_DISC_DRIVE)) {
    // A disc that could not be read says why; one that was read lacks the catalogue.
    error = read_error();
    if (error.empty()) error = "not a Quillfinder disc (no MENUTEXT.DAT and MENUTEXT.IDX in its root)";
    return false;
  }
  if (catalogue_.database_count() == 0) {
    // A catalogue whose database list could not be read is not one that lists none.
    error = catalogue_.fault().empty() ? "the disc's catalogue lists no database" : catalogue_.fault();
    return false;
  }
  store_ = DocumentStore(dos_, TOOL_DISC_DRIVE, catalogue_.packed());
  return true;
}

void ToolDisc::choose(int i) { load_excluded_words(dos_, excluded_, catalogue_.database(i).code); }

void ToolOutput::error(std::string_view command, std::string_view message) {
  err += "qf ";
  err += command;
  err += ": ";
  err += host_text(message);
  err += "\n";
}

bool split_tool_args(const std::vector<std::string>& args, const std::vector<std::string>& with_value,
                     const std::vector<std::string>& flags, ToolArgs& out, std::string& error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A single dash, "-x" and an empty string count as operands. After "--" everything does, even
    // a second "--".
    if (options_ended || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    if (a == "--help") {
      out.help = true;
      continue;
    }
    const bool takes_value =
        a == "--disc" || std::find(with_value.begin(), with_value.end(), a) != with_value.end();
    if (takes_value) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // The next argument is taken as it stands: "--disc --help" names a disc "--help" and does
      // not ask for help.
      const std::string& v = args[++i];
      if (a == "--disc") {
        if (out.disc_given) {
          error = "--disc is given twice (a command reads one disc)";
          return false;
        }
        out.disc = v;
        out.disc_given = true;
      } else {
        out.options.emplace_back(a, v);
      }
      continue;
    }
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      out.options.emplace_back(a, std::string());
      continue;
    }
    error = "unknown option " + a;
    return false;
  }
  return true;
}

bool catalogue_failed(ToolDisc& disc, const char* command, ToolOutput& out) {
  const std::string& fault = disc.catalogue().fault();
  if (fault.empty()) return false;
  out.error(command, fault);
  out.code = TOOL_USAGE_ERROR;
  return true;
}

bool open_tool_disc(const ToolArgs& args, const ToolHost& host, ToolDisc& disc, const char* command, ToolOutput& out,
                    platform::DiscSource* source, DamagedCatalogue damaged) {
  std::string error;
  const std::optional<platform::DiscSource> found = host.disc(args.disc, error);
  const bool opened = found && disc.open(*found, error, host.mount);
  // What was read otherwise than the image says, once, before anything else.
  if (found)
    for (const std::string& note : disc.notes()) out.error(command, note);
  if (!opened) {
    // A reason from the disc's own reading names the image already; the others name the disc here.
    const bool named = !found || !disc.read_error().empty() || args.disc.empty();
    out.error(command, (named ? "" : args.disc + ": ") + error);
    out.code = TOOL_USAGE_ERROR;
    return false;
  }
  if (damaged == DamagedCatalogue::refused && catalogue_failed(disc, command, out)) return false;
  if (source) *source = *found;
  return true;
}

}  // namespace qf
