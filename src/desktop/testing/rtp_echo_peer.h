#pragma once
// A server stand-in for the client's voice: a JSON server that answers a "login" with "connect"
// naming its RTP port, and that RTP port, which sends every datagram back to the client's RTP port
// (the sender's address, the client's configured port: not the datagram's source port).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/err_info.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace Network {
class INetManager;
namespace net_testing {
class RawUdpPeer;
}
}  // namespace Network
namespace CrvClient::testing {
class FakeJsonServer;
}

namespace DesktopTest {

class RtpEchoPeer {
 public:
  struct Options {
    int jsonPort = 0;               // 0: a free loopback port
    uint16_t rtpPort = 0;           // 0: the system's choice
    uint16_t clientRtpPort = 6799;  // where the echo goes: the client's DesktopRtpPort
    uint32_t samplingRate = 16000;  // named in "connect"
    uint32_t channels = 2;          // of 16-bit packets whose payload type has no fixed layout
  };

  explicit RtpEchoPeer(Options options);
  ~RtpEchoPeer();
  RtpEchoPeer(const RtpEchoPeer&) = delete;
  RtpEchoPeer& operator=(const RtpEchoPeer&) = delete;

  // Listens on 127.0.0.1.
  ErrInfo Start();
  int JsonPort() const;
  uint16_t RtpPort() const;
  size_t Logins() const EXCLUDES(mutex_);
  uint64_t Packets() const { return packets_.load(); }
  // The payload type of the last datagram.
  int LastPayloadType() const { return lastType_.load(); }
  // Channel 0 of the received 16-bit PCM packets (little-endian), as float; the last ten seconds
  // at most.
  std::vector<float> Heard() const EXCLUDES(mutex_);
  // Runs on the echo thread for each datagram, before it goes back.
  std::function<void(const std::string& datagram)> onDatagram;

 private:
  void Run();
  void Decode(const std::string& datagram) EXCLUDES(mutex_);

  const Options options_;
  std::shared_ptr<Network::INetManager> net_;
  std::unique_ptr<CrvClient::testing::FakeJsonServer> server_;
  std::unique_ptr<Network::net_testing::RawUdpPeer> rtp_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> packets_{0};
  std::atomic<int> lastType_{-1};
  std::thread thread_;
  mutable os::Mutex mutex_;
  size_t logins_ GUARDED_BY(mutex_) = 0;
  std::vector<float> heard_ GUARDED_BY(mutex_);
};

}  // namespace DesktopTest
