// A pdf: printer: the printouts of the run are kept, one after another, in a file of scratch
// space beside the PDF, and at the end of each the PDF is written anew from all of them, laid
// out and drawn a sheet at a time, its pages streaming to the working file. Neither a job nor
// an earlier page is held in memory.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/host/printer_sinks.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// What a job gathers before it goes to the scratch file.
constexpr std::size_t RUN = 1 << 20;

// A PDF is written anew beside its name, so its folder must take new files.
std::string pdf_problem(const fs::path& p) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) return system_error(p, EISDIR);
  return folder_problem(p.parent_path());
}

std::string no_module() { return std::string("PDF printouts need the module ") + PDF_MODULE; }

}  // namespace

PdfPrinter::PdfPrinter(fs::path file, PaperSize paper, std::function<PdfWriter*()> writer, WriteFaults faults)
    : file_(std::move(file)), paper_(paper), writer_(std::move(writer)), faults_(faults) {}

PdfPrinter::~PdfPrinter() {
  if (spool_fd_ >= 0) ::close(spool_fd_);
}

// Without the PDF module a PDF device is a printer that is not there.
std::uint8_t PdfPrinter::status(std::string_view) {
  reason_ = pdf_problem(file_);
  if (reason_.empty() && !writer_()) reason_ = no_module();
  return reason_.empty() ? PRINTER_READY : PRINTER_IO_ERROR;
}

bool PdfPrinter::open_job(std::string_view) {
  if (open_) close_job();
  open_ = true;
  reason_.clear();
  run_.clear();
  job_start_ = spooled_;
  return true;
}

bool PdfPrinter::spool() {
  if (spool_fd_ < 0) {
    fs::path folder = file_.parent_path();
    std::string error;
    spool_fd_ = open_scratch_file(folder.empty() ? fs::path(".") : folder, error);
    if (spool_fd_ < 0) {
      reason_ = error;
      return false;
    }
  }
  std::size_t done = 0;
  while (done < run_.size()) {
    const ssize_t n = ::pwrite(spool_fd_, run_.data() + done, run_.size() - done, static_cast<off_t>(spooled_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason_ = system_error(file_.parent_path(), n < 0 ? errno : ENOSPC);
      run_.erase(0, done);
      return false;
    }
    done += static_cast<std::size_t>(n);
    spooled_ += static_cast<std::uint64_t>(n);
  }
  run_.clear();
  return true;
}

int PdfPrinter::try_put(std::uint8_t byte) {
  if (!open_) return PRINTER_ERROR_NOT_READY;
  if (run_.size() >= RUN && !spool()) return PRINTER_ERROR_OUT_OF_PAPER;
  run_.push_back(static_cast<char>(byte));
  return 0;
}

int PdfPrinter::finish() {
  if (!spool()) return PRINTER_ERROR_WRITE_FAULT;
  if (spooled_ == job_start_) return 0;
  // The job is one of the run's printouts whether or not the PDF can be written now.
  printouts_.push_back({job_start_, spooled_});
  job_start_ = spooled_;
  PdfWriter* writer = writer_();
  if (!writer) {
    reason_ = no_module();
    return PRINTER_ERROR_WRITE_FAULT;
  }
  std::string error;
  if (write_printout_pdf(*writer, spool_fd_, printouts_, file_, paper_, error, faults_)) return 0;
  reason_ = error;
  return PRINTER_ERROR_WRITE_FAULT;
}

int PdfPrinter::try_close_job() {
  if (!open_) return 0;
  open_ = false;
  return finish();
}

// What was printed before the user quit is on the pages, as on paper.
void PdfPrinter::abandon_job() {
  if (!open_) return;
  open_ = false;
  finish();
}

}  // namespace qf::platform
