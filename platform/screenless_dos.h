#pragma once
// DOS services over host folders and discs for a run that shows no screen: the shell's
// commands and the benchmarks. Nothing is ever shown, so console output goes nowhere and the
// text memory that console output would write to once the screen is taken over is its own.
#include <string_view>

#include "platform/folder_dos.h"
#include "platform/video.h"

namespace qf::platform {

namespace detail {
// Made before the DOS services that write to it.
struct UnseenScreen {
  TextVideo video;
};
}  // namespace detail

class ScreenlessDos final : private detail::UnseenScreen, public FolderDos {
 public:
  ScreenlessDos() : FolderDos(video) {}
  void write_stdout(std::string_view) override {}
};

}  // namespace qf::platform
