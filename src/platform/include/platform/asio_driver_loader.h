#pragma once
// Finds and loads the plug-in audio drivers of one folder (by default asio/ under the program
// folder). A driver is refused unless it is a regular file (no symlink) owned by root or by us and
// not writable by group or others, in a folder that meets the same rule, and unless it exports the
// entry of asio_driver.h with our version and a complete table.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/asio_driver.h"

namespace platform {

// <program folder>/asio.
std::string DefaultAsioDriverFolder();

// Names of the regular files directly in the folder, sorted case-insensitively; empty when the
// folder cannot be read. Symlinks and subfolders are not listed.
std::vector<std::string> ListAsioDrivers(const std::string& folder);

class AsioDriverLibrary {
 public:
  // Loads a listed name only, through the descriptor its checks were made on; null with the reason
  // in *error otherwise.
  static std::unique_ptr<AsioDriverLibrary> Load(const std::string& folder, const std::string& name,
                                                 std::string* error);
  ~AsioDriverLibrary();
  AsioDriverLibrary(const AsioDriverLibrary&) = delete;
  AsioDriverLibrary& operator=(const AsioDriverLibrary&) = delete;

  const AsioDriverFunctions& Functions() const { return *functions_; }
  const std::string& Name() const { return name_; }

 private:
  AsioDriverLibrary(void* handle, const AsioDriverFunctions* functions, std::string name)
      : handle_(handle), functions_(functions), name_(std::move(name)) {}

  void* handle_;
  const AsioDriverFunctions* functions_;
  std::string name_;
};

}  // namespace platform
