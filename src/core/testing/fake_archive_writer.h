#pragma once
// An archive writer that keeps each archive's entries in memory and leaves a marker file at the
// archive's path, so the backup folder looks as a real writer would leave it.

#include "base/whole_file.h"
#include "core/archive_writer.h"
#include "base/mutex.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace CoreTest {

class FakeArchiveWriter final : public Storage::IArchiveWriter {
 public:
  struct Entry {
    std::wstring name;
    std::string bytes;
  };

  Storage::IArchive* CreateArchive() override { return new Archive(*this); }

  std::map<std::wstring, std::vector<Entry>> Archives() {
    os::MutexLock lock(_mutex);
    return _archives;
  }
  size_t Count() {
    os::MutexLock lock(_mutex);
    return _archives.size();
  }

 private:
  class Archive final : public Storage::IArchive {
   public:
    explicit Archive(FakeArchiveWriter& owner) : _owner(owner) {}
    ErrInfo Open(const std::wstring& path) override {
      _path = path;
      return fs::WriteToFile(path.c_str(), "zip");
    }
    ErrInfo AddFile(const char* data, size_t size, const std::wstring& name) override {
      _entries.push_back({name, std::string(data, size)});
      return {};
    }
    ErrInfo Close() override {
      os::MutexLock lock(_owner._mutex);
      _owner._archives[_path] = _entries;
      return {};
    }

   private:
    FakeArchiveWriter& _owner;
    std::wstring _path;
    std::vector<Entry> _entries;
  };

  os::Mutex _mutex;
  std::map<std::wstring, std::vector<Entry>> _archives;
};

}  // namespace CoreTest
