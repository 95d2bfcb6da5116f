#pragma once
// The host's optional parts: the figure window and the sound output (on SDL2), PDF printouts
// (on cairo) and figures drawn in the terminal (on libchafa). Each is a loadable module that
// is opened the first time its part is needed, so that a run which never shows a figure,
// plays a clip or prints to a PDF never loads those libraries. A module offers one function,
// named as its header says, that makes the object behind the part's interface.
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace qf::platform {

// Where modules are looked for, in order.
using ModuleFolders = std::vector<std::filesystem::path>;

// Beside the running program (its build folder), then the installed modules' folder relative
// to it.
ModuleFolders host_module_folders();

// The file of the module in the first folder that holds it (empty when none does).
std::filesystem::path find_host_module(const ModuleFolders& folders, const char* file);

// The factory `function` of the module `file`, or null when no folder holds the module, it
// does not load (a library of its own is missing) or it has no such function. A loaded module
// stays loaded to the end of the run: the objects it made and the libraries under it may hold
// on to its code.
void* host_module_function(const ModuleFolders& folders, const char* file, const char* function);

// The object a module's factory makes, or null where host_module_function gives nothing or the
// factory does (its device is absent).
template <class T>
std::unique_ptr<T> open_host_module(const ModuleFolders& folders, const char* file, const char* factory) {
  void* f = host_module_function(folders, file, factory);
  if (!f) return nullptr;
  T* (*make)() = nullptr;
  static_assert(sizeof make == sizeof f);
  std::memcpy(&make, &f, sizeof make);
  return std::unique_ptr<T>(make());
}

}  // namespace qf::platform

// Marks a module's factory: the one name a module shows to the program.
#define QF_HOST_MODULE_FACTORY extern "C" __attribute__((visibility("default")))
