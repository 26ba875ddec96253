#pragma once
// What the sender tests share: a recording process log for the test's length, a registry, a
// network manager, the senders' parameters and readers of the sent packets and counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/process_log.h"
#include "base_testing/fake_process_log.h"
#include "core/metrics_registry.h"
#include "media/audio_buffer.h"
#include "net/net_manager.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "rtp/rtp_audio_sender_params.h"
#include "rtp_testing/collected_metric.h"
#include "rtp_testing/media_environment.h"
#include "base/mutex.h"

namespace rtp_testing {

using Network::Packet;

class SenderTestBase : public ::testing::Test {
 protected:
  SenderTestBase() {
    log_ = std::make_shared<testing_support::FakeProcessLog>(2);
    cmn::SetProcessLog(log_);
    net_ = Network::CreateNetManager(L"RtpSenderTest", true, 0, false);
  }
  ~SenderTestBase() override {
    net_.reset();
    cmn::SetProcessLog(nullptr);
  }

  // The counter of "sender_counters" with that param_id; -1 when missing.
  int64_t SenderCounter(const std::string& paramId) {
    const auto m = CollectedMetric(registry_, "sender_counters", {{"param_id", paramId}});
    const auto* counter = m ? std::get_if<metrics::ClientMetric::Counter>(&m->value) : nullptr;
    return counter ? counter->value : -1;
  }

  MediaEnvironment media_;  // first: the environment exists before the test's log is installed
  std::shared_ptr<testing_support::FakeProcessLog> log_;
  metrics::Registry registry_;
  std::shared_ptr<Network::INetManager> net_;
};

// Takes every packet pushed into the pipe it is attached to.
class PipeCollector : public Network::IPacketPipeReceiver {
 public:
  void OnPipePacket(std::unique_ptr<Packet>& packet) override {
    os::MutexLock lock(mutex_);
    packets_.push_back(packet->Vector());
    packet.reset();
  }
  std::vector<std::vector<uint8_t>> Packets() const {
    os::MutexLock lock(mutex_);
    return packets_;
  }
  size_t Count() const {
    os::MutexLock lock(mutex_);
    return packets_.size();
  }

 private:
  mutable os::Mutex mutex_;
  std::vector<std::vector<uint8_t>> packets_;
};

inline uint16_t Be16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}
inline uint32_t Be32(const std::string& b, size_t at) {
  return uint32_t{Be16(b, at)} << 16 | Be16(b, at + 2);
}
inline std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A PCM buffer of the format holding those raw sample bytes.
inline media::AudioBufferHandle PcmBuffer(const media::AudioFormat& format, const std::vector<uint8_t>& bytes) {
  auto buffer = media::AudioBuffer::CreateWithBytes(format, bytes.size());
  buffer->GetMemory()->PutDataToBuffer(0, bytes.data(), bytes.size());
  return buffer;
}

}  // namespace rtp_testing
