#pragma once
// State of the document store and the viewer shared with other subsystems.
namespace qf {

struct DocumentState {};

}  // namespace qf
