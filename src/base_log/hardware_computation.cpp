/*
 * Measures the CPU time, memory and open descriptors of the current process and formats them as
 * statistics lines. CPU load is the difference between two samples, so the constructor takes the
 * first one as a baseline and each update moves it on. The text methods only print stored values;
 * the update methods must run first. Clock, process times and memory pages can be replaced through
 * HardwareSources. No method takes a lock.
 */
#include "base_log/hardware_computation.h"

#include "base/string_utils.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

namespace {

int64_t SystemTime100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
             .count() /
         100;
}

// In units of 100 ns a second is 10000000 and a microsecond is 10.
int64_t TimevalTo100ns(const timeval& tv) { return int64_t(tv.tv_sec) * 10000000 + int64_t(tv.tv_usec) * 10; }

void SystemProcessTimes(int64_t& kernel, int64_t& user) {
  rusage ru{};
  if (getrusage(RUSAGE_SELF, &ru) != 0) {
    kernel = user = 0;
    return;
  }
  kernel = TimevalTo100ns(ru.ru_stime);
  user = TimevalTo100ns(ru.ru_utime);
}

// Returns false, with both outputs untouched, when the file cannot be opened or parsed.
bool SystemMemoryPages(uint64_t& resident, uint64_t& shared) {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return false;
  unsigned long long size = 0, res = 0, shr = 0;
  const bool ok = std::fscanf(f, "%llu %llu %llu", &size, &res, &shr) == 3;
  std::fclose(f);
  if (!ok) return false;
  // statm counts pages of the system page size; report them as 4 kB pages.
  const uint64_t pageKb = static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
  // With system pages of 16 kB, 1000 pages become 1000 * 16 / 4 = 4000.
  resident = res * pageKb / 4;
  shared = shr * pageKb / 4;
  return true;
}

uint32_t CountOpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 0;
  uint32_t count = 0;
  while (dirent* e = readdir(dir)) {
    // Skips "." and ".."; the real entries are descriptor numbers.
    if (e->d_name[0] != '.') ++count;
  }
  closedir(dir);
  // The descriptor of the listing itself does not count.
  return count > 0 ? count - 1 : 0;
}

}  // namespace

std::shared_ptr<HardwareComputation> HardwareComputation::Create(HardwareSources sources) {
  return std::make_shared<HardwareComputation>(std::move(sources));
}

HardwareComputation::HardwareComputation(HardwareSources sources) : _sources(std::move(sources)) {
  // Only empty sources are filled in, so a caller may replace just one. This has to precede the
  // first processTimes call below.
  if (!_sources.processTimes) _sources.processTimes = &SystemProcessTimes;
  if (!_sources.memoryPages) _sources.memoryPages = &SystemMemoryPages;
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  _processorCount = n > 0 ? static_cast<uint32_t>(n) : 1;
  // Without this baseline the first update would divide by the whole time since the epoch.
  _lastWallTime = WallTime100ns();
  _sources.processTimes(_lastKernelTime, _lastUserTime);
  ResetCpuStats();
}

int64_t HardwareComputation::WallTime100ns() const {
  if (!_sources.clock) return SystemTime100ns();
  // Converted to 100 ns ticks, the unit of the process times, so that their quotient is a plain
  // share.
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
             _sources.clock->UtcNow().time_since_epoch())
      .count();
}

void HardwareComputation::Update() {
  UpdateCpuUsage();
  UpdateMemoryUsage();
}

void HardwareComputation::UpdateCpuUsage() {
  const int64_t now = WallTime100ns();
  int64_t kernel = 0, user = 0;
  _sources.processTimes(kernel, user);
  double share = 0;
  // When the clock stands still or goes back, the share stays 0, which avoids dividing by zero;
  // the baselines still move on. Half a second of CPU time within one second gives 0.5, shown as
  // 50.
  if (_lastWallTime < now)
    share = static_cast<double>((user - _lastUserTime) + (kernel - _lastKernelTime)) /
            static_cast<double>(now - _lastWallTime);
  _lastWallTime = now;
  _lastUserTime = user;
  _lastKernelTime = kernel;
  // Not divided by the processor count: two busy processors show 200.
  _cpuCurrent = share * 100;
  _cpuSum += _cpuCurrent;
  if (_cpuCurrent < _cpuMin) _cpuMin = _cpuCurrent;
  if (_cpuCurrent > _cpuMax) _cpuMax = _cpuCurrent;
  ++_sampleCount;
  // A plain mean over the samples, whatever time each one covers: 50, 0 and 200 give 83.3.
  _cpuAvg = _cpuSum / _sampleCount;
}

int HardwareComputation::UpdateMemoryUsage() {
  uint64_t resident = 0, shared = 0;
  // A failed reading keeps the previous values and returns 0.
  if (!_sources.memoryPages(resident, shared)) return 0;
  // Pages of 4 kB to kB: 250 pages are 1000 kB.
  _shared = static_cast<int>(shared * 4);
  _total = static_cast<int>(resident * 4);
  _private = _total - _shared;
  return _shared;
}

void HardwareComputation::UpdateProcessInfo() {
  _processIdText = std::to_string(getpid());
  _handleCount = CountOpenDescriptors();
}

std::wstring HardwareComputation::GetMemoryText() {
  std::wostringstream out;
  out << L"STATISTICS: Memory: " << L"total = " << _total << L" kB, " << L"shared = " << _shared << L" kB, "
      << L"private = " << _private << L" kB";
  return out.str();
}

std::wstring HardwareComputation::GetCpuText() {
  // Without a sample the minimum still holds its huge start value, which must not be printed.
  if (_sampleCount == 0) return L"STATISTICS: CPU: NOT READY";
  std::wostringstream out;
  out << std::fixed << std::setprecision(1) << L"STATISTICS: " << L"CPU" << L": avg = " << _cpuAvg << L" "
      << L"%" << L", min = " << _cpuMin << L" " << L"%" << L", max = " << _cpuMax << L" " << L"%";
  return out.str();
}

// Leaves the time baselines alone, so the next update still measures from the latest sample.
void HardwareComputation::ResetCpuStats() {
  _sampleCount = 0;
  _cpuSum = 0;
  // Larger than any real load, so the first sample replaces it.
  _cpuMin = std::numeric_limits<double>::max();
  _cpuMax = std::numeric_limits<double>::min();
}

// Shows what the last UpdateProcessInfo stored, not the current state.
std::wstring HardwareComputation::GetProcessText() {
  return L"STATISTICS: PID " + cmn::Utf8ToWide(_processIdText) + L" Handles: " +
         std::to_wstring(_handleCount);
}
