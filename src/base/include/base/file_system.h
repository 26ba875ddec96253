#pragma once
// Process-wide file-system layer over POSIX calls. Operations never throw: they return a success
// flag (or null) and leave the errno value in the object that performed them.
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace fs {

// Interface attribute bits (fs::FileDescription::attributes, attribute argument of OpenFile).
enum : uint32_t {
  AttrReadOnly = 0x0001,
  AttrSystem = 0x0002,
  AttrHidden = 0x0004,
  AttrArchive = 0x0008,
  AttrTemporary = 0x0010,
  AttrCompressed = 0x0020,
  AttrEncrypted = 0x0040,
  AttrSparse = 0x0080,
  AttrReparsePoint = 0x0100,
  AttrOffline = 0x0200,
  AttrNotIndexed = 0x0400,
  AttrDirectory = 0x0800,
  AttrDevice = 0x1000,
};

// The Windows-style attribute word of IFS::GetAttributes / SetAttributes.
enum : uint32_t {
  WinAttrReadOnly = 0x0001,
  WinAttrHidden = 0x0002,
  WinAttrSystem = 0x0004,
  WinAttrDirectory = 0x0010,
  WinAttrArchive = 0x0020,
  WinAttrDevice = 0x0040,
  WinAttrNormal = 0x0080,
  WinAttrTemporary = 0x0100,
  WinAttrSparse = 0x0200,
  WinAttrReparsePoint = 0x0400,
  WinAttrCompressed = 0x0800,
  WinAttrOffline = 0x1000,
  WinAttrNotIndexed = 0x2000,
  WinAttrEncrypted = 0x4000,
  WinAttrInvalid = 0xFFFFFFFF,
};

// Converts a Windows-style attribute word to interface bits (exactly WinAttrNormal gives 0).
uint32_t AttributesFromWin32(uint32_t win32);

// Open mode word of IFS::OpenFile.
enum : uint32_t {
  OpenRead = 0x0001,
  OpenWrite = 0x0002,
  OpenReadWrite = 0x0003,
  OpenTruncate = 0x0004,
  OpenExisting = 0x0008,
  OpenCreateNew = 0x0010,
  OpenShareWrite = 0x0100,  // share modes are accepted and ignored here
  OpenNoShareRead = 0x0200,
  OpenNoFollow = 0x0400,  // refuse a symbolic link as the last path component
  OpenPrivate = 0x0800,   // a file created by this open gets mode 0600
};

// Move flags of IFS::MoveFile.
enum : uint32_t {
  MoveCopyAllowed = 1,
  MoveReplaceExisting = 2,
  MoveWriteThrough = 4,      // fsync the destination folder after the rename
  MoveDelayUntilReboot = 8,  // not available here: fails with ENOTSUP
};

// Conditions callers recognise in GetLastError values.
inline constexpr uint32_t kErrFileNotFound = ENOENT;
inline constexpr uint32_t kErrPathNotFound = ENOENT;
inline constexpr uint32_t kErrAlreadyExists = EEXIST;
inline constexpr uint32_t kErrNoMoreFiles = ENODATA;
inline constexpr uint32_t kErrOutOfMemory = ENOMEM;

// Seconds and nanoseconds since 1970-01-01 00:00 UTC.
struct FileTime {
  int32_t seconds = 0;
  int32_t nanoseconds = 0;
};

// A time in 100-ns units since 1601 (the raw form of the time queries) as a FileTime.
FileTime FileTimeFromRaw(uint64_t raw100nsSince1601);

inline constexpr int kMaxNameChars = 512;

struct FileDescription {
  uint64_t size = 0;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  uint32_t attributes = 0;
  wchar_t name[kMaxNameChars] = {};
};

struct FileDescriptionUtf8 {
  uint64_t size = 0;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  uint32_t attributes = 0;
  char name[kMaxNameChars] = {};
};

// An open file. Each operation sets the file's last error: 0 on success, errno on failure.
class IFile {
 public:
  virtual ~IFile() = default;
  virtual uint32_t GetLastError() const = 0;
  virtual bool Close() = 0;
  virtual bool Read(void* buffer, uint32_t size, uint32_t* done) = 0;
  virtual bool ReadAt(uint64_t position, void* buffer, uint32_t size, uint32_t* done, bool keepPosition) = 0;
  virtual bool Write(const void* buffer, uint32_t size, uint32_t* done) = 0;
  virtual bool WriteAt(uint64_t position, const void* buffer, uint32_t size, uint32_t* done,
                       bool keepPosition) = 0;
  virtual bool Flush() = 0;
  // origin: 0 begin, 1 current, 2 end; newPosition is all ones on failure.
  virtual bool Seek(int64_t distance, int origin, uint64_t* newPosition) = 0;
  virtual bool Seek(int64_t distance, int origin) = 0;
  virtual bool GetPosition(uint64_t* position) = 0;
  virtual bool GetSize(uint64_t* size) = 0;
  virtual bool SetEnd() = 0;
  virtual bool Lock(bool exclusive) = 0;
  virtual bool TryLock(bool exclusive) = 0;
  virtual bool Unlock() = 0;
  virtual bool GetLastWriteTime(FileTime* out) = 0;
  // 100-ns units since 1601; 0 when closed or on failure. Does not touch the last error.
  virtual uint64_t GetLastWriteTimeRaw() = 0;
  virtual bool GetTimes(FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) = 0;
  virtual bool GetTimesRaw(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) = 0;
};

// Enumerates one folder; "." and ".." are reported like other entries.
class IFileFinder {
 public:
  virtual ~IFileFinder() = default;
  virtual uint32_t GetLastError() const = 0;
  virtual bool Close() = 0;
  virtual bool FindNext(FileDescriptionUtf8* out) = 0;
  // False with kErrNoMoreFiles after the last entry.
  virtual bool FindNext(FileDescription* out) = 0;
};

// The file system. Paths are NUL-terminated; a '\' is read as '/'. The last error is per thread.
// Returned files and finders are owned by the caller; deleting one closes it.
class IFS {
 public:
  virtual ~IFS() = default;
  virtual bool DeleteFile(const char* path) = 0;
  virtual bool DeleteFile(const wchar_t* path) = 0;
  virtual bool CopyFile(const wchar_t* from, const wchar_t* to, bool failIfExists) = 0;
  virtual bool CopyFile(const char* from, const char* to, bool failIfExists) = 0;
  virtual bool MoveFile(const char* from, const char* to, uint32_t flags) = 0;
  virtual bool MoveFile(const wchar_t* from, const wchar_t* to, uint32_t flags) = 0;
  virtual bool CreateDir(const char* path) = 0;
  // One level; an existing folder fails with kErrAlreadyExists. Mode 0777 less the umask.
  virtual bool CreateDir(const wchar_t* path) = 0;
  // The same with explicit permission bits (0700 for private folders).
  virtual bool CreateDir(const wchar_t* path, uint32_t posixMode) = 0;
  virtual bool RemoveDir(const char* path) = 0;
  virtual bool RemoveDir(const wchar_t* path) = 0;
  virtual bool SetAttributes(const char* path, uint32_t win32Attributes) = 0;
  // Only WinAttrReadOnly has an effect (clears or restores the owner's write permission).
  virtual bool SetAttributes(const wchar_t* path, uint32_t win32Attributes) = 0;
  virtual uint32_t GetAttributes(const char* path) = 0;
  // Windows-style attribute word, WinAttrInvalid on failure.
  virtual uint32_t GetAttributes(const wchar_t* path) = 0;
  virtual uint32_t GetLastError() const = 0;
  virtual IFile* OpenFile(const char* path, uint32_t mode, uint32_t attributes) = 0;
  virtual IFile* OpenFile(const wchar_t* path, uint32_t mode, uint32_t attributes) = 0;
  virtual IFileFinder* FindFirst(const char* folder, FileDescriptionUtf8* out) = 0;
  virtual IFileFinder* FindFirst(const wchar_t* folder, FileDescription* out) = 0;
};

// Access to the process-wide IFS; the instance is made on first use and lives to process end.
class FSRef {
 public:
  FSRef() = default;
  IFS* Get() const;
  IFS* operator->() const { return Get(); }
};

// Number of open files and finders registered in the handle table and its length (for tests).
struct HandleTableStats {
  size_t used = 0;
  size_t length = 0;
};
HandleTableStats GetHandleTableStats();

}  // namespace fs
