/*
 * Runs registered init steps in ascending order number and their term steps in reverse.
 * LibraryInitTerm objects reach RunInit and RunTerm through guard_, while InitMediaLibrary and
 * TermMediaLibrary call them directly. One process-wide LibraryLifetime keeps the steps and the
 * initialised flag under mutex_, and the preloaders worker is itself such a step.
 */
#include "media/library_init.h"

#include <memory>

#include "base_log/background_worker.h"
#include "library_lifetime.h"

namespace media {

namespace impl {

void LibraryLifetime::Acquire() {
  guard_.Acquire([this] { RunInit(); });
}

bool LibraryLifetime::Release() {
  return guard_.Release([this] { RunTerm(); });
}

bool LibraryLifetime::Register(int order, std::function<void()> init, std::function<void()> term) {
  os::MutexLock lock(mutex_);
  auto [it, added] = steps_.try_emplace(order);
  // The first registration of an order number wins; a later one changes nothing.
  if (!added) return false;
  it->second.init = std::move(init);
  it->second.term = std::move(term);
  // A step added after RunInit would miss it, so its init runs here, with mutex_ held.
  if (initialised_) {
    if (it->second.init) it->second.init();
    it->second.done = true;
  }
  return true;
}

bool LibraryLifetime::IsInitialized() {
  os::MutexLock lock(mutex_);
  return initialised_;
}

void LibraryLifetime::RunInit() {
  os::MutexLock lock(mutex_);
  for (auto& [order, step] : steps_) {
    if (step.init) step.init();
    step.done = true;
  }
  initialised_ = true;
}

void LibraryLifetime::RunTerm() {
  os::MutexLock lock(mutex_);
  // Steps 1, 2, 3 end as 3, 2, 1, so a term can still use lower-numbered steps.
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    if (it->second.done && it->second.term) it->second.term();
    // Cleared so that a second RunTerm without a new init calls no term again.
    it->second.done = false;
  }
  initialised_ = false;
}

}  // namespace impl

namespace {

// Never destroyed: static users release their references during static destruction.
impl::LibraryLifetime& Lifetime() {
  // Created on first call, so registrations during static initialisation work in whatever order
  // source files are initialised.
  static impl::LibraryLifetime* lifetime = new impl::LibraryLifetime;
  return *lifetime;
}

os::BackgroundWorker* g_preloaders = nullptr;

const bool g_registered =
    RegisterLibraryStep(LibraryStep::PreloadersWorker, &StartPreloadersWorker, &StopPreloadersWorker);

}  // namespace

bool RegisterLibraryStep(LibraryStep order, std::function<void()> init, std::function<void()> term) {
  return Lifetime().Register(static_cast<int>(order), std::move(init), std::move(term));
}

void InitMediaLibrary() { Lifetime().RunInit(); }
void TermMediaLibrary() { Lifetime().RunTerm(); }
bool IsMediaLibraryInitialized() { return Lifetime().IsInitialized(); }

// Created but never started: nothing posts to it, so it runs no thread.
void StartPreloadersWorker() {
  if (!g_preloaders) g_preloaders = new os::BackgroundWorker(L"PreloadersStaticBackgroundWorker");
}

void StopPreloadersWorker() {
  if (!g_preloaders) return;
  if (g_preloaders->IsStarted()) g_preloaders->Stop();
  delete g_preloaders;
  // Null lets a later StartPreloadersWorker create a fresh worker.
  g_preloaders = nullptr;
}

os::BackgroundWorker* GetPreloadersWorker() { return g_preloaders; }

namespace impl {
LibraryInitTerm::LibraryInitTerm() { Lifetime().Acquire(); }
// A copy acquires its own reference, which its own destructor releases.
LibraryInitTerm::LibraryInitTerm(const LibraryInitTerm&) : LibraryInitTerm() {}
LibraryInitTerm::~LibraryInitTerm() { Lifetime().Release(); }
}  // namespace impl

}  // namespace media
