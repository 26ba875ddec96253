/*
 * Supplies what the network and log benchmarks share: TLS contexts over a temporary folder, a
 * connected socket pair, a counter to wait on, and a debug log with writer threads. The raw round
 * trip runs over the socket pair on a single thread, while the counter is meant to be raised on
 * one thread and awaited on another.
 */
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/string_utils.h"
#include "net/openssl_contexts.h"

namespace bench {

void StderrLog::WriteAlways(const std::wstring& text) { Write(-1, text); }

void StderrLog::Write(int level, const std::wstring& text) {
  // Levels of 1 and above are dropped; WriteAlways passes -1 to get through.
  if (level <= 0) fprintf(stderr, "%s\n", cmn::WideToUtf8(text).c_str());
}

CertFolder::CertFolder() {
  const Network::tls_testing::CertPair pair = Network::tls_testing::MakeSelfSigned();
  Network::tls_testing::InstallCerts(folder.path(), pair.certPem, pair.keyPem, pair.certPem);
  contexts = std::make_shared<Network::OpenSSLContexts>(folder.wpath());
  contexts->InitializeOnce(std::make_shared<StderrLog>());
}

bool CertFolder::Ready() const { return contexts->IsInitialized(); }

CertFolder& Certs() {
  // Built on the first call, so a program that never asks for it makes no certificate.
  static CertFolder folder;
  return folder;
}

RawPair::RawPair() {
  int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one; getsockname then reads it back into the same
  // address for the connect.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(l, 1);
  socklen_t len = sizeof(a);
  ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  // One thread can do both ends: the kernel completes the connection through the listen backlog
  // before accept is called.
  a_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::connect(a_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  b_ = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(l);
  int one = 1;
  ::setsockopt(a_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  ::setsockopt(b_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

RawPair::~RawPair() {
  ::close(a_);
  ::close(b_);
}

bool RawPair::ReadExactly(int fd, char* buffer, size_t n) {
  size_t got = 0;
  // A stream may deliver the bytes in pieces, so reading goes on until n have arrived.
  while (got < n) {
    ssize_t r = ::recv(fd, buffer + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

namespace {

// Sends everything before reading anything, on one thread, so the bytes have to fit into the
// sockets' buffers. MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
bool Transfer(int from, int to, const std::string& bytes, std::string& buffer) {
  buffer.resize(bytes.size());
  return ::send(from, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
         RawPair::ReadExactly(to, buffer.data(), bytes.size());
}

}  // namespace

bool RawPair::RoundTrip(const std::string& bytes, std::string& buffer) {
  return Transfer(a_, b_, bytes, buffer) && Transfer(b_, a_, bytes, buffer);
}

void Arrivals::Add() {
  os::MutexLock lock(mutex_);
  ++count_;
  cv_.NotifyOne();
}

bool Arrivals::Wait(uint64_t expected) {
  // The deadline is fixed once, so wake-ups short of the expected count do not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  os::MutexLock lock(mutex_);
  while (count_ < expected && cv_.WaitUntil(mutex_, deadline)) {
  }
  return count_ >= expected;
}

uint64_t Arrivals::Count() {
  os::MutexLock lock(mutex_);
  return count_;
}

void RawLoopbackRoundTrips(benchmark::State& state, size_t size) {
  RawPair pair;
  const std::string bytes(size, 'x');
  std::string buffer(bytes.size(), '\0');
  for (auto _ : state) {
    if (!pair.RoundTrip(bytes, buffer)) {
      state.SkipWithError("loopback transfer failed");
      return;
    }
  }
  // Doubled because each iteration carries the bytes both ways: 1000 bytes count as 2000.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size() * 2));
}

std::shared_ptr<IDebugLog> DiskLog(const testing_support::TempFolder& dir) {
  DebugLogParams p;
  p.logFolderPath = std::filesystem::path(dir.path()).wstring();
  p.debugLogName = L"bench";
  p.entriesPerMinute = 0;
  p.loggingLevel = 5;
  p.logSegmentSize = 64 * 1024 * 1024;
  p.totalBytesLimit = 0;
  p.maxDaysKeepAlive = 0;
  return CreateDebugLog(p, std::filesystem::path(dir.path()).wstring().c_str());
}

std::vector<std::thread> StartLogWriters(IDebugLog& log, int threads, int records) {
  std::vector<std::thread> writers;
  // The writers capture t and records by value, since the loop moves on while they run, but log by
  // reference: it must live until they are joined.
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([&log, t, records] {
      const std::wstring prefix = L"NetManager: TCP socket " + std::to_wstring(t) + L": event = READ, bytes ";
      for (int i = 0; i < records; ++i) log.Write(prefix + std::to_wstring(i), 5);
    });
  return writers;
}

}  // namespace bench
