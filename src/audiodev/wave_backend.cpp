/*
 * Keeps the process's one wave backend behind a mutex. The first get creates the ALSA backend if
 * none is set; setting null drops the current one, so the next get creates it afresh.
 */
#include "audiodev/wave_backend.h"

#include "base/mutex.h"

namespace media {

namespace {
os::Mutex g_backendMutex;
std::shared_ptr<IWaveBackend> g_backend GUARDED_BY(g_backendMutex);
}  // namespace

std::shared_ptr<IWaveBackend> GetWaveBackend() {
  os::MutexLock lock(g_backendMutex);
  if (!g_backend) g_backend = CreateAlsaWaveBackend();
  return g_backend;
}

void SetWaveBackend(std::shared_ptr<IWaveBackend> backend) {
  os::MutexLock lock(g_backendMutex);
  g_backend = std::move(backend);
}

}  // namespace media
