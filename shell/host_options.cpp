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
    else if (a == "--disc") { if (!value(v)) return false; out.discs.push_back(v); }
    else if (a == "--printer") { if (!value(v)) return false; out.printers.push_back(v); }
    else if (a == "--adapter") { if (!value(out.adapter)) return false; }
    else if (a == "--frames") { if (!value(out.frames)) return false; }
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
