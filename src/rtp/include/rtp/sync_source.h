#pragma once
// The wiring of every clock: a source ticks its targets with Sync (source, position, rate).
#include <cstdint>

#include "base/err_info.h"

namespace Network {

class ISyncSource;

class ISyncTarget {
 public:
  virtual ~ISyncTarget() = default;
  // position: the source's timeline at this tick in units of 1/rate second; a negative position
  // marks a resynchronisation.
  virtual void Sync(ISyncSource* source, int64_t position, uint32_t rate) = 0;
};

class ISyncSource {
 public:
  virtual ~ISyncSource() = default;
  // A target at most once; not owned.
  virtual void AddTarget(ISyncTarget* target) = 0;
  // "Sync target not found" when absent.
  virtual ErrInfo DelTarget(ISyncTarget* target) = 0;
};

}  // namespace Network
