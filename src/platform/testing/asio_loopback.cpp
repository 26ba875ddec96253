/*
 * Loads the loop-back driver as a shared object and forwards calls to the functions it exports.
 * The paths come from build-time macros; the constructor opens a file and looks up five entry
 * points, and the other methods call through those pointers. If the file cannot be opened they
 * stay null, and the calls do nothing or return zeroed values, false or null.
 */
#include <dlfcn.h>

#include "platform_testing/asio_loopback_control.h"

namespace platform_testing {

std::string AsioLoopbackDriverPath() { return ORV_ASIO_LOOPBACK_PATH; }

std::string AsioLoopbackWrongVersionPath() { return ORV_ASIO_LOOPBACK_V0_PATH; }
std::string AsioLoopbackNoEntryPath() { return ORV_ASIO_LOOPBACK_NOENTRY_PATH; }

std::string AsioLoopbackDriverFolder() {
  const std::string path = AsioLoopbackDriverPath();
  return path.substr(0, path.rfind('/'));
}

std::string AsioLoopbackDriverName() {
  const std::string path = AsioLoopbackDriverPath();
  // "/a/b.so" gives "b.so". Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  return path.substr(path.rfind('/') + 1);
}

AsioLoopback::AsioLoopback(const std::string& path) {
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return;
  configure_ = reinterpret_cast<decltype(configure_)>(::dlsym(handle_, "orv_asio_loopback_configure"));
  defaults_ = reinterpret_cast<decltype(defaults_)>(::dlsym(handle_, "orv_asio_loopback_defaults"));
  step_ = reinterpret_cast<decltype(step_)>(::dlsym(handle_, "orv_asio_loopback_step"));
  counters_ = reinterpret_cast<decltype(counters_)>(::dlsym(handle_, "orv_asio_loopback_counters"));
  buffer_ = reinterpret_cast<decltype(buffer_)>(::dlsym(handle_, "orv_asio_loopback_buffer"));
  if (!configure_ || !defaults_ || !step_ || !counters_ || !buffer_) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}

AsioLoopback::~AsioLoopback() {
  if (!handle_) return;
  // The settings live in the loaded object, which stays in memory while someone else holds it
  // open. Putting the defaults back before dlclose keeps one test's configuration from reaching
  // the next.
  const AsioLoopbackConfig defaults = Defaults();
  configure_(&defaults);
  ::dlclose(handle_);
}

AsioLoopbackConfig AsioLoopback::Defaults() const {
  AsioLoopbackConfig config{};
  if (defaults_) defaults_(&config);
  return config;
}

void AsioLoopback::Configure(const AsioLoopbackConfig& config) {
  if (configure_) configure_(&config);
}

bool AsioLoopback::Step(int n) { return step_ && step_(n) != 0; }

AsioLoopbackCounters AsioLoopback::Counters() const {
  AsioLoopbackCounters counters{};
  if (counters_) counters_(&counters);
  return counters;
}

void* AsioLoopback::Buffer(bool input, int channel, int half) const {
  return buffer_ ? buffer_(input ? 1 : 0, channel, half) : nullptr;
}

}  // namespace platform_testing
