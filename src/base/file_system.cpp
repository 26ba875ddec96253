/*
 * Offers a Windows-style file interface on top of Linux system calls. Narrow and wide paths both
 * become byte strings with forward slashes before they reach the system. Operations on paths leave
 * their outcome in an error value kept per thread, while an open file or a folder finder keeps its
 * own. Files and finders enter their owner's handle table when constructed and leave it when
 * destroyed, so the owner has to outlive them. Callers reach the one shared owner through FSRef,
 * and deleting a file or finder releases its descriptor.
 */
#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "base/string_utils.h"

namespace fs {
namespace {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDelta = 116444736000000000ULL;

// The thread's last error of the file-system object.
thread_local uint32_t t_fsLastError = 0;

// A null path becomes an empty one, which the system calls refuse with ENOENT; FindFirst reads it
// as the current folder instead.
std::string ToOsPath(const wchar_t* path) {
  if (!path) return {};
  std::string p = cmn::WideToUtf8(std::wstring_view(path));
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

std::string ToOsPath(const char* path) {
  if (!path) return {};
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// Counts 100-ns steps since 1601. One second and 500 ns after the start of 1970 give 10000005
// steps, and with the delta 116444736010000005.
uint64_t RawFromTimespec(const struct timespec& ts) {
  int64_t t = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
  return static_cast<uint64_t>(t + static_cast<int64_t>(kEpochDelta));
}

// Read-only means that the owner's write bit is missing, whoever the caller is. Hidden follows the
// leading dot of the name, except for "." and "..", which are folder entries and not hidden files.
uint32_t InterfaceAttributes(const struct stat& st, const char* name) {
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= AttrDirectory;
  if (S_ISLNK(st.st_mode)) a |= AttrReparsePoint;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) a |= AttrDevice;
  if (!(st.st_mode & S_IWUSR)) a |= AttrReadOnly;
  if (name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) a |= AttrHidden;
  return a;
}

uint32_t Win32Attributes(const struct stat& st, const char* name) {
  uint32_t a = InterfaceAttributes(st, name);
  uint32_t w = 0;
  if (a & AttrReadOnly) w |= WinAttrReadOnly;
  if (a & AttrHidden) w |= WinAttrHidden;
  if (a & AttrDirectory) w |= WinAttrDirectory;
  if (a & AttrDevice) w |= WinAttrDevice;
  if (a & AttrReparsePoint) w |= WinAttrReparsePoint;
  // The Windows set is never empty: a plain writable file yields WinAttrNormal and not 0.
  return w == 0 ? WinAttrNormal : w;
}

// The result points into path and is valid only while that string lives unchanged. "dir/x" gives
// "x", and a path ending in a slash gives an empty name.
const char* BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void FillDescription(const struct stat& st, const char* name, FileDescription* out) {
  out->size = static_cast<uint64_t>(st.st_size);
  // struct stat has no birth time, so the status-change time is used here. GetTimesRaw asks statx
  // and can give the real one.
  out->creationTime = FileTimeFromRaw(RawFromTimespec(st.st_ctim));
  out->lastAccessTime = FileTimeFromRaw(RawFromTimespec(st.st_atim));
  out->lastWriteTime = FileTimeFromRaw(RawFromTimespec(st.st_mtim));
  out->attributes = InterfaceAttributes(st, name);
  std::wstring wname = cmn::Utf8ToWide(std::string_view(name));
  size_t n = std::min<size_t>(wname.size(), 259);
  // Clearing the whole array first ends a short name and removes what a longer, earlier one left
  // in a reused description.
  std::fill(std::begin(out->name), std::end(out->name), L'\0');
  std::copy(wname.begin(), wname.begin() + static_cast<std::ptrdiff_t>(n), out->name);
}

void ToUtf8Description(const FileDescription& w, FileDescriptionUtf8* out) {
  out->size = w.size;
  out->creationTime = w.creationTime;
  out->lastAccessTime = w.lastAccessTime;
  out->lastWriteTime = w.lastWriteTime;
  out->attributes = w.attributes;
  std::string name = cmn::WideToUtf8(std::wstring_view(w.name));
  // This limit counts UTF-8 bytes, while the one in FillDescription counts wide characters.
  size_t n = std::min<size_t>(name.size(), kMaxNameChars - 1);
  std::fill(std::begin(out->name), std::end(out->name), '\0');
  std::memcpy(out->name, name.data(), n);
}

class ImplFS;

// Common base of open files and finders: registered in the owner's handle table for their life.
class OsFileHandle {
 public:
  explicit OsFileHandle(ImplFS* owner);
  // Virtual because ~ImplFS deletes files and finders through this base.
  virtual ~OsFileHandle();
  // False means that the table could not grow. The creator must then delete the object and report
  // lack of memory.
  bool IsRegistered() const { return index_ != -1; }

 protected:
  // Not owned; the destructor still calls into it.
  ImplFS* owner_;
  int index_ = -1;
  // Error of the last operation on this one object, apart from the per-thread value of the path
  // operations.
  uint32_t lastError_ = 0;
};

// The public overloads convert their paths and pass them on, so narrow and wide calls behave
// alike. The table holds the live handles, which serves the statistics and lets the destructor
// delete what is left.
class ImplFS final : public IFS {
 public:
  ~ImplFS() override;

  bool DeleteFile(const char* path) override { return DeleteOs(ToOsPath(path)); }
  bool DeleteFile(const wchar_t* path) override { return DeleteOs(ToOsPath(path)); }
  bool CopyFile(const wchar_t* from, const wchar_t* to, bool failIfExists) override {
    return CopyOs(ToOsPath(from), ToOsPath(to), failIfExists);
  }
  bool CopyFile(const char* from, const char* to, bool failIfExists) override {
    return CopyOs(ToOsPath(from), ToOsPath(to), failIfExists);
  }
  bool MoveFile(const char* from, const char* to, uint32_t flags) override {
    return MoveOs(ToOsPath(from), ToOsPath(to), flags);
  }
  bool MoveFile(const wchar_t* from, const wchar_t* to, uint32_t flags) override {
    return MoveOs(ToOsPath(from), ToOsPath(to), flags);
  }
  // The process umask still takes bits away from 0777.
  bool CreateDir(const char* path) override { return MkdirOs(ToOsPath(path), 0777); }
  bool CreateDir(const wchar_t* path) override { return MkdirOs(ToOsPath(path), 0777); }
  bool CreateDir(const wchar_t* path, uint32_t mode) override { return MkdirOs(ToOsPath(path), mode); }
  // The temporary path string lives until the whole expression ends, so Result reads errno before
  // the string is freed.
  bool RemoveDir(const char* path) override { return Result(::rmdir(ToOsPath(path).c_str()) == 0); }
  bool RemoveDir(const wchar_t* path) override { return Result(::rmdir(ToOsPath(path).c_str()) == 0); }
  bool SetAttributes(const char* path, uint32_t a) override { return SetAttrOs(ToOsPath(path), a); }
  bool SetAttributes(const wchar_t* path, uint32_t a) override { return SetAttrOs(ToOsPath(path), a); }
  uint32_t GetAttributes(const char* path) override { return GetAttrOs(ToOsPath(path)); }
  uint32_t GetAttributes(const wchar_t* path) override { return GetAttrOs(ToOsPath(path)); }
  uint32_t GetLastError() const override { return t_fsLastError; }
  IFile* OpenFile(const char* path, uint32_t mode, uint32_t attributes) override {
    return OpenOs(ToOsPath(path), mode, attributes);
  }
  IFile* OpenFile(const wchar_t* path, uint32_t mode, uint32_t attributes) override {
    return OpenOs(ToOsPath(path), mode, attributes);
  }
  IFileFinder* FindFirst(const char* folder, FileDescriptionUtf8* out) override;
  IFileFinder* FindFirst(const wchar_t* folder, FileDescription* out) override;

  int Register(OsFileHandle* h);
  void Unregister(OsFileHandle* h, int index);
  HandleTableStats Stats() {
    std::lock_guard<std::mutex> lock(tableMutex_);
    return {used_, table_.size()};
  }

 private:
  // Must directly follow the system call it judges, since another call could change errno. Success
  // clears the value, so an old error does not linger.
  static bool Result(bool ok) {
    t_fsLastError = ok ? 0 : static_cast<uint32_t>(errno);
    return ok;
  }
  bool DeleteOs(const std::string& p) { return Result(::unlink(p.c_str()) == 0); }
  bool MkdirOs(const std::string& p, uint32_t mode) {
    return Result(::mkdir(p.c_str(), static_cast<mode_t>(mode)) == 0);
  }
  bool CopyOs(const std::string& from, const std::string& to, bool failIfExists);
  bool MoveOs(const std::string& from, const std::string& to, uint32_t flags);
  bool SetAttrOs(const std::string& p, uint32_t a);
  uint32_t GetAttrOs(const std::string& p);
  IFile* OpenOs(const std::string& p, uint32_t mode, uint32_t attributes);

  // A slot's position is the index_ of its handle and a null slot is free. Entries must therefore
  // never be moved; the table only grows.
  std::vector<OsFileHandle*> table_;
  // Slot where the next search for a free one begins.
  int hint_ = 0;
  // Number of slots in use; when it equals the table size, Register appends without searching.
  size_t used_ = 0;
  // Guards table_, hint_ and used_ together.
  std::mutex tableMutex_;
};

// Runs before the derived part exists, so Register may store the pointer but must not call through
// it.
OsFileHandle::OsFileHandle(ImplFS* owner) : owner_(owner) { index_ = owner_->Register(this); }

// The derived destructor has already closed the descriptor by now. An object that never got a slot
// has nothing to give back.
OsFileHandle::~OsFileHandle() {
  if (index_ != -1) owner_->Unregister(this, index_);
}

// Takes the first free slot at or after the hint, wrapping round at the end, and appends when the
// table is full. With four slots, hint 2 and only slot 0 free, the search visits 2, 3 and 0, and
// both the result and the new hint are 0.
int ImplFS::Register(OsFileHandle* h) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  int length = static_cast<int>(table_.size());
  if (hint_ >= length) hint_ = 0;
  bool stored = false;
  if (used_ < table_.size()) {
    for (int i = 0, at = hint_; i < length; ++i, at = (at + 1) % length) {
      if (!table_[static_cast<size_t>(at)]) {
        table_[static_cast<size_t>(at)] = h;
        hint_ = at;
        stored = true;
        break;
      }
    }
  }
  if (!stored) {
    // Stays -1 only if the append fails. The table is full then, so the next call skips the
    // search, and Unregister puts a real slot here before one is free again.
    hint_ = -1;
    try {
      table_.push_back(h);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    hint_ = length;
  }
  ++used_;
  return hint_;
}

void ImplFS::Unregister(OsFileHandle* h, int index) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  int length = static_cast<int>(table_.size());
  // The pointer must match too, so that a slot which belongs to another handle is not cleared.
  if (index < 0 || index >= length || table_[static_cast<size_t>(index)] != h) return;
  table_[static_cast<size_t>(index)] = nullptr;
  --used_;
  // Keep the hint when it already names a free slot and the freed one lies not far ahead of it.
  bool hintFree = hint_ >= 0 && hint_ < length && !table_[static_cast<size_t>(hint_)];
  // Distance from the hint forward to the freed slot, round the end. With length 8 and a free hint
  // at 6, freeing slot 1 gives 3 and the hint stays; freeing slot 3 gives 5, more than half, and
  // the hint moves to 3.
  int ahead = (index - hint_ + length) % length;
  if (!(hintFree && ahead <= length / 2)) hint_ = index;
}

// Owns one descriptor; -1 in fd_ means closed. Operations on a closed file fail with EBADF, except
// the time queries, which report failure only through their result and leave lastError_ alone.
class ImplFile final : public OsFileHandle, public IFile {
 public:
  ImplFile(ImplFS* owner, int fd) : OsFileHandle(owner), fd_(fd) {}
  ~ImplFile() override { Close(); }

