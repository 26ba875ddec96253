#pragma once
#include <string>

namespace platform {

// One running instance per folder: an exclusive, non-blocking flock on the folder itself. The lock
// goes with the descriptor, so it disappears when the process ends, however it ends.
class FolderLock {
 public:
  enum class Result { Locked, HeldElsewhere, Failed };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // errorCode receives errno for Failed (may be null). A second call on a locked object is Locked.
  Result TryLock(const std::string& folder, int* errorCode);
  bool IsLocked() const { return fd_ >= 0; }
  void Unlock();

 private:
  int fd_ = -1;
};

}  // namespace platform
