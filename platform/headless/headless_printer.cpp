/*
 * Records print jobs in a list. The last entry takes the bytes until it is marked closed. With
 * `forward` set, a byte is recorded only after that printer has answered 0, and its other codes go
 * straight back to the caller.
 */
#include "platform/headless/headless_printer.h"

#include <cctype>

namespace qf::platform {

std::uint8_t HeadlessPrinter::status(std::string_view device) {
  if (forward) return forward->status(device);
  return status_byte;
}

bool HeadlessPrinter::open_job(std::string_view device) {
  if (!is_printer_device(device)) return false;
  if (job_open()) close_job();
  Job job;
  for (char c : device) job.device.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  jobs.push_back(std::move(job));
  if (forward) forward->open_job(device);
  return true;
}

int HeadlessPrinter::try_put(std::uint8_t byte) {
  if (!job_open()) return PRINTER_ERROR_NOT_READY;
  Job& job = jobs.back();
  // One retry before the refusal is reported.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ++attempts;
    if (refuse && refuse(byte, static_cast<std::size_t>(job.taken))) continue;
    if (forward) {
      // A device that is still busy has not been tried yet.
      const int code = forward->try_put(byte);
      // Three busy answers and then an accepted byte count as one attempt, not four.
      if (code == PRINTER_BUSY) --attempts;
      if (code != 0) return code;
    }
    // With `keep_bytes` at 4, two jobs of 3 bytes keep 3 and 1, while `taken` is 3 for both.
    if (kept_ < keep_bytes) {
      job.bytes.push_back(static_cast<char>(byte));
      ++kept_;
    }
    ++job.taken;
    return 0;
  }
  return refusal_code;
}

int HeadlessPrinter::put(std::uint8_t byte) {
  int code;
  while ((code = try_put(byte)) == PRINTER_BUSY) {
  }
  return code;
}

int HeadlessPrinter::try_close_job() {
  if (!job_open()) return 0;
  const int code = forward ? forward->try_close_job() : 0;
  // A failed close ends the job too, so closing again returns 0.
  if (code != PRINTER_BUSY) jobs.back().closed = true;
  return code;
}

int HeadlessPrinter::close_job() {
  int code;
  while ((code = try_close_job()) == PRINTER_BUSY) {
  }
  return code;
}

void HeadlessPrinter::abandon_job() {
  if (!job_open()) return;
  jobs.back().closed = true;
  if (forward) forward->abandon_job();
}

// The name must match the upper-case form that open_job stores.
std::string HeadlessPrinter::output(std::string_view device) const {
  std::string out;
  for (const Job& j : jobs)
    if (j.device == device) out += j.bytes;
  return out;
}

}  // namespace qf::platform
