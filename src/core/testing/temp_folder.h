/*
 * Gives a test its own directory on disk and deletes the whole tree when the object goes out of
 * scope.
 */
#pragma once
// A fresh folder under the temp folder, removed with everything in it.

#include "base/string_utils.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace CoreTest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-store-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer.
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::wstring Wide() const { return cmn::Utf8ToWide(path); }
  std::wstring Wide(const std::string& sub) const { return cmn::Utf8ToWide(path + "/" + sub); }
  std::string Path(const std::string& sub) const { return path + "/" + sub; }

  std::string path;
};

}  // namespace CoreTest
