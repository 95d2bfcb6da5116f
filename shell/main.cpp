// The host entry: takes the host's options, builds the platform (the terminal, a window of its
// own or headless) and runs the program on it. The only place outside platform/ that knows which
// host it runs on. Its messages quote names and tokens of the host and of cue sheets: they go
// out through host_text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/user_text.h"
#include "platform/host/desktop_window.h"
#include "platform/host/host_image_codecs.h"
#include "platform/host/host_modules.h"
#include "platform/host/host_output_folder.h"
#include "platform/host/host_platform.h"
#include "shell/headless_runner.h"
#include "shell/host_options.h"
#include "shell/run.h"
#include "shell/shell_tools.h"

namespace {

std::filesystem::path default_home(const qf::HostOptions& o) {
  if (!o.home.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.home, ec);
    return o.home;
  }
  return qf::platform::host_config_folder();
}

// Without --disc, the demo disc: beside the program in its build folder, or where the install
// put it (QF_DEMO_DISC_FROM_BIN is relative to the installed program), so that a copied or
// installed qf never reaches back into the build folder. Empty when there is none.
std::filesystem::path demo_disc() {
  const std::filesystem::path here = qf::platform::host_program_folder();
  if (here.empty()) return {};
  for (const std::filesystem::path& d : {here / "demo-disc", (here / QF_DEMO_DISC_FROM_BIN).lexically_normal()}) {
    std::error_code ec;
    if (std::filesystem::is_directory(d, ec)) return d;
  }
  return {};
}

// The drives: those given with --disc; else the CD-ROM drives libcdio finds (a headless run
// looks only when asked); else the demo disc.
bool disc_drives(const qf::HostOptions& o, std::vector<qf::platform::DiscSource>& discs, std::string& error) {
  using qf::platform::DriveSearch;
  for (std::size_t i = 0; i < o.discs.size(); ++i) {
    auto d = qf::platform::disc_source(o.discs[i], error);
    if (!d) return false;
    d->codecs = qf::platform::host_image_codecs();
    d->audio = o.disc_audio[i];
    if (!d->audio.empty() && !std::filesystem::is_regular_file(d->audio)) {
      error = "no audio file " + d->audio.string();
      return false;
    }
    discs.push_back(*d);
  }
  const std::string search = o.find_drives.empty() ? (o.headless ? "none" : "devices") : o.find_drives;
  if (discs.empty() && search != "none")
    discs = qf::platform::find_cd_drives(search == "images" ? DriveSearch::images : DriveSearch::devices);
  if (discs.empty()) {
    // The demo disc's readings are on the audio track of its cue sheet, built beside it.
    const std::filesystem::path demo = demo_disc(), demo_audio = demo.string() + ".cue";
    if (demo.empty()) {
      error = "no demo disc beside the program or in its install; give --disc DISC";
      return false;
    }
    discs.push_back({qf::platform::DiscSource::Kind::folder, demo,
                     std::filesystem::exists(demo_audio) ? demo_audio : std::filesystem::path()});
  }
  if (discs.size() > 23) discs.resize(23);
  return true;
}

// What was read otherwise than the discs' images say (a BIN found in another case, audio that
// is missing), on standard error once.
void say_disc_notes(const std::vector<std::string>& notes) {
  for (const std::string& n : notes) qf::platform::host_write_stderr("qf: " + n + "\n");
}

