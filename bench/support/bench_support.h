#pragma once
// Shared set-up of the benchmarks: network peers and a debug log with its writers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/thread_annotations.h"
#include "base_testing/temp_folder.h"
#include "net_testing/tls_test_support.h"

namespace benchmark {
class State;
}

namespace Network {
class OpenSSLContexts;
}

namespace bench {

// Writes only errors and unconditional lines, to stderr, so a failing set-up explains itself.
class StderrLog : public cmn::IProcessLog {
 public:
  void WriteAlways(const std::wstring& text) override;
  void Write(int level, const std::wstring& text) override;
  std::wstring GetContinuationSeparator() const override { return L"\n"; }
};

// A program folder with a fresh self-signed certificate for localhost and 127.0.0.1, pinned as
// ca.pem, and the TLS contexts read from it. Removed with everything in it.
struct CertFolder {
  CertFolder();
  // True when the contexts took the certificate.
  bool Ready() const;

  testing_support::TempFolder folder;
  std::shared_ptr<Network::OpenSSLContexts> contexts;
};

// One folder for the whole program.
CertFolder& Certs();

// Two connected blocking loopback TCP sockets, Nagle off on both: the raw round trip the
// benchmarks compare against.
struct RawPair {
  RawPair();
  ~RawPair();
  RawPair(const RawPair&) = delete;
  RawPair& operator=(const RawPair&) = delete;
  // False at the peer's close or an error before n bytes arrived.
  static bool ReadExactly(int fd, char* buffer, size_t n);
  // Sends bytes from a to b and back again; false when either leg fails.
  bool RoundTrip(const std::string& bytes, std::string& buffer);

  int a_ = -1, b_ = -1;
};

// Counts messages arriving on another thread; Wait blocks until a count is reached (at most 10 s).
class Arrivals {
 public:
  void Add();
  bool Wait(uint64_t expected);
  uint64_t Count();

 private:
  os::Mutex mutex_;
  os::ConditionVariable cv_;
  uint64_t count_ GUARDED_BY(mutex_) = 0;
};

// The benchmark loop of a raw loopback round trip of size bytes each way, the figure the message
// round trips compare against; counts the bytes both ways.
void RawLoopbackRoundTrips(benchmark::State& state, size_t size);

// A debug log writing its file in dir at level 5, without rate, size or age limits.
std::shared_ptr<IDebugLog> DiskLog(const testing_support::TempFolder& dir);

// Starts `threads` writer threads, each writing `records` lines alike the network layer's to log at
// level 5; the caller joins them.
std::vector<std::thread> StartLogWriters(IDebugLog& log, int threads, int records);

}  // namespace bench
