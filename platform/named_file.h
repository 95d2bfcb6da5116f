#pragma once
// The files an image's table of contents names: a cue sheet's BIN files, a CloneCD image's IMG,
// an MDS's MDF, a cdrdao TOC's data files. One rule for all of them:
//
// - A name is taken relative to the folder of the file that names it ("\" or "/" between its
//   folders) and must lie in that folder or below: a name with ".." is refused.
// - A name written with a drive or from a root, as tables made on another machine are
//   ("C:\dumps\disc (Track 1).bin", "/home/x/disc.bin"), is looked for by its base name beside
//   the naming file, and never anywhere else.
// - Each part is looked for as written, then without regard to case (one match only: two names
//   that differ only in case are refused, naming both).
// - No link is followed out of the naming file's folder, at the file or at any folder on its
//   way (the kernel's own beneath-resolution where it has it, else a walk part by part that
//   reads each link itself).
// - Only a regular file is opened for reading: a FIFO or a device is never opened at all, so
//   nothing waits on it.
//
// A file found otherwise than as written carries a note saying how (ByteSource::note), which
// the program says to the user once. Refusals say why and what to do, in the user's terms.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/image_file.h"

namespace qf::platform {

enum class NamedFileFailure {
  none,
  missing,  // nothing of that name is there: an image may do without some of its files
  refused,  // there, but not to be read (a link out, a FIFO, a name that leads out, ...)
};

// The file `name` (as `naming` writes it) beside `naming`; nullptr with the reason ("disc.cue
// names disc (Track 2).bin, which is not beside it: put the BIN beside the sheet or correct its
// FILE line", "disc (Track 2).bin, named by disc.cue, is a link that leads out of its folder").
std::shared_ptr<ImageFile> open_named_file(const std::filesystem::path& naming, const std::string& name,
                                           std::string& error);

// How the parts of a name are walked: the kernel's beneath-resolution when it has it, else part
// by part (what an older kernel gets; tests ask for it to see that both give the same).
enum class BeneathWalk { kernel_first, by_parts };

// The same, with what kind of failure it was.
std::shared_ptr<ImageFile> open_named_file(const std::filesystem::path& naming, const std::string& name,
                                           std::string& error, NamedFileFailure& failure,
                                           BeneathWalk walk = BeneathWalk::kernel_first);

// An image's own file (the sheet, the .iso) when it is a regular file; `shown` is what the
// messages call it.
std::shared_ptr<ImageFile> open_regular_file(const std::filesystem::path& path, const std::string& shown,
                                             std::string& error);

}  // namespace qf::platform
