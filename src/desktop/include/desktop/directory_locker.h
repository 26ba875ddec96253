#pragma once
// One running client per program folder.

#include <string>

#include "base/err_info.h"
#include "platform/folder_lock.h"

namespace CrvDesktop {

class DirectoryLocker {
 public:
  // The folder is kept as given; '\' in it is read as '/' when locking.
  explicit DirectoryLocker(std::wstring directory) : _directory(std::move(directory)) {}

  // Success, or an error: "Cannot start: another instance has already started in directory: <folder>"
  // when another process holds the folder, the system's error when the folder cannot be locked.
  ErrInfo TryLock();
  bool IsLocked() const { return _locked; }

 private:
  std::wstring _directory;
  bool _locked = false;
  platform::FolderLock _lock;
};

}  // namespace CrvDesktop
