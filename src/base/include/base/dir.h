#pragma once
// Folder listings: the entries of one folder filtered by kind and optionally by a
// case-insensitive ECMAScript pattern on the entry name. Each constructor lists at once.
#include <cstdint>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace fs {

class Dir {
 public:
  enum : int {
    Files = 1,       // entries that are not folders
    Folders = 2,     // folders other than "." and ".."
    DotEntries = 4,  // "." and ".."
  };

  // Case-insensitive order: two paths differing only in letter case are one key.
  struct wstring_lessy {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };

  using Map = std::map<std::wstring, FileDescription, wstring_lessy>;
  using Set = std::set<std::wstring, wstring_lessy>;
  using Vector = std::vector<std::wstring>;

  // 0x80000000 before listing, afterwards the last OS code seen (kErrNoMoreFiles after a
  // complete listing, kErrPathNotFound for a missing folder).
  int GetLastError() const { return lastError_; }
  // The normalised folder path, without a trailing separator.
  const std::wstring& GetPath() const { return path_; }

  static constexpr int kNotListed = static_cast<int>(0x80000000u);

 protected:
  Dir(std::wstring path, int flags) : path_(std::move(path)), flags_(flags) {}
  virtual ~Dir() = default;

  // Runs the listing; Take is called with the full path and description of every taken entry.
  void List(const std::wregex* pattern);
  virtual void Take(std::wstring fullPath, const FileDescription& entry) = 0;

  std::wstring separator_ = L"/";
  std::wstring path_;
  int flags_;
  int lastError_ = kNotListed;
};

template <class Container, bool Filtered>
class DirListing final : public Dir {
 public:
  DirListing(std::wstring path, int flags) requires(!Filtered)
      : Dir(std::move(path), flags), entries_(std::make_shared<Container>()) {
    List(nullptr);
  }
  DirListing(std::wstring path, const std::wstring& pattern, int flags) requires(Filtered)
      : Dir(std::move(path), flags),
        entries_(std::make_shared<Container>()),
        pattern_(pattern, std::regex_constants::ECMAScript | std::regex_constants::icase) {
    List(&pattern_);
  }

  // Stays valid after the listing object is gone.
  std::shared_ptr<Container> GetEntries() const { return entries_; }

 private:
  void Take(std::wstring fullPath, const FileDescription& entry) override {
    if constexpr (std::is_same_v<Container, Dir::Map>) {
      entries_->emplace(std::move(fullPath), entry);
    } else if constexpr (std::is_same_v<Container, Dir::Set>) {
      entries_->insert(std::move(fullPath));
    } else {
      entries_->push_back(std::move(fullPath));
    }
  }

  std::shared_ptr<Container> entries_;
  std::wregex pattern_;
};

using DirMap = DirListing<Dir::Map, false>;               // path -> description
using DirVector = DirListing<Dir::Vector, false>;         // paths in the OS order
using DirMapMatching = DirListing<Dir::Map, true>;        // path -> description, pattern
using DirSetMatching = DirListing<Dir::Set, true>;        // sorted paths, pattern
using DirVectorMatching = DirListing<Dir::Vector, true>;  // paths in the OS order, pattern

}  // namespace fs
