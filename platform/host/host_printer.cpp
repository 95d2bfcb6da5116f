/*
 * Routes printer jobs from DOS device names to sinks. A device name is upper-cased and turned into
 * a target string, and the form of that string picks a command, PDF or file sink, made on first
 * use and kept by target. Opening a job closes the one before it and makes its sink the current
 * one, to which bytes, closing and abandoning are passed on. The sink last asked is remembered
 * separately and outlives the job, so the reason for a failure can still be read afterwards.
 */
#include "platform/host/host_printer.h"

#include "format/cp437.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/host/printer_sinks.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

constexpr std::string_view PDF_PREFIX = "pdf:";

bool is_pdf(std::string_view t) { return t.substr(0, PDF_PREFIX.size()) == PDF_PREFIX; }

// "~/x" is the home folder's x: the shell leaves a ~ after "LPT1=pdf:" as it is.
std::string home_expanded(std::string path) {
  // With HOME=/h, "~/x" becomes "/h/x". "~name/x" stays as it is, and so does every path when HOME
  // is unset or empty.
  if (path == "~" || path.starts_with("~/"))
    if (const char* h = std::getenv("HOME"); h && *h) path = std::string(h) + path.substr(1);
  return path;
}

}  // namespace

std::string system_error(const fs::path& p, int error) { return p.string() + ": " + std::strerror(error); }

std::string folder_problem(fs::path dir) {
  // A file name without a folder has an empty parent path, which means the current folder.
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!fs::exists(dir, ec)) return system_error(dir, ENOENT);
  if (!fs::is_directory(dir, ec)) return system_error(dir, ENOTDIR);
  // Making a file in a folder takes both write and search permission on it.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return system_error(dir, errno);
  return {};
}

bool parse_printer_targets(const std::vector<std::string>& options, PrinterTargets& out, std::string& error) {
  for (const std::string& o : options) {
    // Only the first = splits, so "lpt1=a=b" gives device LPT1 and target "a=b".
    const auto eq = o.find('=');
    const std::string device = upper(o.substr(0, eq == std::string::npos ? o.size() : eq));
    if (eq == std::string::npos || !is_printer_device(device)) {
      error = "--printer wants DEVICE=TARGET with LPT1, LPT2, LPT3 or PRN, not \"" + o + "\"";
      return false;
    }
    const std::string target = o.substr(eq + 1);
    if (target.empty() || target == "|" || target == PDF_PREFIX) {
      error = "--printer " + device + "= needs a file, a |command or pdf:FILE";
      return false;
    }
    // A later option for the same device replaces the earlier one; targets stored before a
    // malformed option stay in out.
    out.targets[device] = target;
  }
  return true;
}

HostPrinter::HostPrinter(PrinterTargets targets, PaperSize paper) : targets_(std::move(targets)), paper_(paper) {
  // A command or FIFO whose reader ends before it has read the job must show as a refused byte,
  // not end the program.
  std::signal(SIGPIPE, SIG_IGN);
}

HostPrinter::~HostPrinter() {
  // A job still open when the program ends (a signal ended it) is dropped by its sink, not
  // added half printed.
  job_ = nullptr;
  // The sinks go before the writer's fonts are released, because a PDF sink can reach the writer
  // through its callback.
  sinks_.clear();
  if (pdf_writer_) pdf_writer_->release_fonts();
}

std::string HostPrinter::target(std::string_view device) const {
  const std::string d = upper(device);
  if (auto it = targets_.targets.find(d); it != targets_.targets.end()) {
    const std::string& t = it->second;
    if (t.front() == '|') return t;
    if (is_pdf(t)) return std::string(PDF_PREFIX) + home_expanded(t.substr(PDF_PREFIX.size()));
    return home_expanded(t);
  }
  std::string name;
  for (char c : d) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return (targets_.default_folder / (name + ".txt")).string();
}

PdfWriter* HostPrinter::pdf_writer() {
  if (!pdf_writer_tried_) {
    // Set before the attempt, so a module that fails to open is not tried again and every later
    // call returns null.
    pdf_writer_tried_ = true;
    pdf_writer_ = open_host_module<PdfWriter>(targets_.modules, PDF_MODULE, PDF_FACTORY);
  }
  return pdf_writer_.get();
}

Printer& HostPrinter::sink(const std::string& device) {
  const std::string t = target(device);
  // The key is the expanded target, so "~/x" and the same path written in full share one sink.
  std::unique_ptr<Printer>& s = sinks_[t];
  if (!s) {
    if (t.front() == '|') {
      s = std::make_unique<CommandPrinter>(t.substr(1));
    } else if (is_pdf(t)) {
      s = std::make_unique<PdfPrinter>(t.substr(PDF_PREFIX.size()), paper_, [this] { return pdf_writer(); },
                                       targets_.faults);
    } else {
      // The flag is true for a device on its default file. The lookup needs the upper-case name
      // that the callers pass.
      s = std::make_unique<FilePrinter>(t, !targets_.targets.count(device), targets_.faults);
    }
  }
  return *s;
}

std::string HostPrinter::failure_reason() { return last_ ? utf8_to_cp437(last_->failure_reason()) : std::string(); }
std::string HostPrinter::printout_notice() { return last_ ? utf8_to_cp437(last_->printout_notice()) : std::string(); }

std::uint8_t HostPrinter::status(std::string_view device) {
  const std::string d = upper(device);
  if (!is_printer_device(d)) return PRINTER_IO_ERROR | PRINTER_TIME_OUT;
  // Asking one device's status moves last_ but leaves an open job on another device alone.
  last_ = &sink(d);
  return last_->status(d);
}

bool HostPrinter::open_job(std::string_view device) {
  const std::string d = upper(device);
  if (!is_printer_device(d)) return false;
  close_job();
  // last_ is set before the sink is asked, so a refusal can be explained by failure_reason().
  job_ = last_ = &sink(d);
  return job_->open_job(d);
}

int HostPrinter::try_put(std::uint8_t byte) { return job_ ? job_->try_put(byte) : PRINTER_ERROR_NOT_READY; }

int HostPrinter::put(std::uint8_t byte) { return job_ ? job_->put(byte) : PRINTER_ERROR_NOT_READY; }

int HostPrinter::try_close_job() {
  if (!job_) return 0;
  const int code = job_->try_close_job();
  // A busy sink keeps the job, so the call can be repeated; any other code ends it.
  if (code != PRINTER_BUSY) job_ = nullptr;
  return code;
}

int HostPrinter::close_job() {
  if (!job_) return 0;
  const int code = job_->close_job();
  job_ = nullptr;
  return code;
}

void HostPrinter::abandon_job() {
  if (!job_) return;
  job_->abandon_job();
  job_ = nullptr;
}

}  // namespace qf::platform
