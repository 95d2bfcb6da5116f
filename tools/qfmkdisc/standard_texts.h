#pragma once
// The program's standard help topics and message blocks (standard/help.txt and
// standard/messages.txt, in the source format), written to a disc whose source has none.
#include <string_view>

namespace qfmkdisc {

extern const std::string_view STANDARD_HELP_TEXT;
extern const std::string_view STANDARD_MESSAGES_TEXT;

}  // namespace qfmkdisc
