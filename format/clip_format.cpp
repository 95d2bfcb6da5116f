/*
 * Turns the name of an audio clip into the run of disc sectors it covers. decode_clip_name cuts
 * the name into numbers, clip_start_sector turns the start time into a sector, and clip_span
 * combines the two. is_clip_name builds on the same decoding but adds the stricter rules for names
 * that are written.
 */
#include "format/clip_format.h"

#include "format/char_class.h"

namespace qf {

namespace {

// Gives -1 for a name that is too short as well as for a character that is no digit, so callers
// need no length check of their own.
int digits(std::string_view name, std::size_t from, std::size_t count) {
  int v = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= name.size() || !is_digit(name[i])) return -1;
    v = v * 10 + (name[i] - '0');
  }
  return v;
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<ClipName> decode_clip_name(std::string_view name) {
  ClipName c;
  c.minutes = digits(name, 0, 2);
  c.seconds = digits(name, 2, 2);
  c.tenths = digits(name, 4, 1);
  c.length = digits(name, 5, 3);
  const std::size_t dot = name.find('.');
  if (c.minutes < 0 || c.seconds < 0 || c.tenths < 0 || c.length < 0 || dot == std::string_view::npos)
    return std::nullopt;
  c.kind = dot + 3 < name.size() ? upper_ascii(name[dot + 3]) : ' ';
  return c;
}

long clip_start_sector(const ClipName& clip) {
  // Tenths of a second from the start of the track; the product's whole part is taken before
  // the lead-in is subtracted.
  const long start_tenths = (clip.minutes * 60L + clip.seconds) * 10 + clip.tenths;
  // For "01023005.aud" the start is 623 tenths: 623 * 75 / 10 is 4672, less 150 gives sector 4522.
  return start_tenths * CD_SECTORS_PER_SECOND / 10 - CD_LEAD_IN_SECTORS;
}

bool is_clip_name(std::string_view name) {
  if (name.size() != CLIP_NAME_SIZE || name[8] != '.') return false;
  const std::optional<ClipName> c = decode_clip_name(name);
  // Decoding alone lets seconds run up to 99.
  if (!c || c->seconds >= 60) return false;
  const char e1 = lower_ascii(name[9]), e2 = lower_ascii(name[10]), e3 = lower_ascii(name[11]);
  return e1 == 'a' && e2 == 'u' && (e3 == 'd' || e3 == 'r');
}

std::optional<ClipSpan> clip_span(std::string_view name) {
  const std::optional<ClipName> c = decode_clip_name(name);
  if (!c) return std::nullopt;
  const long first = clip_start_sector(*c);
  ClipSpan span;
  // A negative start has to be raised to 0 before the cast, or it would wrap to a huge sector
  // number. The count is not shortened for it.
  span.first_sector = static_cast<std::uint32_t>(first > 0 ? first : 0);
  span.count = static_cast<std::uint32_t>(c->length * CD_SECTORS_PER_SECOND);
  span.seconds = c->length;
  span.kind = c->kind;
  return span;
}

}  // namespace qf
