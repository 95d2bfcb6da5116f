/*
 * Turns a disc picture into PNG bytes in two steps that share only a FigureFrame. The first walks
 * the candidate paths, decodes the picture whole as a check, then has the figure display draw it
 * on a new emulated card and takes that card's frame with the decoded palette. The second maps the
 * frame's pixels back to palette entries and hands the encoder either indexes with a colour map or
 * plain RGB.
 */
#include "export/figure_png.h"

#include <array>
#include <cstdint>
#include <memory>

#include "figures/display_detection.h"
#include "figures/display_state.h"
#include "figures/image_display.h"

namespace qf {

bool draw_figure(DocumentStore& store, const std::vector<std::string>& paths, FigureFrame& out, std::string& error,
                 std::string& cause) {
  cause.clear();
  // The first place whose file is there but could not be opened, should none open.
  ImageReadFault refused;
  for (const std::string& path : paths) {
    if (!is_scf_picture(path)) {
      error = "not a picture that the figure screen shows";
      return false;
    }
    ImageDecoder check = open_image(store, path);
    if (check.status() == ImageStatus::not_found) {
      // Only the first fault is kept, and it is reported only if no later path opens.
      if (!refused) refused = check.read_fault();
      continue;
    }
    // The whole picture is decoded once first, so a damaged one is refused rather than shown
    // cut short.
    const DecodedImage decoded = decode_image(check);
    // Tested before the decode status, so a failed read is reported with its cause and not merely
    // as a bad picture.
    if (const ImageReadFault fault = check.read_fault()) {
      error = fault.reason;
      cause = fault.cause;
      return false;
    }
    if (decoded.status != ImageStatus::ok) {
      error = std::string(image_status_text(decoded.status));
      return false;
    }
    platform::EmulatedVga card(platform::AdapterSpec{});
    DisplayState display;
    detect_display_adapter(display, card);
    FigureScreen screen{display, card, [&store](std::string_view at) { return open_image(store, at); },
                        [] { return false; }};
    if (display_image(screen, path) != 0 || !card.graphics_on()) {
      error = "the picture could not be drawn";
      return false;
    }
    // `out` is written only here; every failure leaves it as the caller passed it.
    out.frame = card.frame();
    out.palette = decoded.palette;
    return true;
  }
  // An empty `paths` also ends here, with the general message and no cause.
  error = refused ? refused.reason : "cannot be opened";
  cause = refused.cause;
  return false;
}

bool png_of_frame(const FigureFrame& figure, platform::PngEncoder& encoder, std::string& png, std::string& error) {
  const platform::Frame& f = figure.frame;
  const auto pixels = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
  if (f.width <= 0 || f.height <= 0 || f.rgb.size() != pixels * 3) {
    error = "no frame to write";
    return false;
  }
  // Each 18-bit colour's first palette entry.
  std::vector<int> entry_of(1 << 18, -1);
  // Runs downwards so the lowest index wins: if entries 3 and 9 hold the same colour, 3 overwrites
  // 9.
  for (int i = 255; i >= 0; --i) {
    const auto at = static_cast<std::size_t>(i) * 3;
    // Six bits for each channel: (1, 2, 3) gives 4096 + 128 + 3 = 4227.
    entry_of[static_cast<std::size_t>((figure.palette[at] & 63) << 12 | (figure.palette[at + 1] & 63) << 6 |
                                      (figure.palette[at + 2] & 63))] = i;
  }
  std::vector<std::uint8_t> indexed(pixels);
  bool in_palette = true;
  for (std::size_t p = 0; p < pixels && in_palette; ++p) {
    const int e = entry_of[static_cast<std::size_t>((f.rgb[p * 3] & 63) << 12 | (f.rgb[p * 3 + 1] & 63) << 6 |
                                                    (f.rgb[p * 3 + 2] & 63))];
    // The mask keeps the lookup inside the table but would make 65 pass for 1, hence the range
    // tests. A miss casts -1 to 255 below, which does no harm because the loop ends and `indexed`
    // goes unused.
    in_palette = e >= 0 && f.rgb[p * 3] < 64 && f.rgb[p * 3 + 1] < 64 && f.rgb[p * 3 + 2] < 64;
    indexed[p] = static_cast<std::uint8_t>(e);
  }
  if (in_palette) {
    std::array<std::uint8_t, 768> colormap{};
    for (std::size_t i = 0; i < colormap.size(); ++i) colormap[i] = png_level(figure.palette[i] & 63);
    return encoder.encode(f.width, f.height, indexed, &colormap, png, error);
  }
  std::vector<std::uint8_t> rgb(f.rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = png_level(f.rgb[i] & 63);
  return encoder.encode(f.width, f.height, rgb, nullptr, png, error);
}

}  // namespace qf
