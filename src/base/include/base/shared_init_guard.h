#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace cmn {

// User-counted one-time initialiser: the first user runs init, the last runs term. Meant as a
// zero-initialised static (constinit); users arriving during init wait until it has finished.
struct SharedInitGuard {
  void Acquire(std::function<void()> init);
  // True when this call ran term.
  bool Release(std::function<void()> term);

  std::atomic<int> users{0};
  std::atomic<int32_t> spin{0};
  std::atomic<int> waiters{0};
  std::atomic<int> initialised{0};
};

}  // namespace cmn