  // Lets OpenOs note on a successful open that the file was there before.
  void SetLastError(uint32_t e) { lastError_ = e; }
  uint32_t GetLastError() const override { return lastError_; }

  bool Close() override {
    // A second Close does nothing to the descriptor, so the destructor may run after an explicit
    // Close without closing a number that has since been reused.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    lastError_ = 0;
    return true;
  }

  // Reads on until size bytes have arrived or the file ends, so success with *done below size
  // means end of file. After a failure *done still tells how many bytes came in before it.
  bool Read(void* buffer, uint32_t size, uint32_t* done) override {
    uint32_t total = 0;
    bool ok = CheckOpen();
    while (ok && total < size) {
      ssize_t n = ::read(fd_, static_cast<char*>(buffer) + total, size - total);
      // A signal that interrupts the call before any byte has moved is no failure; the call is
      // repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = Fail();
      if (n <= 0) break;
      total += static_cast<uint32_t>(n);
    }
    if (done) *done = total;
    return ok ? Ok() : false;
  }

  // One system call may take only part of the buffer, so the loop sends the rest from where it
  // stopped. *done is set on failure as well.
  bool Write(const void* buffer, uint32_t size, uint32_t* done) override {
    uint32_t total = 0;
    bool ok = CheckOpen();
    while (ok && total < size) {
      ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = Fail();
      if (n <= 0) break;
      total += static_cast<uint32_t>(n);
    }
    if (done) *done = total;
    return ok ? Ok() : false;
  }

