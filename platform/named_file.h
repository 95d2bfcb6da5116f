#pragma once
// The files an image's table of contents names: a cue sheet's BIN files, a CloneCD image's IMG,
// an MDS's MDF, a cdrdao TOC's data files. One rule for all of them: a name is taken relative
// to the folder of the file that names it and must lie in that folder or below, and only a
// regular file is opened (a FIFO or a device is never opened at all, so nothing waits on it).
#include <filesystem>
#include <memory>
#include <string>

#include "platform/image_file.h"

namespace qf::platform {

// The file `name` (as `naming` writes it, "\" or "/" between folders) beside `naming`; nullptr
// with the reason in the user's terms ("disc (Track 2).bin, named by disc.cue, was not found",
// "disc.cue: the file ../x.bin does not lie in the cue sheet's folder").
std::shared_ptr<ImageFile> open_named_file(const std::filesystem::path& naming, const std::string& name,
                                           std::string& error);

// An image's own file (the sheet, the .iso) when it is a regular file; `shown` is what the
// messages call it.
std::shared_ptr<ImageFile> open_regular_file(const std::filesystem::path& path, const std::string& shown,
                                             std::string& error);

}  // namespace qf::platform
