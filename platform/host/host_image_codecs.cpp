/*
 * Wraps the opening of the decompressor module in a callback.
 */
#include "platform/host/host_image_codecs.h"

#include "platform/host/host_modules.h"

namespace qf::platform {

// Each call of the callback makes a new object, or null when the module cannot be loaded.
ImageCodecs host_image_codecs() {
  return {[]() -> std::shared_ptr<ChdCodecs> {
    return open_host_module<ChdCodecs>(host_module_folders(), "qf-chd-codecs.so", "qf_make_chd_codecs");
  }};
}

}  // namespace qf::platform
