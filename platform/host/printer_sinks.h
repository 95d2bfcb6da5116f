#pragma once
// Where a printer device of a real run sends its jobs, one class for each kind of target behind
// the printer interface (HostPrinter picks the one a device's target names):
//   FilePrinter     a file every job is added to the end of (or a FIFO or device written as
//                   it comes)
//   CommandPrinter  "|command": a shell command every job is piped to
//   PdfPrinter      "pdf:FILE": a PDF that holds the printouts of the run as pages
// Each takes the bytes of a job one by one, as the printer interface has them, and hands them
// on in large writes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/paced_output.h"
#include "platform/host/pdf_printout.h"
#include "platform/printer.h"
#include "platform/safe_file.h"

namespace qf::platform {

// How long a reader (a command, a FIFO, a device) may leave the printout unread, or a command
// go on after it has read all of it, before the device counts as not taking the printout.
inline constexpr int PIPE_TIME_OUT_MS = 10000;
// The longest a single call waits for the device, so that the keyboard is answered meanwhile.
inline constexpr int WAIT_SLICE_MS = 50;

// "path: reason" for an errno.
std::string system_error(const std::filesystem::path& p, int error);
// Why new files cannot be made in the folder, or empty when they can.
std::string folder_problem(std::filesystem::path dir);

class FilePrinter : public Printer {
 public:
  // `own_file`: the device's own file in the data folder (made when missing; a printout there
  // says where it went).
  FilePrinter(std::filesystem::path file, bool own_file, WriteFaults faults);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  std::uint8_t status(std::string_view device) override;
  bool open_job(std::string_view device) override;
  int put(std::uint8_t byte) override;
  int try_put(std::uint8_t byte) override;
  int close_job() override;
  int try_close_job() override;
  void abandon_job() override;
  std::string failure_reason() override { return reason_; }
  std::string printout_notice() override { return notice_; }

 private:
  bool start();
  // Writes what is kept to the working file: false when the disk did not take all of it.
  bool spool();
  int refusal();
  void end_job();

  std::filesystem::path file_;
  bool own_file_;
  WriteFaults faults_;
  bool open_ = false;
  SafeFile work_;        // the job, gathered beside the file until it is added to it
  std::string run_;      // bytes not yet in the working file
  std::size_t next_run_ = 0;
  PacedOutput stream_;   // a FIFO or a device, written as it comes
  int waited_ms_ = 0;
  std::string reason_;
  std::string notice_;
};

class CommandPrinter : public Printer {
 public:
  explicit CommandPrinter(std::string command) : command_(std::move(command)) {}
  ~CommandPrinter() override;
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  std::uint8_t status(std::string_view device) override;
  bool open_job(std::string_view device) override;
  int put(std::uint8_t byte) override;
  int try_put(std::uint8_t byte) override;
  int close_job() override;
  int try_close_job() override;
  void abandon_job() override;
  std::string failure_reason() override { return reason_; }

 private:
  enum class Closing { not_yet, draining, ending };
  bool start();
  void reap_stragglers();
  void forget_job();
  void leave_to_end(bool counts);
  std::string gone_reason();

  std::string command_;
  bool open_ = false;
  PacedOutput in_;      // the command's standard input
  int child_ = -1;      // the command's process id
  int errors_fd_ = -1;  // the command's error output
  std::string errors_;  // its start, kept for the reason of a failure
  int waited_ms_ = 0;   // how long the byte now being sent, or the job's end, has been waited for
  int unread_ = -1;     // at the job's end: bytes the command had not read when last looked at
  Closing closing_ = Closing::not_yet;
  struct Straggler {
    int pid;
    bool counts;  // a finished job: its failure is told at the device's next status
    int errors_fd;
    std::string errors;
  };
  std::vector<Straggler> stragglers_;  // commands left to end on their own
  bool failed_ = false;        // the last job was not taken in the end
  std::string failed_reason_;  // and why
  std::string reason_;
};

class PdfPrinter : public Printer {
 public:
  // `writer` gives the PDF module's writer (nullptr without the module).
  PdfPrinter(std::filesystem::path file, PaperSize paper, std::function<PdfWriter*()> writer, WriteFaults faults);
  ~PdfPrinter() override;
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  std::uint8_t status(std::string_view device) override;
  bool open_job(std::string_view device) override;
  int put(std::uint8_t byte) override { return try_put(byte); }
  int try_put(std::uint8_t byte) override;
  int close_job() override { return try_close_job(); }
  int try_close_job() override;
  void abandon_job() override;
  std::string failure_reason() override { return reason_; }

 private:
  bool spool();
  int finish();

  std::filesystem::path file_;
  PaperSize paper_;
  std::function<PdfWriter*()> writer_;
  WriteFaults faults_;
  bool open_ = false;
  // The printouts of the run, one after another, in a file of scratch space: each is laid out
  // again, a page at a time, whenever the PDF is written anew.
  int spool_fd_ = -1;
  std::uint64_t spooled_ = 0;
  std::uint64_t job_start_ = 0;
  std::vector<PrintoutSpan> printouts_;
  std::string run_;  // bytes of the job not yet spooled
  std::string reason_;
};

}  // namespace qf::platform
