/*
 * Lists one folder through the file system's finder, passing on the entries that fit the flags and
 * the optional pattern, and orders names without regard to case. The path is normalised first, so
 * the keys are built from its clean form.
 */
#include "base/dir.h"

#include <cwctype>

#include "base/string_utils.h"

namespace fs {

bool Dir::wstring_lessy::operator()(const std::wstring& a, const std::wstring& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    std::wint_t ca = std::towlower(static_cast<std::wint_t>(a[i]));
    std::wint_t cb = std::towlower(static_cast<std::wint_t>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

void Dir::List(const std::wregex* pattern) {
  cmn::NormalizePath(path_);
  cmn::RemoveTrailingSeparator(path_);
  FSRef fsRef;
  IFS* fs = fsRef.Get();
  FileDescription entry;
  IFileFinder* finder = fs->FindFirst(path_.c_str(), &entry);
  lastError_ = 0;
  if (!finder) {
    lastError_ = static_cast<int>(fs->GetLastError());
    return;
  }
  // FindFirst has already filled the entry, so each round handles the current one before asking
  // for the next.
  for (;;) {
    std::wstring_view name(entry.name);
    bool take;
    if (entry.attributes & AttrDirectory) {
      bool dots = name == L"." || name == L"..";
      take = dots ? (flags_ & DotEntries) != 0 : (flags_ & Folders) != 0;
    } else {
      take = (flags_ & Files) != 0;
    }
    if (take && pattern) take = std::regex_match(name.begin(), name.end(), *pattern);
    if (take) Take(path_ + separator_ + std::wstring(name), entry);
    if (!finder->FindNext(&entry)) {
      // The code is kept at the normal end too: a complete listing leaves the finder's "no more
      // files" code, not 0.
      lastError_ = static_cast<int>(finder->GetLastError());
      break;
    }
  }
  delete finder;
}

}  // namespace fs
