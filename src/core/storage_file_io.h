#pragma once
// File operations of the storage filer that the whole-file helpers do not offer.

#include "base/err_info.h"
#include "base/time_utils.h"

#include <cstdint>
#include <string>

namespace Storage::detail {

// Creates or truncates the file (new files 0600, a symlink refused), writes every byte and flushes
// it to the device. Errors read like fs::WriteToFile's.
ErrInfo WritePrivateFile(const std::wstring& path, const std::string& data);
// fsync of the folder, so created, renamed and deleted entries survive a power loss.
void SyncFolder(const std::wstring& folder);
enum class OwnFileRead { Ok, Refused, Failed };
// Reads a regular file owned by this user without following a symlink. Refused: a link, not a
// regular file or another owner; Failed: it could not be opened or read. reason says which.
OwnFileRead ReadOwnRegularFile(const std::wstring& path, std::string& data, std::wstring& reason);
// UTC fields of seconds since 1970.
UnpackedValue UtcFields(int64_t secondsSince1970);

}  // namespace Storage::detail
