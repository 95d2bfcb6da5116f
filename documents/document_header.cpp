/*
 * Parses an open document's header by feeding its lines to the parser.
 */
#include "documents/document_header.h"

namespace qf {

DocumentHeader read_document_header(DocumentFile& f) {
  DocumentHeader h;
  DocumentLineSource source(f);
  parse_document_header(source, h);
  return h;
}

}  // namespace qf
