#pragma once
// Printer devices of a real run. Each device sends its jobs to a target: a file that every job
// is appended to, "|command", a shell command that every job is piped to, or "pdf:FILE", a PDF
// that holds the printouts of the run as pages. A device without a target appends to a file of
// its own in the per-user data folder ("lpt1.txt", ...).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_modules.h"
#include "platform/host/pdf_printout.h"
#include "platform/printer.h"
#include "platform/safe_file.h"

namespace qf::platform {

struct PrinterTargets {
  std::filesystem::path default_folder;       // where the devices' own files go
  std::map<std::string, std::string> targets;  // device (upper case) -> path, "|command" or "pdf:path"
  ModuleFolders modules = host_module_folders();  // where the PDF module is found
  WriteFaults faults;  // what the files written meet (a test's full disk)
};

// Adds the targets of "--printer DEVICE=TARGET" options; false with a message for a malformed one.
bool parse_printer_targets(const std::vector<std::string>& options, PrinterTargets& out, std::string& error);

// The four devices, each sending its jobs to the sink its target names (printer_sinks.h);
// devices with the same target share one.
class HostPrinter : public Printer {
 public:
  explicit HostPrinter(PrinterTargets targets, PaperSize paper = locale_paper());
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  std::uint8_t status(std::string_view device) override;
  bool open_job(std::string_view device) override;
  int put(std::uint8_t byte) override;
  int try_put(std::uint8_t byte) override;
  int close_job() override;
  int try_close_job() override;
  void abandon_job() override;
  std::string failure_reason() override;
  std::string printout_notice() override;

  // The target of a device: a file path, a "|command" or a "pdf:path" (with ~ made the home
  // folder).
  std::string target(std::string_view device) const;

 private:
  Printer& sink(const std::string& device);
  PdfWriter* pdf_writer();

  PrinterTargets targets_;
  PaperSize paper_;
  std::unique_ptr<PdfWriter> pdf_writer_;  // the PDF module's, from the first PDF device used
  bool pdf_writer_tried_ = false;
  std::map<std::string, std::unique_ptr<Printer>> sinks_;  // by target
  Printer* job_ = nullptr;   // the sink of the open job
  Printer* last_ = nullptr;  // the sink last asked, whose reason and notice are told
};

}  // namespace qf::platform
