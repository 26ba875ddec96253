/*
 * Reads and writes files, and probes files and folders. The first half works through the IFS and
 * IFile interfaces: the text functions convert between wide strings and UTF-8 and pass on to the
 * whole-file ones, and the shorter WriteToFile overloads replace the content and flush it. The
 * second half calls POSIX directly: its guarded read and write open without following a final
 * symbolic link, then check the type on that same descriptor, so a path swapped after the open
 * does not change which file is used.
 */
#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "base/file_system.h"
#include "base/string_utils.h"
#include "platform/scoped_fd.h"

namespace fs {
namespace {

std::wstring Quoted(const wchar_t* label, const wchar_t* path) {
  std::wstring t(label);
  t += L"\"";
  t += path ? path : L"";
  t += L"\"";
  return t;
}

struct FileCloser {
  void operator()(IFile* f) const { delete f; }
};
using FilePtr = std::unique_ptr<IFile, FileCloser>;

}  // namespace

ErrInfo ReadWholeFile(const wchar_t* path, std::string& data) {
  ErrInfo err = ERR_INFO_HERE("fs::ReadWholeFile");
  FSRef fsRef;
  IFS* fs = fsRef.Get();
  data.clear();
  // Declared after fsRef, so the file is deleted before the reference to its file system goes.
  FilePtr file(fs->OpenFile(path, OpenRead, 0));
  if (!file) {
    err.SetError(fs->GetLastError(), Quoted(L"open error: file ", path));
    return err;
  }
  uint64_t size = 0;
  if (!file->GetSize(&size)) {
    err.SetError(file->GetLastError(), Quoted(L"getsize error: file ", path));
    return err;
  }
  if (size > std::numeric_limits<uint32_t>::max()) {
    // One read carries a 32-bit count: a larger file cannot be read whole.
    err.SetError(EFBIG, Quoted(L"read error: file ", path));
    return err;
  }
  data.resize(static_cast<size_t>(size));
  if (size != 0) {
    uint32_t done = 0;
    if (!file->Read(data.data(), static_cast<uint32_t>(size), &done) || done != size) {
      err.SetError(file->GetLastError(), Quoted(L"read error: file ", path));
      return err;
    }
    data.resize(done);
  }
  return err;
}

ErrInfo ReadWholeFile(const std::wstring& path, std::string& data) {
  return ReadWholeFile(path.c_str(), data);
}

ErrInfo ReadTextFile(const wchar_t* path, std::wstring& text) {
  std::string data;
  ErrInfo err = ReadWholeFile(path, data);
  // Runs after a failure too: a file that did not open leaves data empty, so the caller's old text
  // is replaced.
  text = cmn::Utf8ToWide(data);
  return err;
}

ErrInfo ReadTextFile(const std::wstring& path, std::wstring& text) {
  return ReadTextFile(path.c_str(), text);
}

ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size, bool truncate, bool flush) {
  ErrInfo err = ERR_INFO_HERE("fs::WriteToFile");
  FSRef fsRef;
  IFS* fs = fsRef.Get();
  FilePtr file(fs->OpenFile(path, truncate ? (OpenWrite | OpenTruncate) : OpenWrite, 0));
  if (!file) {
    err.SetError(fs->GetLastError(), Quoted(L"open error: file ", path));
    return err;
  }
  // Without truncation the write starts at the end of the file, so it appends; a failed seek must
  // stop here or old bytes could be overwritten.
  if (!truncate && !file->Seek(0, 2)) {
    err.SetError(file->GetLastError(), Quoted(L"SetPointer error: file ", path));
    return err;
  }
  if (size > std::numeric_limits<uint32_t>::max()) {
    err.SetError(EFBIG, Quoted(L"write error: file ", path));
    return err;
  }
  uint32_t done = 0;
  if (!file->Write(data, static_cast<uint32_t>(size), &done) || done != size) {
    err.SetError(file->GetLastError(), Quoted(L"write error: file ", path));
    return err;
  }
  if (flush && !file->Flush()) {
    err.SetError(file->GetLastError(), Quoted(L"flush error: file ", path));
    return err;
  }
  return err;
}

ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size) {
  return WriteToFile(path, data, size, true, true);
}