// qf search, show, list and export read the disc of --disc, else the demo disc, as a headless run
// does.
int run_tool(const std::vector<std::string>& args) {
  qf::ToolHost host;
  host.disc = [](const std::string& disc, std::string& error) -> std::optional<qf::platform::DiscSource> {
    qf::HostOptions o;
    o.headless = true;
    if (!disc.empty()) {
      o.discs = {disc};
      o.disc_audio = {""};
    }
    std::vector<qf::platform::DiscSource> discs;
    if (!disc_drives(o, discs, error)) return std::nullopt;
    return discs.front();
  };
  host.read_line = [](std::string& line, std::size_t max_bytes) {
    // A line is held only up to its limit: a stream without line ends is not read past it.
    line.clear();
    for (int c; (c = std::getc(stdin)) != EOF;) {
      if (c == '\n') return qf::InputLine::line;
      if (line.size() == max_bytes) return qf::InputLine::too_long;
      line.push_back(static_cast<char>(c));
    }
    return line.empty() ? qf::InputLine::end : qf::InputLine::line;
  };
  host.flush = [](qf::ToolOutput& out) {
    qf::platform::host_write_stdout(out.out);
    qf::platform::host_write_stderr(out.err);
    out.out.clear();
    out.err.clear();
  };
  host.write_out = [](std::string_view text) { qf::platform::host_write_stdout(text); };
  host.output = [](const std::string& out, bool one_file, bool force, std::string& error) {
    return qf::platform::open_host_output(out, one_file ? qf::platform::OutputShape::one_file : qf::platform::OutputShape::folder,
                                          force, error);
  };
  host.audio_encoder = [] {
    return qf::platform::open_host_module<qf::platform::AudioEncoder>(qf::platform::host_module_folders(),
                                                                      "qf-file-encoders.so", "qf_make_audio_encoder");
  };
  host.png_encoder = [] {
    return qf::platform::open_host_module<qf::platform::PngEncoder>(qf::platform::host_module_folders(),
                                                                    "qf-file-encoders.so", "qf_make_png_encoder");
  };
  host.colour = qf::platform::host_stdout_shows_colour();
  host.search_module = [] {
    const std::filesystem::path file = qf::platform::find_host_module(qf::platform::host_module_folders(), "qf-search.js");
    if (file.empty()) return std::string();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::string bytes(ec ? 0 : static_cast<std::size_t>(size), '\0');
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::string();
    return bytes;
  };
  if (qf::platform::host_stderr_is_terminal())
    host.progress = [](std::string_view line) { qf::platform::host_write_stderr(line); };
  const qf::ToolOutput r = qf::run_tool_command(args, host);
  qf::platform::host_write_stdout(r.out);
  qf::platform::host_write_stderr(r.err);
  return r.code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (qf::is_tool_command(args)) return run_tool(args);
  qf::HostOptions options;
  std::string error;
  if (!qf::parse_host_options(args, options, error)) {
    qf::platform::host_write_stderr("qf: " + qf::host_text(error) + "\n");
    return 2;
  }
  if (options.help) {
    qf::platform::host_write_stdout(qf::host_usage_text());
    return 0;
  }
  if (options.version) {
    qf::platform::host_write_stdout("qf " QF_VERSION "\n");
    return 0;
  }
  std::vector<qf::platform::DiscSource> discs;
  if (!disc_drives(options, discs, error)) {
    qf::platform::host_write_stderr("qf: " + qf::host_text(error) + "\n");
    return 2;
  }

  qf::platform::PrinterTargets printers;
  if (!qf::platform::parse_printer_targets(options.printers, printers, error)) {
    qf::platform::host_write_stderr("qf: " + qf::host_text(error) + "\n");
    return 2;
  }

  qf::platform::AdapterSpec adapter;
  if (!qf::platform::parse_adapter_spec(options.adapter, adapter, error)) {
    qf::platform::host_write_stderr("qf: --adapter: " + qf::host_text(error) + "\n");
    return 2;
  }

  if (options.headless) {
    qf::HeadlessSession session(default_home(options), discs, !options.no_cd_extension);
    session.machine().adapter.configure(adapter);
    if (!options.frames.empty()) session.machine().record_frames(options.frames);
    // A headless run keeps its printouts in memory unless --printer names where they go.
    std::unique_ptr<qf::platform::HostPrinter> printer;
    if (!printers.targets.empty()) {
      printers.default_folder = qf::platform::host_data_folder();
      printer = std::make_unique<qf::platform::HostPrinter>(printers);
      session.machine().printer.forward = printer.get();
      session.machine().printer.keep_bytes = 0;
    }
    const int code = session.run(options.keys, options.program_args);
    if (!session.script_error().empty()) {
      qf::platform::host_write_stderr("qf: " + qf::host_text(session.script_error()) + "\n");
      return 2;
    }
    if (!options.audio_log.empty() && !qf::platform::write_host_file(options.audio_log, session.machine().cdrom.audio_log)) {
      qf::platform::host_write_stderr("qf: cannot write " + qf::host_text(options.audio_log) + "\n");
      return 2;
    }
    qf::platform::host_write_stdout(qf::headless_report(session, options));
    say_disc_notes(session.disc_notes());
    return code;
  }

  printers.default_folder = qf::platform::host_data_folder();
  qf::platform::HostSetup setup{default_home(options), discs, !options.no_cd_extension, printers, adapter,
                                options.frames};
  setup.mouse = !options.no_mouse;
  // The window when asked for, and when there is no terminal to run in but a desktop (a
  // launcher's start); else the terminal.
  const bool window_by_default = !options.window && !qf::platform::host_has_terminal() && qf::platform::host_has_desktop();
  setup.window = options.window || window_by_default;
  setup.aspect = options.aspect;
  int code = 0;
  std::string why_ended;
  std::vector<std::string> notes;
  {
    qf::platform::HostPlatform host(setup);
    if (!host.failure().empty()) {
      qf::platform::host_write_stderr(
          window_by_default ? "qf: needs a terminal (standard input is not one) or a window (" + host.failure() +
                                  "); --headless runs without either\n"
                            : "qf: cannot open the window: " + host.failure() + "\n");
      return 2;
    }
    try {
      code = qf::run_program(host.platform(), options.program_args);
    } catch (const qf::platform::RunEnded& e) {
      code = e.exit_status();
      why_ended = e.message;
    }
    notes = host.disc_notes();
  }
  // Said once the terminal is the shell's again, so that it stays on the screen.
  if (!why_ended.empty()) qf::platform::host_write_stderr("qf: " + why_ended + "\n");
  say_disc_notes(notes);
  return code;
}
