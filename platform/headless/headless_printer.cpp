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

int HeadlessPrinter::put(std::uint8_t byte) {
  if (!job_open()) return PRINTER_ERROR_NOT_READY;
  Job& job = jobs.back();
  // One retry before the refusal is reported.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ++attempts;
    if (refuse && refuse(byte, job.bytes.size())) continue;
    if (forward) {
      if (int code = forward->put(byte); code != 0) return code;
    }
    job.bytes.push_back(static_cast<char>(byte));
    return 0;
  }
  return refusal_code;
}

int HeadlessPrinter::close_job() {
  if (!job_open()) return 0;
  jobs.back().closed = true;
  return forward ? forward->close_job() : 0;
}

std::string HeadlessPrinter::output(std::string_view device) const {
  std::string out;
  for (const Job& j : jobs)
    if (j.device == device) out += j.bytes;
  return out;
}

}  // namespace qf::platform
