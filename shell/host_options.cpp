#include "shell/host_options.h"

namespace qf {

bool parse_host_options(const std::vector<std::string>& argv, HostOptions& out, std::string& error) {
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.rfind("--", 0) != 0) {
      out.program_args.push_back(a);
      continue;
    }
    auto value = [&](std::string& into) {
      if (i + 1 >= argv.size()) {
        error = a + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") out.headless = true;
    else if (a == "--attrs") out.attrs = true;
    else if (a == "--beeps") out.beeps = true;
    else if (a == "--no-cd-extension") out.no_cd_extension = true;
    else if (a == "--keys") { if (!value(out.keys)) return false; }
    else if (a == "--home") { if (!value(out.home)) return false; }
    else if (a == "--disc") { if (!value(v)) return false; out.discs.push_back(v); out.disc_audio.emplace_back(); }
    else if (a == "--audio") {
      if (!value(v)) return false;
      if (out.discs.empty()) {
        error = "--audio belongs after the --disc whose audio it is";
        return false;
      }
      out.disc_audio.back() = v;
    }
    else if (a == "--audio-log") { if (!value(out.audio_log)) return false; }
    else if (a == "--find-drives") {
      if (!value(out.find_drives)) return false;
      if (out.find_drives != "devices" && out.find_drives != "images" && out.find_drives != "none") {
        error = "--find-drives takes devices, images or none";
        return false;
      }
    }
    else if (a == "--printer") { if (!value(v)) return false; out.printers.push_back(v); }
    else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (out.discs.size() > 23) {
    error = "too many --disc folders";
    return false;
  }
  return true;
}

}  // namespace qf
