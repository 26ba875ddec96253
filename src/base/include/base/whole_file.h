#pragma once
// Whole-file read and write through the file-system layer; failures come back as OS-error
// ErrInfo values ("open error: file "<path>"" and the like).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/err_info.h"

namespace fs {

// data becomes the exact bytes of the file.
ErrInfo ReadWholeFile(const wchar_t* path, std::string& data);
ErrInfo ReadWholeFile(const std::wstring& path, std::string& data);

// The file's bytes converted from UTF-8; no byte-order mark is removed. Empty after a failure.
ErrInfo ReadTextFile(const wchar_t* path, std::wstring& text);
ErrInfo ReadTextFile(const std::wstring& path, std::wstring& text);

// Writes size bytes: truncating (create or replace) or appending (create when missing), then
// optionally flushes them to the device.
ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size, bool truncate, bool flush);
// Truncate and flush.
ErrInfo WriteToFile(const wchar_t* path, const char* data, size_t size);
ErrInfo WriteToFile(const wchar_t* path, const std::string& data);
ErrInfo WriteToFile(const wchar_t* path, const char* text);

// The text up to its first NUL as UTF-8, truncating and flushing; no byte-order mark.
ErrInfo WriteTextFile(const wchar_t* path, const wchar_t* text);
ErrInfo WriteTextFile(const wchar_t* path, const std::wstring& text);
ErrInfo WriteTextFile(const std::wstring& path, const std::wstring& text);

// Guarded reads and private writes: files whose names come from a folder that others may have
// touched (the key storage) are only ever used as regular files.
enum class RegularFileRead { Ok, Missing, NotRegular, TooLarge, OtherOwner, Failed };

// Reads a regular file whole without following a symbolic link or blocking on a FIFO (O_NOFOLLOW |
// O_NONBLOCK, then fstat). A file above maxBytes is not read; with ownOnly, a file of another user
// is refused. The ErrInfo explains every result but Ok.
ErrInfo ReadRegularFile(const std::wstring& path, std::string& data, uint64_t maxBytes, bool ownOnly,
                        RegularFileRead* result);

// Creates the file with mode 0600 or replaces the content of an existing regular file, writes every
// byte and flushes it to the device. A symbolic link, FIFO, socket, device or folder of that name is
// refused and left untouched. Errors read like WriteToFile's.
ErrInfo WritePrivateFile(const std::wstring& path, std::string_view data);

// True when the path itself names a regular file, or a folder (a symbolic link is not followed).
bool IsRegularFile(const std::wstring& path);
bool IsRealFolder(const std::wstring& path);

// What stands at a path, the path itself (a symbolic link is not followed): nothing, a regular file
// that opens for writing, or an entry no write can replace (folder, link, FIFO, socket, device, or
// a file whose opening for writing is refused).
enum class WritableEntry { Missing, Writable, Unwritable };
WritableEntry ProbeWritableFile(const std::wstring& path);

// 0 when this process may make, rename and delete entries in the folder (effective ids); else the
// reason: EROFS on a read-only file system, EACCES without write permission, ENOENT when missing.
uint32_t FolderWriteError(const std::wstring& folder);

// fsync of a folder, so entries created, renamed or deleted in it survive a power loss.
ErrInfo SyncFolder(const std::wstring& folder);

}  // namespace fs
