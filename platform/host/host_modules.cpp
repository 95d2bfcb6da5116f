/*
 * Finds a module's file in a list of folders, loads it and looks up its factory, with an empty
 * path or null for each failure.
 */
#include "platform/host/host_modules.h"

#include <dlfcn.h>

#include "platform/host/host_platform.h"

namespace qf::platform {

ModuleFolders host_module_folders() {
  const std::filesystem::path here = host_program_folder();
  if (here.empty()) return {};
  return {here, (here / QF_MODULES_FROM_BIN).lexically_normal()};
}

std::filesystem::path find_host_module(const ModuleFolders& folders, const char* file) {
  for (const std::filesystem::path& folder : folders) {
    // With an error code, a folder that cannot be read is passed over instead of throwing.
    std::error_code ec;
    const std::filesystem::path p = folder / file;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

void* host_module_function(const ModuleFolders& folders, const char* file, const char* function) {
  const std::filesystem::path p = find_host_module(folders, file);
  if (p.empty()) return nullptr;
  // Always a full path, so that the library search path never picks the module.
  void* module = ::dlopen(std::filesystem::absolute(p).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  void* f = ::dlsym(module, function);
  // On success the handle is dropped without a close, which keeps f valid.
  if (!f) ::dlclose(module);
  return f;
}

}  // namespace qf::platform
