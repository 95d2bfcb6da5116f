#pragma once
// Printer devices of a real run. Each device sends its jobs to a target: a file that every job
// is appended to, or "|command", a shell command that every job is piped to. A device without a
// target appends to a file of its own in the per-user data folder ("lpt1.txt", ...).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace qf::platform {

struct PrinterTargets {
  std::filesystem::path default_folder;       // where the devices' own files go
  std::map<std::string, std::string> targets;  // device (upper case) -> path or "|command"
};

// Adds the targets of "--printer DEVICE=TARGET" options; false with a message for a malformed one.
bool parse_printer_targets(const std::vector<std::string>& options, PrinterTargets& out, std::string& error);

class HostPrinter : public Printer {
 public:
  explicit HostPrinter(PrinterTargets targets);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  std::uint8_t status(std::string_view device) override;
  bool open_job(std::string_view device) override;
  int put(std::uint8_t byte) override;
  int close_job() override;

  // The target of a device: a file path, or a "|command".
  std::string target(std::string_view device) const;

 private:
  bool start_sink();
  int write_once(std::uint8_t byte);

  PrinterTargets targets_;
  std::string job_device_;  // empty when no job is open
  int fd_ = -1;
  int child_ = -1;  // the command's process id
  std::map<std::string, bool> failed_;  // a device whose last job was not taken in the end
};

}  // namespace qf::platform
