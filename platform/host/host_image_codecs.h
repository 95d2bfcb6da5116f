#pragma once
// The decompressors of the packed image kinds (CHD), from the host's module qf-chd-codecs.so:
// the module is loaded when such an image is first opened, not before.
#include "platform/image_kinds.h"

namespace qf::platform {

ImageCodecs host_image_codecs();

}  // namespace qf::platform
