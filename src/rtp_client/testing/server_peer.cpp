/*
 * Each step pushes a 10 ms mono float tone block into the transceiver and pulls 10 ms of received
 * audio into a recorder. Start must succeed before Send or Receive, because it creates the buffers
 * both use.
 */
#include "server_peer.h"

#include <chrono>

namespace rtp_client_testing {

ServerPeer::ServerPeer(metrics::Registry& registry, std::shared_ptr<Network::INetManager> net, double hz,
                       uint32_t rate, cmn::Clock& clock)
    : transceiver_(Network::RtpStretchTransceiver::Create(registry, std::move(net), L"Server", clock)),
      tone_(hz, 0.5),
      rate_(rate) {}

bool ServerPeer::Start(const Network::RtpIoInfo& info, bool paced) {
  transceiver_->SetInputEventCallback([this](Network::RtpInputEvent event) {
    if (event == Network::RtpInputOk) rtpArrived.store(true);
  });
  if (!transceiver_->Init(info).IsOk() || !transceiver_->Start().IsOk()) return false;
  const media::AudioFormat format(media::PCM32Float, rate_, 1);
  out_ = media::AudioBuffer::CreateWithFrames(format, rate_ / 100);
  in_ = media::AudioBuffer::CreateWithFrames(format, rate_ / 100);
  running_.store(true);
  if (paced) thread_ = std::thread([this] { Run(); });
  return true;
}

void ServerPeer::Stop() {
  // The exchange lets a repeated Stop, such as the destructor's, return early. The thread is
  // joined first, so no block runs on a stopped transceiver.
  if (!running_.exchange(false)) return;
  if (thread_.joinable()) thread_.join();
  transceiver_->Stop();
  transceiver_->Deinit();
}

void ServerPeer::Send() {
  const media::WaveFormat wave{media::kWaveFormatFloat, 1, rate_, rate_ * 4, 4, 32};
  tone_.Fill(out_->GetData(), rate_ / 100 * 4, wave);
  transceiver_->PushCapture(*out_);
}

void ServerPeer::Receive() {
  // Anything PullPlayback leaves unwritten is then recorded as silence, not as the previous block.
  in_->SilenceChannels(~0u);
  transceiver_->PullPlayback(*in_);
  heard.AddFloats(reinterpret_cast<const float*>(in_->GetData()), rate_ / 100, 1);
}

void ServerPeer::Run() {
  auto next = std::chrono::steady_clock::now();
  while (running_.load()) {
    Block();
    // Advancing a fixed deadline keeps the time spent in Block from adding up as drift.
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
}

}  // namespace rtp_client_testing