  bool ReadAt(uint64_t position, void* buffer, uint32_t size, uint32_t* done, bool keepPosition) override {
    return AtPosition(position, keepPosition, [&] { return Read(buffer, size, done); });
  }
  bool WriteAt(uint64_t position, const void* buffer, uint32_t size, uint32_t* done,
               bool keepPosition) override {
    return AtPosition(position, keepPosition, [&] { return Write(buffer, size, done); });
  }

  bool Flush() override {
    if (!CheckOpen()) return false;
    return ::fsync(fd_) == 0 ? Ok() : Fail();
  }

  bool Seek(int64_t distance, int origin, uint64_t* newPosition) override {
    // Preset to all ones, so a failed call does not leave an old position behind.
    if (newPosition) *newPosition = ~0ULL;
    if (!CheckOpen()) return false;
    // 0, 1 and 2 mean start, current position and end. Another value fails with EINVAL, set by
    // hand because Fail reads errno.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
      errno = EINVAL;
      return Fail();
    }
    off_t r = ::lseek(fd_, static_cast<off_t>(distance), whence);
    if (r < 0) return Fail();
    if (newPosition) *newPosition = static_cast<uint64_t>(r);
    return Ok();
  }
  bool Seek(int64_t distance, int origin) override { return Seek(distance, origin, nullptr); }
  bool GetPosition(uint64_t* position) override { return Seek(0, 1, position); }

