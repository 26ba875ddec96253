/*
 * Answers a JSON login with a "connect" that names its RTP port, then sends each datagram back and
 * keeps channel 0 of the decoded audio. Start binds the RTP socket first because the answer needs
 * its port, and starts the echo thread last. The login handler and the echo thread share mutex_
 * for the login count and the samples.
 */
#include "rtp_echo_peer.h"

#include "base/process_log.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom/messages/setup_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "net/net_manager.h"
#include "net_testing/free_port.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_payload_type.h"

namespace DesktopTest {

namespace {
constexpr size_t kRtpHeader = 12;
constexpr size_t kKeptSamples = 10 * 48000;
}  // namespace

RtpEchoPeer::RtpEchoPeer(Options options) : options_(options) {}

// The echo thread uses rtp_ and the sample buffer, so it is joined before any member goes. The
// server is released before the net manager it was built on. The checks cover a Start that was not
// called or failed midway.
RtpEchoPeer::~RtpEchoPeer() {
  running_.store(false);
  if (thread_.joinable()) thread_.join();
  if (server_) server_->Stop();
  server_.reset();
  net_.reset();
}

ErrInfo RtpEchoPeer::Start() {
  ErrInfo result = ERR_INFO_HERE("DesktopTest::RtpEchoPeer::Start");
  rtp_ = std::make_unique<Network::net_testing::RawUdpPeer>("127.0.0.1", options_.rtpPort);
  if (!rtp_->Bound())
    return result.SetErrorText(L"cannot bind the RTP port " + std::to_wstring(options_.rtpPort));
  net_ = Network::CreateNetManager(L"RtpEchoPeer", true, 0, false);
  server_ = std::make_unique<CrvClient::testing::FakeJsonServer>(
      *net_, L"127.0.0.1", &Network::Corvane::JsonMsgFactory::Instance(), cmn::GetProcessLog());
  server_->onMessage = [this](const std::shared_ptr<Network::IJsonTcpConnect>& link,
                              const std::shared_ptr<Network::JsonMsg>& message) {
    if (!std::dynamic_pointer_cast<Network::Corvane::JsonMsgLogin>(message)) return;
    {
      os::MutexLock lock(mutex_);
      ++logins_;
    }
    auto connect = std::make_shared<Network::Corvane::JsonMsgConnect>();
    // Read from the bound socket rather than from the options.
    connect->RtpPort = RtpPort();
    connect->SamplingRate = options_.samplingRate;
    connect->RedundRole = 0;
    link->Post(connect);
  };
  if (options_.jsonPort != 0) {
    if (ErrInfo started = server_->Start(options_.jsonPort); !started.IsOk()) return started;
  } else if (Network::net_testing::StartOnFreeLoopbackPort([&](int port) { return server_->Start(port); }) ==
             0) {
    return result.SetErrorText(L"no free loopback port for the JSON server");
  }
  running_.store(true);
  thread_ = std::thread([this] { Run(); });
  return result;
}

int RtpEchoPeer::JsonPort() const { return server_ ? server_->Port() : 0; }
uint16_t RtpEchoPeer::RtpPort() const { return rtp_ ? rtp_->Addr().GetPort() : 0; }

size_t RtpEchoPeer::Logins() const {
  os::MutexLock lock(mutex_);
  return logins_;
}

std::vector<float> RtpEchoPeer::Heard() const {
  os::MutexLock lock(mutex_);
  return heard_;
}

void RtpEchoPeer::Run() {
  while (running_.load()) {
    Network::SockAddr from;
    const auto datagram = rtp_->Receive(20, &from);
    // Nothing arrived within the wait; going round again lets the loop notice that running_ was
    // cleared.
    if (!datagram) continue;
    packets_.fetch_add(1);
    if (onDatagram) onDatagram(*datagram);
    Decode(*datagram);
    rtp_->SendBytes(Network::SockAddr(from.AddrToString(), options_.clientRtpPort), *datagram);
  }
}

void RtpEchoPeer::Decode(const std::string& datagram) {
  if (datagram.size() <= kRtpHeader) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(datagram.data());
  // The mask removes the marker bit: 0xD0 gives type 80.
  lastType_.store(bytes[1] & 0x7F);
  const uint8_t type = bytes[1] & 0x7F;
  // The low four bits count the 4-byte CSRC entries after the fixed header: a first byte of 0x82
  // gives 12 + 8 = 20.
  const size_t header = kRtpHeader + 4 * size_t(bytes[0] & 0x0F);
  // A type without a fixed layout (80) carries the client's configured format: 16-bit PCM here.
  const bool fixed = Network::GetRtpPayloadSampleBytes(type) != 0;
  const uint32_t channels = fixed ? Network::GetRtpPayloadChannels(type) : options_.channels;
  if ((fixed && Network::GetRtpPayloadSampleBytes(type) != 2) || channels == 0 || datagram.size() <= header)
    return;
  const size_t frameBytes = 2 * size_t(channels);
  os::MutexLock lock(mutex_);
  // Steps by whole frames and reads the first sample of each, so 160 payload bytes of two channels
  // add 40 samples; an incomplete last frame is dropped.
  for (size_t at = header; at + frameBytes <= datagram.size(); at += frameBytes)
    heard_.push_back(float(int16_t(bytes[at] | (bytes[at + 1] << 8))) / 32768.0f);
  // Trims only past 960000 samples, down to the newest 480000, so the costly erase at the front is
  // rare.
  if (heard_.size() > 2 * kKeptSamples) heard_.erase(heard_.begin(), heard_.end() - kKeptSamples);
}

}  // namespace DesktopTest
