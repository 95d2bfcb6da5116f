#pragma once
// The header of a text document or table read from the disc: from a plain file or a document of
// the store. Its grammar, limits and parser are in format/document_header_format.h.
#include <string_view>

#include "documents/document_store.h"
#include "format/document_header_format.h"
#include "platform/file.h"

namespace qf {

class FileLineSource : public HeaderLineSource {
 public:
  explicit FileLineSource(platform::File& f) : file_(f) {}
  long position() override { return file_.tell(); }
  bool read_line(char* buffer, int size) override { return file_.gets(buffer, size) != nullptr; }

 private:
  platform::File& file_;
};

class DocumentLineSource : public HeaderLineSource {
 public:
  explicit DocumentLineSource(DocumentFile& f) : file_(f) {}
  long position() override { return file_.tell(); }
  bool read_line(char* buffer, int size) override { return file_.read_line(buffer, size) != nullptr; }

 private:
  DocumentFile& file_;
};

// Parses the header of an open document of the store; the body position counts from the
// document's start (of its member in a package).
DocumentHeader read_document_header(DocumentFile& f);

}  // namespace qf