  bool GetSize(uint64_t* size) override {
    if (size) *size = ~0ULL;
    struct stat st;
    if (!CheckOpen()) return false;
    if (::fstat(fd_, &st) != 0) return Fail();
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return Ok();
  }

  bool SetEnd() override {
    if (!CheckOpen()) return false;
    // The current position becomes the file's length; a position beyond the end extends the file.
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd_, at) != 0) return Fail();
    return Ok();
  }

  // flock covers the whole file and binds only those who also ask for the lock. Lock waits for it,
  // while TryLock fails at once when another holder conflicts.
  bool Lock(bool exclusive) override { return Flock(exclusive ? LOCK_EX : LOCK_SH); }
  bool TryLock(bool exclusive) override { return Flock((exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }
  bool Unlock() override { return Flock(LOCK_UN); }

  bool GetLastWriteTime(FileTime* out) override {
    uint64_t raw = GetLastWriteTimeRaw();
    // 0 is the failure mark of GetLastWriteTimeRaw.
    if (raw == 0) return false;
    if (out) *out = FileTimeFromRaw(raw);
    return true;
  }
  uint64_t GetLastWriteTimeRaw() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return RawFromTimespec(st.st_mtim);
  }
  bool GetTimes(FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) override {
    uint64_t c = 0, a = 0, w = 0;
    if (!GetTimesRaw(&c, &a, &w)) return false;
    if (creation) *creation = FileTimeFromRaw(c);
    if (lastAccess) *lastAccess = FileTimeFromRaw(a);
    if (lastWrite) *lastWrite = FileTimeFromRaw(w);
    return true;
  }
  bool GetTimesRaw(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) override {
    struct statx sx;
    // The empty name together with AT_EMPTY_PATH makes statx describe the descriptor itself. Birth
    // time is requested explicitly, and stx_mask tells whether the file system supplied it.
    if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
      return false;
    }
    auto raw = [](const struct statx_timestamp& t) {
      struct timespec ts {
        static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)
      };
      return RawFromTimespec(ts);
    };
    // Without a birth time the status-change time stands in for the creation time.
    if (creation) *creation = raw((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    if (lastAccess) *lastAccess = raw(sx.stx_atime);
    if (lastWrite) *lastWrite = raw(sx.stx_mtime);
    return true;
  }

 private:
  bool Ok() {
    lastError_ = 0;
    return true;
  }
  bool Fail() {
    lastError_ = static_cast<uint32_t>(errno);
    return false;
  }
  bool CheckOpen() {
    if (fd_ >= 0) return true;
    lastError_ = EBADF;
    return false;
  }
  bool Flock(int op) {
    if (!CheckOpen()) return false;
    for (;;) {
      // A waiting lock can be interrupted by a signal, so EINTR starts the wait again.
      if (::flock(fd_, op) == 0) return Ok();
      if (errno != EINTR) return Fail();
    }
  }
  // Seeks, runs op and, with keepPosition, goes back to the saved position. These are separate
  // steps on one shared position, so two threads must not use the same object at once. If op
  // fails, the function returns immediately, which keeps op's error in lastError_ but leaves the
  // position where op stopped.
  template <class F>
  bool AtPosition(uint64_t position, bool keepPosition, F&& op) {
    uint64_t saved = 0;
    if (keepPosition && !GetPosition(&saved)) return false;
    if (!Seek(static_cast<int64_t>(position), 0)) return false;
    if (!op()) return false;
    if (keepPosition && !Seek(static_cast<int64_t>(saved), 0)) return false;
    return Ok();
  }

  int fd_;
};

