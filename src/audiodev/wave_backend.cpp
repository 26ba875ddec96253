#include "audiodev/wave_backend.h"

#include <mutex>

namespace media {

namespace {
std::mutex g_backendMutex;
std::shared_ptr<IWaveBackend> g_backend;
}  // namespace

std::shared_ptr<IWaveBackend> GetWaveBackend() {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  if (!g_backend) g_backend = CreateAlsaWaveBackend();
  return g_backend;
}

void SetWaveBackend(std::shared_ptr<IWaveBackend> backend) {
  std::lock_guard<std::mutex> lock(g_backendMutex);
  g_backend = std::move(backend);
}

}  // namespace media
