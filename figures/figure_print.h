#pragma once
// A figure printed as a black-and-white raster picture, 8 inches wide and 6 high, on a
// LaserJet-style page printer (300 or 150 dots per inch) or a 24-pin dot-matrix printer
// (180 dots per inch, bands of 24 dot rows). Colours become grey levels and the grey levels
// dots by an 8 x 8 ordered dither; the 640 x 480 picture is scaled up by repeating pixels.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "figures/image_decoder.h"
#include "output/output_state.h"
#include "platform/dos.h"
#include "platform/printer.h"

namespace qf {

// Thresholds: a dot is inked where the grey level is below the entry for its dot row and
// column, each taken modulo 8.
inline constexpr std::array<std::array<std::uint8_t, 8>, 8> DITHER_MATRIX{{
    {255, 249, 206, 31, 8, 1, 73, 164},
    {231, 239, 198, 39, 14, 23, 64, 173},
    {181, 189, 148, 98, 48, 56, 106, 139},
    {94, 85, 119, 135, 227, 219, 160, 127},
    {8, 1, 77, 169, 255, 249, 210, 35},
    {19, 27, 69, 177, 235, 243, 202, 44},
    {52, 60, 110, 144, 185, 194, 152, 102},
    {223, 214, 156, 123, 89, 81, 114, 131},
}};

// The shape of one printout.
struct PrintJob {
  int printed_width = 8000;  // thousandths of an inch
  int printed_height = 6000;
  bool dot_matrix = false;  // bit 0 of the printer type: bands of 24 dot rows instead of rows
  int resolution = 0;       // dots per inch
  int dot_width = 0;
  int dot_height = 0;
  int bytes_per_row = 0;
  std::array<std::uint8_t, 256> grey_map{};  // grey level 0..255 of each palette entry
};

// The job for a printer type (PrinterSettings::printer_type) and a picture's palette.
PrintJob make_print_job(int printer_type, const ImagePalette& palette);

// Every byte of the printout, from the start of the job to its end, for the picture's
// 640 x 480 pixels (rows top first).
std::string figure_printout(const PrintJob& job, std::span<const std::uint8_t> pixels);

// What printing a figure reaches: the drives (to read the picture), the printer devices, and
// a tone that also waits its ticks out.
struct FigurePrinter {
  platform::Dos& dos;
  platform::Printer& printer;
  std::function<void(int frequency, int ticks)> sound;
  // Called while the printer has not taken a byte (or the end of the job) yet: answers the
  // keyboard and lets a moment pass; false when the user stops the printout (Escape). Empty:
  // wait as long as the printer takes.
  std::function<bool()> keep_waiting = {};
};

// Results of print_figure besides 0 (printed).
inline constexpr int FIGURE_PRINT_NO_PICTURE = -2;  // the picture cannot be opened or is damaged
inline constexpr int FIGURE_PRINT_NO_PRINTER = -3;  // the port's printer device cannot be opened
inline constexpr int FIGURE_PRINT_STOPPED = -4;     // stopped by the user while the printer waited

// Prints the picture at a DOS path on the printer of the settings' port, as the settings' type
// wants it: 0 when done, FIGURE_PRINT_NO_PICTURE or FIGURE_PRINT_NO_PRINTER with nothing sent.
// The bytes go out raw, one by one; a byte the printer refuses sounds a low tone and the
// printout goes on with the next one. While a slow printer has not taken a byte the keyboard is
// answered, and Escape ends the printout there (FIGURE_PRINT_STOPPED): a printer that stops
// taking bytes would otherwise hold the program for as long as the picture has bytes.
int print_figure(const FigurePrinter& to, const PrinterSettings& settings, std::string_view path);
// The same for a picture the caller has opened (a figure of a packed disc is a member of its
// package), given before any of its pixels have been taken. `unread`, when given, is set to why
// a picture that could not be read whole could not (unread_reason), else emptied.
int print_figure(const FigurePrinter& to, const PrinterSettings& settings, ImageDecoder picture,
                 std::string* unread = nullptr);

}  // namespace qf
