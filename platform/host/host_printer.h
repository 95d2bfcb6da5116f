#pragma once
// Printer devices of a real run. Each device sends its jobs to a target: a file that every job
// is appended to, "|command", a shell command that every job is piped to, or "pdf:FILE", a PDF
// that holds the printouts of the run as pages. A device without a target appends to a file of
// its own in the per-user data folder ("lpt1.txt", ...).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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
  enum class Closing { not_yet, draining, ending };
  bool start_sink();
  int write_once(std::uint8_t byte);
  int finish_pdf();
  PdfWriter* pdf_writer();
  void reap_stragglers();
  void forget_job();
  void leave_to_end(bool counts);
  void read_errors(int fd, std::string& into);
  std::string command_reason(const std::string& errors, int wstatus) const;
  void fail_with(const std::string& reason) { reason_ = reason; }

  PrinterTargets targets_;
  PaperSize paper_;
  std::string job_device_;  // empty when no job is open
  int fd_ = -1;      // the command's pipe
  SafeFile file_;    // a file's printout: the file as it was, and the job added
  bool file_refused_ = false;  // the file's last byte was refused (a full disk)
  int child_ = -1;  // the command's process id
  int errors_fd_ = -1;  // the command's error output
  std::string errors_;  // its start, kept for the reason of a failure
  bool pdf_ = false;
  std::string pdf_job_;  // the bytes of the open job of a PDF device
  std::map<std::string, std::vector<PrintedPage>> pdf_pages_;  // by file: the pages of this run
  std::unique_ptr<PdfWriter> pdf_writer_;  // the PDF module's, from the first PDF device used
  bool pdf_writer_tried_ = false;
  int waited_ms_ = 0;    // how long the byte now being sent, or the job's end, has been waited for
  int unread_ = -1;      // at the job's end: bytes the command had not read when last looked at
  Closing closing_ = Closing::not_yet;
  struct Straggler {
    int pid;
    std::string device;
    bool counts;  // a finished job: its failure is told at the device's next status
    int errors_fd;
    std::string errors;
  };
  std::vector<Straggler> stragglers_;  // commands left to end on their own
  std::map<std::string, bool> failed_;  // a device whose last job was not taken in the end
  std::map<std::string, std::string> failed_reason_;  // and why
  std::string reason_;  // why the device last failed
  std::string notice_;  // where the last job went, for a device's own file
};

}  // namespace qf::platform
