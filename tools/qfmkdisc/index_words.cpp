#include "tools/qfmkdisc/index_words.h"

namespace qfmkdisc {

std::string author_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  bool blank_pending = false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= ' ') {
      blank_pending = !key.empty();
    } else if (c == ',') {
      key += ',';  // a blank before the comma is dropped, one after it is made
      blank_pending = true;
    } else {
      if (blank_pending) key += ' ';
      blank_pending = false;
      key += lower_ascii(c);
    }
  }
  return key;
}

}  // namespace qfmkdisc
