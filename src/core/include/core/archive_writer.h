#pragma once
// Backups go through an archive writer that the owner supplies; the system itself has none.

#include "base/err_info.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Storage {

// One archive file. The filer opens it, adds every record and closes it, in that order.
class IArchive {
 public:
  virtual ~IArchive() = default;
  virtual ErrInfo Open(const std::wstring& path) = 0;
  virtual ErrInfo AddFile(const char* data, size_t size, const std::wstring& name) = 0;
  virtual ErrInfo Close() = 0;
};

class IArchiveWriter {
 public:
  virtual ~IArchiveWriter() = default;
  // A new archive owned by the caller; null when none can be made.
  virtual IArchive* CreateArchive() = 0;
};

struct BackupPolicy {
  bool Enabled = true;
  // Length of a backup period within a UTC day; 0 counts as 1.
  uint32_t PeriodHours = 1;
  // Archives whose name date lies more than this many days before today are deleted.
  int32_t KeepDays = 30;
};

}  // namespace Storage
