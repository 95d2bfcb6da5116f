#pragma once
// Printer devices for tests and scripting: every job is kept in memory with its device name, up
// to a bound over all jobs together (what lies beyond it is counted, not kept, so that neither a
// vast printout nor a long run of them costs memory of their size). A test can make the printer report that it is not ready, or refuse chosen
// bytes, and can have the jobs passed on to another printer (the headless command line's
// --printer targets, which keeps none of them: they are in their files).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace qf::platform {

class HeadlessPrinter : public Printer {
 public:
  struct Job {
    std::string device;  // as opened, in upper case
    std::string bytes;   // the bytes the device took, as far as `keep_bytes` leaves room
    std::uint64_t taken = 0;  // how many it took
    bool closed = false;
  };

  std::uint8_t status(std::string_view device) override;
  bool open_job(std::string_view device) override;
  int put(std::uint8_t byte) override;
  int close_job() override;
  int try_put(std::uint8_t byte) override;
  int try_close_job() override;
  void abandon_job() override;

  std::string failure_reason() override { return forward ? forward->failure_reason() : reason; }
  std::string printout_notice() override { return forward ? forward->printout_notice() : notice; }

  // All output a device has taken, over all jobs.
  std::string output(std::string_view device) const;

  std::vector<Job> jobs;
  // What status() reports (for every device).
  std::uint8_t status_byte = PRINTER_READY;
  // Asked on every attempt to send a byte (the retry included) with the byte and the number of
  // bytes the job has taken so far; true refuses the attempt with `refusal_code`.
  std::function<bool(std::uint8_t byte, std::size_t position)> refuse;
  int refusal_code = PRINTER_ERROR_OUT_OF_PAPER;
  // Attempts made to send a byte, refused ones included.
  std::size_t attempts = 0;
  // What failure_reason() and printout_notice() say (without `forward`).
  std::string reason;
  std::string notice;
  // Where accepted bytes are passed on as well, or nullptr.
  Printer* forward = nullptr;
  // The most of the jobs' bytes that is kept, all jobs together.
  std::size_t keep_bytes = std::size_t{16} << 20;

 private:
  bool job_open() const { return !jobs.empty() && !jobs.back().closed; }
  std::size_t kept_ = 0;  // of all jobs' bytes
};

}  // namespace qf::platform