ErrInfo WriteToFile(const wchar_t* path, const std::string& data) {
  return WriteToFile(path, data.data(), data.size(), true, true);
}

ErrInfo WriteToFile(const wchar_t* path, const char* text) {
  return WriteToFile(path, text, text ? std::strlen(text) : 0, true, true);
}

// The bytes go on as a C string, so text after an embedded NUL is not written, also for the
// wstring overloads.
ErrInfo WriteTextFile(const wchar_t* path, const wchar_t* text) {
  std::string utf8 = cmn::WideToUtf8(std::wstring_view(text ? text : L""));
  return WriteToFile(path, utf8.c_str());
}

ErrInfo WriteTextFile(const wchar_t* path, const std::wstring& text) {
  return WriteTextFile(path, text.c_str());
}

ErrInfo WriteTextFile(const std::wstring& path, const std::wstring& text) {
  return WriteTextFile(path.c_str(), text.c_str());
}

}  // namespace fs

// POSIX directly: the checks must apply to the descriptor that is then read or written.
namespace fs {
namespace {

// Backslashes become slashes, so a name that itself contains a backslash cannot be reached through
// these functions.
std::string OsPath(const std::wstring& path) {
  std::wstring p = path;
  for (wchar_t& c : p)
    if (c == L'\\') c = L'/';
  return cmn::WideToUtf8(p);
}

}  // namespace

// A failure sets both err and kind, and kind tells the caller the cause without reading error
// codes. The checks run in the order type, owner, size, so with ownOnly a foreign file that is
// also too large reports OtherOwner.
ErrInfo ReadRegularFile(const std::wstring& path, std::string& data, uint64_t maxBytes, bool ownOnly,
                        RegularFileRead* result) {
  ErrInfo err = ERR_INFO_HERE("fs::ReadRegularFile");
  RegularFileRead kind = RegularFileRead::Ok;
  data.clear();
  // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, which the type check below then
  // turns down.
  platform::ScopedFd fd(::open(OsPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0) {
    const int code = errno;
    // O_NOFOLLOW on a symbolic link gives ELOOP, a socket ENXIO.
    kind = code == ENOENT                    ? RegularFileRead::Missing
           : code == ELOOP || code == ENXIO ? RegularFileRead::NotRegular
                                             : RegularFileRead::Failed;
    err.SetError(uint32_t(code), Quoted(kind == RegularFileRead::NotRegular ? L"not a regular file: file "
                                                                             : L"open error: file ",
                                        path.c_str()));
  } else if (::fstat(fd.get(), &st) != 0) {
    kind = RegularFileRead::Failed;
    err.SetError(uint32_t(errno), Quoted(L"getsize error: file ", path.c_str()));
  } else if (!S_ISREG(st.st_mode)) {
    kind = RegularFileRead::NotRegular;
    err.SetError(EINVAL, Quoted(L"not a regular file: file ", path.c_str()));
  } else if (ownOnly && st.st_uid != ::geteuid()) {
    kind = RegularFileRead::OtherOwner;
    err.SetError(EPERM, Quoted(L"owned by another user: file ", path.c_str()));
  } else if (uint64_t(st.st_size) > maxBytes) {
    kind = RegularFileRead::TooLarge;
    err.SetError(EFBIG, Quoted(L"file above the size bound: file ", path.c_str()));
  } else {
    // Read up to one byte past the bound: the file may grow while it is read.
    data.resize(size_t(st.st_size));
    size_t done = 0;
    // With maxBytes 10 and a 10-byte file, the buffer fills, grows to min(11, 4106) = 11, and the
    // next read returns 0: Ok. Had the file grown, that read would yield an 11th byte, done would
    // be 11 and the result TooLarge. A file that reports size 0 but has content is still read this
    // way, within the bound.
    for (;;) {
      if (done == data.size()) {
        if (data.size() > maxBytes) break;
        data.resize(std::min<uint64_t>(maxBytes + 1, data.size() + 4096));
      }
      const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        kind = RegularFileRead::Failed;
        err.SetError(uint32_t(errno), Quoted(L"read error: file ", path.c_str()));
        break;
      }
      if (n == 0) break;
      done += size_t(n);
    }
    data.resize(done);
    if (kind == RegularFileRead::Ok && done > maxBytes) {
      kind = RegularFileRead::TooLarge;
      err.SetError(EFBIG, Quoted(L"file above the size bound: file ", path.c_str()));
    }
  }
  // No partial content is handed out with an error.
  if (kind != RegularFileRead::Ok) data.clear();
  if (result) *result = kind;
  return err;
}

// Rewrites the file in place and reports success only after fsync, so during the call a reader can
// see it empty or half written. A file created here gets mode 0600 less the umask.
ErrInfo WritePrivateFile(const std::wstring& path, std::string_view data) {
  ErrInfo err = ERR_INFO_HERE("fs::WritePrivateFile");
  // Not O_TRUNC: only a descriptor proven to be a regular file is truncated.
  platform::ScopedFd fd(
      ::open(OsPath(path).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat st {};
  if (fd.get() < 0) {
    err.SetError(uint32_t(errno), Quoted(L"open error: file ", path.c_str()));
    return err;
  }
  if (::fstat(fd.get(), &st) != 0) {
    err.SetError(uint32_t(errno), Quoted(L"open error: file ", path.c_str()));
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    err.SetError(EINVAL, Quoted(L"not a regular file: file ", path.c_str()));
    return err;
  }
  if (st.st_size != 0 && ::ftruncate(fd.get(), 0) != 0) {
    err.SetError(uint32_t(errno), Quoted(L"write error: file ", path.c_str()));
    return err;
  }
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno; treating it as a full disk also keeps the loop from
    // spinning.
    if (n <= 0) {
      err.SetError(n < 0 ? uint32_t(errno) : uint32_t(ENOSPC), Quoted(L"write error: file ", path.c_str()));
      return err;
    }
    done += size_t(n);
  }
  if (::fsync(fd.get()) != 0) err.SetError(uint32_t(errno), Quoted(L"flush error: file ", path.c_str()));
  return err;
}

bool IsRegularFile(const std::wstring& path) {
  struct stat st {};
  return ::lstat(OsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRealFolder(const std::wstring& path) {
  // lstat follows a link written with a trailing slash, so the slashes go first; a lone "/" is
  // kept.
  std::string p = OsPath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opened without O_CREAT or O_TRUNC, so the probe does not create or empty the file. Errors other
// than ENOENT, such as a folder on the way without search permission, count as Unwritable.
WritableEntry ProbeWritableFile(const std::wstring& path) {
  const std::string p = OsPath(path);
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT ? WritableEntry::Missing : WritableEntry::Unwritable;
  if (!S_ISREG(st.st_mode)) return WritableEntry::Unwritable;
  platform::ScopedFd fd(::open(p.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return fd.get() < 0 ? WritableEntry::Unwritable : WritableEntry::Writable;
}

// Returns 0 or an errno. Creating an entry needs write and search permission, both tested for the
// effective user; an empty name stands for the current folder.
uint32_t FolderWriteError(const std::wstring& folder) {
  std::string p = OsPath(folder);
  if (p.empty()) p = ".";
  return ::faccessat(AT_FDCWD, p.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : uint32_t(errno);
}

// Syncing a file does not by itself guarantee that its name is stored, so a newly created or
// renamed entry needs its folder synced too.
ErrInfo SyncFolder(const std::wstring& folder) {
  ErrInfo err = ERR_INFO_HERE("fs::SyncFolder");
  std::string path = OsPath(folder);
  if (path.empty()) path = ".";
  platform::ScopedFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0)
    err.SetError(uint32_t(errno), Quoted(L"flush error: folder ", folder.c_str()));
  return err;
}

}  // namespace fs
