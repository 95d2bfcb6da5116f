#pragma once
// The printer devices LPT1, LPT2, LPT3 and PRN. A print job is opened on a device, takes bytes
// one by one and is closed; a byte the device refuses is tried once more by the platform before
// the refusal is reported, so that the caller can tie the failure to that byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace qf::platform {

// Status bits as the printer service reports them.
inline constexpr std::uint8_t PRINTER_TIME_OUT = 0x01;
inline constexpr std::uint8_t PRINTER_IO_ERROR = 0x08;
inline constexpr std::uint8_t PRINTER_SELECTED = 0x10;
inline constexpr std::uint8_t PRINTER_OUT_OF_PAPER = 0x20;
inline constexpr std::uint8_t PRINTER_NOT_BUSY = 0x80;
inline constexpr std::uint8_t PRINTER_READY = PRINTER_SELECTED | PRINTER_NOT_BUSY;

// Not an error: the device has not taken the byte yet (see Printer::try_put).
inline constexpr int PRINTER_BUSY = -1;

// Critical-error codes of a refused byte.
inline constexpr int PRINTER_ERROR_NOT_READY = 0x02;
inline constexpr int PRINTER_ERROR_OUT_OF_PAPER = 0x09;
inline constexpr int PRINTER_ERROR_WRITE_FAULT = 0x0A;

// True for "LPT1", "LPT2", "LPT3" and "PRN" (in any case).
bool is_printer_device(std::string_view device);

class Printer {
 public:
  virtual ~Printer() = default;
  // The status byte of a device's printer.
  virtual std::uint8_t status(std::string_view device) = 0;
  // Starts a job on a device; false for a name that is no printer device. Only one job is open
  // at a time: opening another ends the one before.
  virtual bool open_job(std::string_view device) = 0;
  // Sends one byte of the open job: 0 when it went, otherwise the critical-error code of the
  // refusal (after the one retry).
  virtual int put(std::uint8_t byte) = 0;
  // Ends the job; 0, or a critical-error code when the job's output was not taken in the end.
  virtual int close_job() = 0;

  // As put and close_job, but without waiting long for a slow device: PRINTER_BUSY while it
  // has not taken the byte, or the end of the job, yet. The caller answers the keyboard and
  // calls again with the same byte; the device's time-out counts the time waited in these calls.
  virtual int try_put(std::uint8_t byte) { return put(byte); }
  virtual int try_close_job() { return close_job(); }
  // Ends the job at once, without waiting for the device to take the rest of it.
  virtual void abandon_job() { close_job(); }

  // Why the device last failed (a status that is not ready, a refused byte, a job not taken in
  // the end), in a line of the host's words, or empty when the device does not say.
  virtual std::string failure_reason() { return {}; }
  // After a job that the device took: where it went, when the user chose no place for it
  // (empty otherwise).
  virtual std::string printout_notice() { return {}; }
};

}  // namespace qf::platform
