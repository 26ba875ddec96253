#pragma once
// Common base of the metric records of the RTP endpoints and stretch buffers: the registry they
// live in, their component label, and the statistics text they write once a minute.
#include <cstdint>
#include <exception>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>

#include "core/metrics_registry.h"
#include "base/mutex.h"

namespace Network {

// A family and one of its metrics; both null until registered, and every use skips a null metric.
// The registry owns both.
template <class T>
struct MetricRef {
  metrics::CustomFamily<T>* family = nullptr;
  T* metric = nullptr;

  explicit operator bool() const { return metric != nullptr; }
  T* operator->() const { return metric; }
  // Fills the metric from the family (reset when it existed); nothing without a family.
  void Register(const metrics::Labels& labels) {
    if (family) metric = &family->Add(labels);
  }
  void Clear() { metric = nullptr; }
};

class IRtpAudioStatsData {
 public:
  // Microseconds of the performance counter; tests substitute their own.
  using NowUsFn = int64_t (*)();

  virtual ~IRtpAudioStatsData();

  virtual void ResetStats() = 0;
  virtual void RegisterMetrics() = 0;
  // Writes WriteStats' text unconditionally to the process log.
  virtual void LogStats();
  // Appends the statistics text; true when it reports a fault.
  virtual bool WriteStats(std::wostream& out) = 0;

  const std::pair<std::string, std::string>& GetComponentLabel() const { return componentLabel_; }
  const std::wstring& GetName() const { return name_; }

 protected:
  IRtpAudioStatsData(metrics::Registry& registry, std::string component, std::wstring name,
                     std::wstring exceptionPrefix, NowUsFn now);

  // The family, or null after a logged registration error.
  template <class T>
  metrics::CustomFamily<T>* AddFamily(const std::string& familyName, const std::string& help,
                                      const metrics::Labels& constantLabels) {
    try {
      return &registry_.Add<T>(familyName, help, constantLabels);
    } catch (const std::exception& e) {
      LogException(e);
      return nullptr;
    }
  }
  // RegisterMetrics with its errors logged; metrics registered before an error keep working.
  void RegisterMetricsLogged();
  void LogException(const std::exception& e) const;
  // The log's continuation separator, "\r\n" without a log.
  static std::wstring Separator();

  metrics::Registry& registry_;
  const std::pair<std::string, std::string> componentLabel_;
  const std::wstring name_;
  const std::wstring exceptionPrefix_;
  const NowUsFn now_;
  os::Mutex statsMutex_;
};

}  // namespace Network
