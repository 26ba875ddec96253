/*
 * Takes the folder lock that keeps a second client instance out of the same directory, and turns
 * each outcome into an ErrInfo; one returned without an error set means the lock is held.
 */
#include "desktop/directory_locker.h"

#include <algorithm>

#include "base/string_utils.h"

namespace CrvDesktop {

ErrInfo DirectoryLocker::TryLock() {
  ErrInfo res("CrvDesktop::DirectoryLocker::TryLock", __FILE__, __LINE__);
  std::wstring path = _directory;
  // Only the copy is changed, so error messages show the directory as configured.
  std::replace(path.begin(), path.end(), L'\\', L'/');
  int error = 0;
  switch (_lock.TryLock(cmn::WideToUtf8(path), &error)) {
    case platform::FolderLock::Result::Locked:
      _locked = true;
      break;
    case platform::FolderLock::Result::HeldElsewhere:
      res.SetErrorText(L"Cannot start: another instance has already started in directory: " + _directory);
      break;
    case platform::FolderLock::Result::Failed:
      // Running unlocked could let two clients share one storage.
      res.SetError(uint32_t(error), L"Cannot start: cannot lock directory: " + _directory);
      break;
  }
  return res;
}

}  // namespace CrvDesktop
