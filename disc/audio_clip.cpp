#include "disc/audio_clip.h"

#include <cctype>

namespace qf {

namespace {

int digits(std::string_view name, std::size_t from, std::size_t count) {
  int v = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    v = v * 10 + (name[i] - '0');
  }
  return v;
}

}  // namespace

std::optional<ClipSpan> clip_span(std::string_view name) {
  const int minutes = digits(name, 0, 2), secs = digits(name, 2, 2), tenths = digits(name, 4, 1),
            length = digits(name, 5, 3);
  const std::size_t dot = name.find('.');
  if (minutes < 0 || secs < 0 || tenths < 0 || length < 0 || dot == std::string_view::npos) return std::nullopt;
  // Tenths of a second from the start of the track; the product's whole part is taken before
  // the lead-in is subtracted.
  const long start_tenths = (minutes * 60L + secs) * 10 + tenths;
  const long first = start_tenths * SECTORS_PER_SECOND / 10 - LEAD_IN_SECTORS;
  ClipSpan span;
  span.first_sector = static_cast<std::uint32_t>(first > 0 ? first : 0);
  span.count = static_cast<std::uint32_t>(length * SECTORS_PER_SECOND);
  span.seconds = length;
  span.kind = dot + 3 < name.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[dot + 3]))) : ' ';
  return span;
}

}  // namespace qf
