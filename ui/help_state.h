#pragma once
// Indexes of the help file and the message file.
namespace qf {

struct HelpState {};
struct MessageState {};

}  // namespace qf
