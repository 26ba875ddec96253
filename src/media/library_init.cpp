#include "media/library_init.h"

#include <map>
#include <mutex>

#include "base/shared_init_guard.h"

namespace media {

namespace {

struct Step {
  std::function<void()> init;
  std::function<void()> term;
  bool done = false;
};

constinit cmn::SharedInitGuard g_guard;

// The step list outlives every static user: it is never destroyed.
struct Steps {
  std::mutex mutex;
  std::map<int, Step> steps;
  bool initialised = false;
};

Steps& GetSteps() {
  static Steps* steps = new Steps;
  return *steps;
}

}  // namespace

bool RegisterLibraryStep(LibraryStep order, std::function<void()> init, std::function<void()> term) {
  Steps& s = GetSteps();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto [it, added] = s.steps.try_emplace(static_cast<int>(order));
  if (!added) return false;
  it->second.init = std::move(init);
  it->second.term = std::move(term);
  if (s.initialised && it->second.init) {
    it->second.init();
    it->second.done = true;
  }
  return true;
}

void InitMediaLibrary() {
  Steps& s = GetSteps();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& [order, step] : s.steps) {
    if (step.init) step.init();
    step.done = true;
  }
  s.initialised = true;
}

void TermMediaLibrary() {
  Steps& s = GetSteps();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto it = s.steps.rbegin(); it != s.steps.rend(); ++it) {
    if (it->second.done && it->second.term) it->second.term();
    it->second.done = false;
  }
  s.initialised = false;
}

bool IsMediaLibraryInitialized() {
  Steps& s = GetSteps();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.initialised;
}

namespace impl {
LibraryInitTerm::LibraryInitTerm() { g_guard.Acquire(&InitMediaLibrary); }
LibraryInitTerm::LibraryInitTerm(const LibraryInitTerm&) : LibraryInitTerm() {}
LibraryInitTerm::~LibraryInitTerm() { g_guard.Release(&TermMediaLibrary); }
}  // namespace impl

}  // namespace media
