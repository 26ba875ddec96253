/*
 * Finds shared objects in a folder and loads one of them by name through dlopen. A listing gives
 * the folder's regular files in a case-blind order, and a load starts from a fresh listing and
 * accepts only a name found in it. From there the load works on open descriptors: the folder, then
 * the file relative to it, each checked for owner and mode before the file is mapped. The function
 * table the library returns is checked last, and only then does an object take over the handle,
 * which its destructor closes.
 */
#include "platform/asio_driver_loader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/program_folder.h"
#include "platform/scoped_fd.h"

namespace platform {

namespace {

// Folds only ASCII A to Z, so the order does not depend on the locale. Names that differ in case
// alone fall back to byte order: for "Drv" and "drv" neither folded comparison holds, and 'D' (68)
// before 'd' (100) puts "Drv" first.
bool LessNoCase(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [&](char x, char y) { return lower(x) < lower(y); });
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                    [&](char x, char y) { return lower(x) < lower(y); });
  return less || (!greater && a < b);
}

// Empty when the owner and mode are safe to load code from.
std::string CheckOwnerAndMode(const struct stat& st, const std::string& what) {
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return what + " is owned by another user";
  // One write bit is enough to refuse: 0775 fails on the group bit, 0755 passes.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return what + " is writable by group or others";
  return {};
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string DefaultAsioDriverFolder() { return ProgramFolder() + "/asio"; }

std::vector<std::string> ListAsioDrivers(const std::string& folder) {
  std::vector<std::string> names;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  // On success the DIR owns fd and closedir closes it; only on failure must it be closed here.
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st;
    // Without following links a symlink is not a regular file and drops out, as do "." and "..".
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), LessNoCase);
  return names;
}

std::unique_ptr<AsioDriverLibrary> AsioDriverLibrary::Load(const std::string& folder, const std::string& name,
                                                           std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  const std::vector<std::string> listed = ListAsioDrivers(folder);
  // Entry names hold no slash and are not empty, so a path such as "../x" cannot match and the
  // openat below stays inside the folder.
  if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
    why = "no driver file '" + name + "' in " + folder;
    return nullptr;
  }
  const ScopedFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) {
    why = Errno("cannot open the driver folder " + folder);
    return nullptr;
  }
  struct stat st;
  if (::fstat(dir.get(), &st) != 0) {
    why = Errno("cannot stat the driver folder " + folder);
    return nullptr;
  }
  if (why = CheckOwnerAndMode(st, "the driver folder " + folder); !why.empty()) return nullptr;
  // The entry may have changed since the listing: O_NOFOLLOW refuses a symlink, and O_NONBLOCK
  // keeps the open from waiting on a FIFO until fstat can reject it.
  const ScopedFd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    why = Errno("cannot open the driver file '" + name + "'");
    return nullptr;
  }
  if (::fstat(file.get(), &st) != 0) {
    why = Errno("cannot stat the driver file '" + name + "'");
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "the driver file '" + name + "' is not a regular file";
    return nullptr;
  }
  if (why = CheckOwnerAndMode(st, "the driver file '" + name + "'"); !why.empty()) return nullptr;
  // The descriptor's own path: what was checked is what gets mapped, whatever the folder holds now.
  const std::string byFd = "/proc/self/fd/" + std::to_string(file.get());
  // RTLD_NOW makes an unresolved function fail here rather than at a later call into the driver.
  void* handle = ::dlopen(byFd.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = ::dlerror();
    why = "cannot load the driver file '" + name + "': " + (text ? text : "unknown error");
    return nullptr;
  }
  auto entry = reinterpret_cast<AsioDriverEntry>(::dlsym(handle, ORV_ASIO_DRIVER_ENTRY));
  const AsioDriverFunctions* f = entry ? entry() : nullptr;
  // Version and size are tested before the function pointers, because a shorter table could end
  // before them.
  if (!f) {
    why = "the driver file '" + name + "' has no " ORV_ASIO_DRIVER_ENTRY;
  } else if (f->version != ORV_ASIO_INTERFACE_VERSION || f->size < sizeof(AsioDriverFunctions)) {
    why = "the driver file '" + name + "' speaks interface version " + std::to_string(f->version) + ", not " +
          std::to_string(ORV_ASIO_INTERFACE_VERSION);
  } else if (!f->init || !f->exit || !f->start || !f->stop || !f->getChannels || !f->getLatencies ||
             !f->getBufferSize || !f->getSampleRate || !f->setSampleRate || !f->getChannelInfo ||
             !f->createBuffers || !f->disposeBuffers || !f->getSamplePosition || !f->outputReady) {
    why = "the driver file '" + name + "' lacks functions of the interface";
  } else {
    why.clear();
    return std::unique_ptr<AsioDriverLibrary>(new AsioDriverLibrary(handle, f, name));
  }
  ::dlclose(handle);
  return nullptr;
}

// dlclose may unmap the library, so its functions must not be called after this.
AsioDriverLibrary::~AsioDriverLibrary() { ::dlclose(handle_); }

}  // namespace platform
