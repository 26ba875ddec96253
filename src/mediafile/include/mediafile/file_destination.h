#pragma once
// A sink that takes blocks of bytes into one file; destroying it finishes the file.
#include <cstdint>

namespace cmn {

class IFileDestination {
 public:
  virtual ~IFileDestination() = default;
  virtual bool Write(const void* data, uint64_t bytes) = 0;
  virtual bool Flush() = 0;
};

}  // namespace cmn
