#pragma once
// A libcdio handle on a CD-ROM drive (/dev/sr0). Cue sheets are read by the program itself
// (platform/cue_tracks.h): libcdio opens drives only.
#include <string>

typedef struct _CdIo CdIo_t;

namespace qf::platform {

class CdioSource {
 public:
  // Opens the drive; on failure the handle is empty and error says why.
  CdioSource(const std::string& device, std::string& error);
  ~CdioSource();
  CdioSource(const CdioSource&) = delete;
  CdioSource& operator=(const CdioSource&) = delete;

  CdIo_t* get() const { return cdio_; }
  explicit operator bool() const { return cdio_ != nullptr; }

 private:
  CdIo_t* cdio_ = nullptr;
};

}  // namespace qf::platform