// Owns the open folder stream and hands out one entry per call, in the order the system delivers
// them, "." and ".." included.
class ImplFileFinder final : public OsFileHandle, public IFileFinder {
 public:
  ImplFileFinder(ImplFS* owner, DIR* dir, std::string folder)
      : OsFileHandle(owner), dir_(dir), folder_(std::move(folder)) {}
  ~ImplFileFinder() override { Close(); }

  uint32_t GetLastError() const override { return lastError_; }

  bool Close() override {
    if (dir_) ::closedir(dir_);
    dir_ = nullptr;
    lastError_ = 0;
    return true;
  }

  bool FindNext(FileDescriptionUtf8* out) override {
    FileDescription w;
    // The wide overload does the reading, and out is left alone when there is no entry.
    if (!FindNext(&w)) return false;
    ToUtf8Description(w, out);
    return true;
  }

  bool FindNext(FileDescription* out) override {
    if (!dir_) {
      lastError_ = EBADF;
      return false;
    }
    // readdir returns null both at the end and on an error. Only errno tells them apart, so it has
    // to be cleared first.
    errno = 0;
    struct dirent* e = ::readdir(dir_);
    if (!e) {
      lastError_ = errno != 0 ? static_cast<uint32_t>(errno) : kErrNoMoreFiles;
      return false;
    }
    struct stat st;
    // The name is resolved relative to the open folder, so the current directory plays no part. A
    // symbolic link is described itself, not its target.
    if (::fstatat(::dirfd(dir_), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // The entry vanished between the read and the status query: report what the name says.
      std::memset(&st, 0, sizeof st);
      // Size and times stay zero. The write bit keeps the entry from being shown as read-only.
      st.st_mode = (e->d_type == DT_DIR ? S_IFDIR : S_IFREG) | S_IWUSR;
    }
    FillDescription(st, e->d_name, out);
    lastError_ = 0;
    return true;
  }

 private:
  DIR* dir_;
  std::string folder_;
};

ImplFS::~ImplFS() {
  std::vector<OsFileHandle*> left;
  {
    std::lock_guard<std::mutex> lock(tableMutex_);
    // Copied under the lock but deleted outside it, because each handle's destructor calls
    // Unregister, which takes the same non-recursive mutex. Deleting the null entries of free
    // slots does nothing.
    left = table_;
  }
  for (OsFileHandle* h : left) delete h;
}

// Copies contents and permission bits in blocks of 64 KiB. The error that decided the outcome is
// carried in e past the closing calls.
bool ImplFS::CopyOs(const std::string& from, const std::string& to, bool failIfExists) {
  t_fsLastError = 0;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Result(false);
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) errno = EISDIR;
    // close may overwrite errno, so the cause is kept across it.
    int e = errno;
    ::close(in);
    errno = e;
    return Result(false);
  }
  // O_EXCL makes an existing target fail with EEXIST in the same step that would create it;
  // otherwise the old contents are cut off.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  int out = ::open(to.c_str(), flags, st.st_mode & 07777);
  if (out < 0) {
    int e = errno;
    ::close(in);
    errno = e;
    return Result(false);
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  int e = errno;
  // The umask has narrowed the mode given to open, so the source's bits are set again in full.
  if (ok) ::fchmod(out, st.st_mode & 07777);
  // Some file systems report a failed write only on close. That counts as the copy's error unless
  // an earlier one is already known.
  if (::close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  ::close(in);
  errno = e;
  return Result(ok);
}

// Tries an atomic rename first and falls back step by step: to a check and a plain rename, then to
// copy and delete across file systems when the flags allow it.
bool ImplFS::MoveOs(const std::string& from, const std::string& to, uint32_t flags) {
  if (flags & MoveDelayUntilReboot) {
    errno = ENOTSUP;
    return Result(false);
  }
  bool replace = (flags & MoveReplaceExisting) != 0;
  // RENAME_NOREPLACE lets the kernel refuse an existing target with EEXIST, with no gap between
  // test and rename.
  int r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE);
  if (r != 0 && !replace && errno == EINVAL) {
    // File systems without RENAME_NOREPLACE: check first (not atomic, the best available).
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
      errno = EEXIST;
      return Result(false);
    }
    r = ::rename(from.c_str(), to.c_str());
  }
  if (r != 0 && errno == EXDEV && (flags & MoveCopyAllowed)) {
    // The copy obeys the same replace rule as the rename. CopyOs has already stored its error, so
    // this return must not go through Result.
    if (!CopyOs(from, to, !replace)) return false;
    r = ::unlink(from.c_str());
  }
  if (r != 0) return Result(false);
  if (flags & MoveWriteThrough) {
    // Syncing the folder makes the new name itself durable. "/a/b" gives "/a", "/b" gives "/" and
    // "b" gives ".". A folder that cannot be opened does not turn the finished move into a
    // failure.
    std::string folder = to.substr(0, to.rfind('/') == std::string::npos ? 0 : to.rfind('/'));
    if (folder.empty()) folder = to.rfind('/') == 0 ? "/" : ".";
    int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      ::fsync(d);
      ::close(d);
    }
  }
  return Result(true);
}

