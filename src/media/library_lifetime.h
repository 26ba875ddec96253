#pragma once
// A user-counted list of ordered init and term steps: the first acquire runs the init steps in
// order, the last release runs the term steps of the steps that ran, in reverse.
#include <functional>
#include <map>
#include <mutex>

#include "base/shared_init_guard.h"
#include "base/mutex.h"

namespace media::impl {

class LibraryLifetime {
 public:
  void Acquire();
  // True when this release ran the term steps.
  bool Release();
  // One step per order number (a second one is ignored); runs at once when already initialised.
  bool Register(int order, std::function<void()> init, std::function<void()> term);
  bool IsInitialized();
  void RunInit();
  void RunTerm();

 private:
  struct Step {
    std::function<void()> init;
    std::function<void()> term;
    bool done = false;
  };

  cmn::SharedInitGuard guard_;
  os::Mutex mutex_;
  std::map<int, Step> steps_ GUARDED_BY(mutex_);
  bool initialised_ GUARDED_BY(mutex_) = false;
};

}  // namespace media::impl
