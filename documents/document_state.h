#pragma once
// State of the document store shared with other subsystems.
#include "documents/document_store.h"

namespace qf {

struct DocumentState {
  // The documents of the disc started last.
  DocumentStore store;
};

}  // namespace qf