// Only the read-only flag has an effect. Setting it takes write permission from everyone, clearing
// it gives it back to the owner alone: 0664 becomes 0444 and then 0644.
bool ImplFS::SetAttrOs(const std::string& p, uint32_t a) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return Result(false);
  mode_t mode = st.st_mode & 07777;
  mode =
      (a & WinAttrReadOnly) ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return Result(::chmod(p.c_str(), mode) == 0);
}

uint32_t ImplFS::GetAttrOs(const std::string& p) {
  struct stat st;
  // lstat, so a link is reported as a link even when its target is gone.
  if (::lstat(p.c_str(), &st) != 0) {
    Result(false);
    return WinAttrInvalid;
  }
  Result(true);
  return Win32Attributes(st, BaseName(p));
}

IFile* ImplFS::OpenOs(const std::string& p, uint32_t mode, uint32_t attributes) {
  // The low two bits choose the access: 1 reads, 2 writes, 3 does both.
  uint32_t access = mode & 3;
  if (access == 0) return nullptr;
  t_fsLastError = 0;
  int flags = O_CLOEXEC | (access == 1 ? O_RDONLY : access == 2 ? O_WRONLY : O_RDWR);
  if (mode & OpenNoFollow) flags |= O_NOFOLLOW;
  // Upper limit for a newly created file; the umask can only take bits away. A private read-only
  // file ends up with 0400.
  mode_t perm = (mode & OpenPrivate) ? 0600 : 0666;
  if ((attributes & AttrReadOnly) && !(mode & OpenPrivate))
    perm = 0444;
  else if (attributes & AttrReadOnly)
    perm = 0400;

  int fd = -1;
  bool existed = false;
  bool reportExisting = false;
  // Read access alone never creates a file, whatever other mode bits say, and truncation needs
  // write access.
  if (access == 1 || (mode & OpenExisting)) {
    if (access != 1 && (mode & OpenTruncate)) flags |= O_TRUNC;
    fd = ::open(p.c_str(), flags);
  } else if (mode & OpenCreateNew) {
    fd = ::open(p.c_str(), flags | O_CREAT | O_EXCL, perm);
  } else {
    // Create-always or open-always: learn whether the file existed, as the caller may ask.
    reportExisting = true;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
      // Exclusive creation proves that the file is new. If it exists, it is opened normally, and
      // if it vanishes between the two calls, ENOENT leads to another try, up to eight in all.
      fd = ::open(p.c_str(), flags | O_CREAT | O_EXCL, perm);
      if (fd >= 0 || errno != EEXIST) break;
      fd = ::open(p.c_str(), flags | ((mode & OpenTruncate) ? O_TRUNC : 0));
      if (fd >= 0)
        existed = true;
      else if (errno != ENOENT)
        break;
    }
  }
  if (fd < 0) {
    Result(false);
    return nullptr;
  }

  // From here on the object owns fd, so deleting it also closes the descriptor. Only when the
  // allocation itself failed must fd be closed by hand.
  ImplFile* f = new (std::nothrow) ImplFile(this, fd);
  if (!f || !f->IsRegistered()) {
    if (f)
      delete f;
    else
      ::close(fd);
    t_fsLastError = kErrOutOfMemory;
    return nullptr;
  }
  // As with CreateFile on Windows, a successful open can carry "already exists" as its last error.
  // A caller must read it before the next operation on the file clears it.
  if (reportExisting) f->SetLastError(existed ? kErrAlreadyExists : 0);
  return f;
}

