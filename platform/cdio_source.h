#pragma once
// A libcdio handle on a cue sheet or a CD-ROM device. libcdio looks for a cue sheet's BIN
// file under the cue's own name (disc.cue → disc.bin); a cue whose FILE line names another
// file ("Reference Disc (Track 1).bin") is opened through a private folder of links that gives
// the BIN file the name libcdio looks for. The folder goes with the handle.
#include <filesystem>
#include <string>
#include <vector>

typedef struct _CdIo CdIo_t;

namespace qf::platform {

class CdioSource {
 public:
  // Opens source; on failure the handle is empty and error says why.
  CdioSource(const std::string& source, std::string& error);
  ~CdioSource();
  CdioSource(const CdioSource&) = delete;
  CdioSource& operator=(const CdioSource&) = delete;

  CdIo_t* get() const { return cdio_; }
  explicit operator bool() const { return cdio_ != nullptr; }

 private:
  CdIo_t* cdio_ = nullptr;
  std::filesystem::path link_folder_;
};

// The data files a cue sheet names in its FILE lines, in their order (as written: relative
// names are relative to the cue's folder).
std::vector<std::string> cue_sheet_files(const std::filesystem::path& cue);

}  // namespace qf::platform
