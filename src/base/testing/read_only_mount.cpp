/*
 * Gives the calling process its own view of the mount tree and turns one folder read-only in it.
 * The setup has a fixed order: enter the namespace, stop propagation, read the folder's mount
 * flags, bind the folder over itself, remount that bind read-only. A failing step ends the call
 * with a text made from errno, and steps already taken stay in effect.
 */
#include "base_testing/read_only_mount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testing_support {
namespace {

std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}

}  // namespace

std::string MountReadOnlyHere(const std::string& folder) {
  if (::unshare(CLONE_NEWNS) != 0) {
    if (errno != EPERM) return Failed("unshare(CLONE_NEWNS)");
    // Not root: a user namespace of its own, this user mapped to its root.
    const uid_t uid = ::geteuid();
    // Both ids are read before the unshare; in a user namespace without maps they would read as
    // the overflow id.
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return Failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    // The kernel refuses an unprivileged gid_map until setgroups is denied. A map line holds
    // inside id, outside id and length, so "0 1000 1" makes user 1000 root inside.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return Failed("user namespace map");
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Failed("mount --make-rprivate /");
  // Flags the mount already has are kept: a user namespace may not drop them.
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return Failed("statvfs");
  unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
  if (st.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (st.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (st.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (st.f_flag & ST_NOATIME) flags |= MS_NOATIME;
  if (st.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
  if (st.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  // The kernel ignores MS_RDONLY while creating a bind mount, so a second call has to remount it.
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
    return Failed("mount --bind");
  if (::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) != 0)
    return Failed("mount -o remount,bind,ro");
  return {};
}

bool UnmountReadOnlyHere(const std::string& folder) { return ::umount2(folder.c_str(), MNT_DETACH) == 0; }

}  // namespace testing_support
