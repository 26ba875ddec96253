/*
 * Does the file work of the storage filer that needs control over open flags, ownership and
 * durability. Writes go through the fs layer and end with a flush, while reads and folder syncs
 * call POSIX directly. Flushing a file does not make its directory entry durable, so a caller that
 * creates or deletes names must sync the folder afterwards. The calendar conversion is plain
 * arithmetic and shares nothing with the rest.
 */
#include "storage_file_io.h"

#include "base/file_system.h"
#include "base/string_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

namespace Storage::detail {

namespace {

std::wstring Quoted(const wchar_t* prefix, const std::wstring& path) {
  return std::wstring(prefix) + L"\"" + path + L"\"";
}

}  // namespace

ErrInfo WritePrivateFile(const std::wstring& path, const std::string& data) {
  ErrInfo err = ERR_INFO_HERE("Storage::WritePrivateFile");
  fs::FSRef fs;
  std::unique_ptr<fs::IFile> file(
      fs->OpenFile(path.c_str(), fs::OpenWrite | fs::OpenTruncate | fs::OpenPrivate | fs::OpenNoFollow, 0));
  if (!file) {
    err.SetError(fs->GetLastError(), Quoted(L"open error: file ", path));
    return err;
  }
  // Write takes a 32-bit length, so the cast below would silently cut a larger buffer.
  if (data.size() > std::numeric_limits<uint32_t>::max()) {
    err.SetError(EFBIG, Quoted(L"write error: file ", path));
    return err;
  }
  uint32_t done = 0;
  if (!file->Write(data.data(), uint32_t(data.size()), &done) || done != data.size()) {
    err.SetError(file->GetLastError(), Quoted(L"write error: file ", path));
    return err;
  }
  if (!file->Flush()) {
    err.SetError(file->GetLastError(), Quoted(L"flush error: file ", path));
    return err;
  }
  return err;
}

void SyncFolder(const std::wstring& folder) {
  std::string path = cmn::WideToUtf8(folder);
  if (path.empty()) path = ".";
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

OwnFileRead ReadOwnRegularFile(const std::wstring& path, std::string& data, std::wstring& reason) {
  data.clear();
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The checks then use the open
  // descriptor, not the path, so the file examined is the file read.
  int fd = ::open(cmn::WideToUtf8(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const bool link = errno == ELOOP;
    reason = link ? L"a symbolic link" : L"cannot be opened";
    return link ? OwnFileRead::Refused : OwnFileRead::Failed;
  }
  struct stat st {};
  OwnFileRead result = OwnFileRead::Ok;
  if (::fstat(fd, &st) != 0) {
    reason = L"cannot be examined";
    result = OwnFileRead::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    reason = L"not a regular file";
    result = OwnFileRead::Refused;
  } else if (st.st_uid != ::geteuid()) {
    reason = L"owned by another user";
    result = OwnFileRead::Refused;
  }
  while (result == OwnFileRead::Ok) {
    char buffer[16384];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = L"read error";
      result = OwnFileRead::Failed;
    } else if (n == 0) {
      break;
    } else {
      data.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  return result;
}

UnpackedValue UtcFields(int64_t seconds) {
  // Civil date from days since 1970 (proleptic Gregorian).
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  // Days are rounded down, which keeps rest within 0 to 86399 before 1970 too: for -1, days is -1
  // and rest is 86399, giving 23:59:59.
  int64_t rest = seconds - days * 86400;
  UnpackedValue u;
  u.dayOfWeek = uint16_t((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  // Counts from 1 March of year 0, so that a leap day falls at the end of a counted year. Day 0
  // gives era 4, yoe 369, doy 306 and mp 10, which is 1 January; January and February belong to
  // the next civil year, hence 1970.
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  u.year = uint16_t(y);
  u.month = uint16_t(m);
  u.day = uint16_t(d);
  u.hour = uint16_t(rest / 3600);
  u.minute = uint16_t(rest % 3600 / 60);
  u.second = uint16_t(rest % 60);
  return u;
}

}  // namespace Storage::detail
