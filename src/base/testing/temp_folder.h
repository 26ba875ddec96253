/*
 * Creates a uniquely named folder, offers paths and whole-file binary access inside it, and
 * deletes the tree when the object dies. Copying is off because two owners would delete the same
 * tree.
 */
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}
  // Under another folder, e.g. on the disk a benchmark measures.
  explicit TempFolder(const std::filesystem::path& parent) {
    std::string tmpl = (parent / "orv-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    char* made = ::mkdtemp(tmpl.data());
    // An empty path marks a failed creation; the destructor then removes nothing.
    path_ = made ? std::string(made) : std::string();
  }
  ~TempFolder() {
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::wstring wpath() const { return std::filesystem::path(path_).wstring(); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::wstring WFile(const std::string& name) const { return std::filesystem::path(File(name)).wstring(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace testing_support