// Opens the folder, creates the finder and reads the first entry at once, so a returned finder has
// already delivered one. The argument is a plain folder path and not a search pattern.
IFileFinder* ImplFS::FindFirst(const wchar_t* folder, FileDescription* out) {
  std::string p = ToOsPath(folder);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Trailing slashes are gone by now, though a lone "/" is kept; an empty path means the current
  // folder.
  if (p.empty()) p = ".";
  t_fsLastError = 0;
  DIR* dir = ::opendir(p.c_str());
  if (!dir) {
    Result(false);
    return nullptr;
  }
  ImplFileFinder* f = new (std::nothrow) ImplFileFinder(this, dir, p);
  if (!f || !f->IsRegistered()) {
    if (f)
      delete f;
    else
      ::closedir(dir);
    t_fsLastError = kErrOutOfMemory;
    return nullptr;
  }
  FileDescription local;
  // The caller may pass null when the first entry does not matter; FindNext needs a real target.
  if (!f->FindNext(out ? out : &local)) {
    // Every folder holds "." and "..": an empty read here is a real failure.
    t_fsLastError = f->GetLastError();
    delete f;
    return nullptr;
  }
  return f;
}

// Goes through the wide overload and converts the first entry back. A null folder becomes an empty
// path and so the current folder.
IFileFinder* ImplFS::FindFirst(const char* folder, FileDescriptionUtf8* out) {
  FileDescription w;
  IFileFinder* f = FindFirst(cmn::Utf8ToWide(std::string_view(folder ? folder : "")).c_str(), &w);
  if (f && out) ToUtf8Description(w, out);
  return f;
}

