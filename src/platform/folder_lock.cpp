/*
 * Takes an exclusive flock on a directory descriptor and keeps that descriptor in fd_, so closing
 * it, in Unlock or the destructor, is what releases the lock.
 */
#include "platform/folder_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::~FolderLock() { Unlock(); }

FolderLock::Result FolderLock::TryLock(const std::string& folder, int* errorCode) {
  if (errorCode) *errorCode = 0;
  // A locked object answers at once, without comparing folder with the one it holds.
  if (fd_ >= 0) return Result::Locked;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errorCode) *errorCode = errno;
    return Result::Failed;
  }
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Result::Locked;
    }
    if (errno == EINTR) continue;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Result::HeldElsewhere;
    if (errorCode) *errorCode = error;
    return Result::Failed;
  }
}

void FolderLock::Unlock() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace platform