ImplFS* Instance() {
  // Never destroyed: files may be closed from static destructors of other translation units.
  static ImplFS* instance = new ImplFS();
  return instance;
}

}  // namespace

uint32_t AttributesFromWin32(uint32_t w) {
  // Mirrors Win32Attributes, which returns WinAttrNormal when no other flag is set.
  if (w == WinAttrNormal) return 0;
  uint32_t a = 0;
  if (w & WinAttrReadOnly) a |= AttrReadOnly;
  if (w & WinAttrSystem) a |= AttrSystem;
  if (w & WinAttrHidden) a |= AttrHidden;
  if (w & WinAttrArchive) a |= AttrArchive;
  if (w & WinAttrTemporary) a |= AttrTemporary;
  if (w & WinAttrCompressed) a |= AttrCompressed;
  if (w & WinAttrEncrypted) a |= AttrEncrypted;
  if (w & WinAttrSparse) a |= AttrSparse;
  if (w & WinAttrReparsePoint) a |= AttrReparsePoint;
  if (w & WinAttrOffline) a |= AttrOffline;
  if (w & WinAttrNotIndexed) a |= AttrNotIndexed;
  if (w & WinAttrDirectory) a |= AttrDirectory;
  if (w & WinAttrDevice) a |= AttrDevice;
  return a;
}

// Splits a raw time into seconds and nanoseconds since 1970: 10000005 steps past the delta give 1
// and 500. Division rounds towards zero, so five steps before 1970 give 0 seconds and -500
// nanoseconds.
FileTime FileTimeFromRaw(uint64_t raw) {
  int64_t t = static_cast<int64_t>(raw - kEpochDelta);
  FileTime ft;
  ft.seconds = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t / 10000000)));
  ft.nanoseconds = static_cast<int32_t>((t % 10000000) * 100);
  return ft;
}

// Each FSRef yields the same object, so handles opened through different references share one
// table.
IFS* FSRef::Get() const { return Instance(); }

HandleTableStats GetHandleTableStats() { return Instance()->Stats(); }

}  // namespace fs
