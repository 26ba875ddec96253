#pragma once
// The server's side of the voice in the engine's tests: a transceiver of its own that sends a tone
// in 10 ms blocks and keeps what it receives, paced by a thread of its own or stepped by the test.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "base/clock.h"
#include "core/metrics_registry.h"
#include "media/audio_buffer.h"
#include "net/net_manager.h"
#include "rtp/rtp_io_info.h"
#include "rtp/rtp_stretch_transceiver.h"
#include "rtp_client_testing/voice_signals.h"

namespace rtp_client_testing {

class ServerPeer {
 public:
  ServerPeer(metrics::Registry& registry, std::shared_ptr<Network::INetManager> net, double hz, uint32_t rate,
             cmn::Clock& clock = cmn::SystemClock());
  ~ServerPeer() { Stop(); }

  // Unpaced: the test calls Block (or Send and Receive) every 10 ms of its own time.
  bool Start(const Network::RtpIoInfo& info, bool paced = true);
  void Stop();
  // 10 ms of the tone out, 10 ms of what arrived in.
  void Block() {
    Send();
    Receive();
  }
  void Send();
  void Receive();

  BlockRecorder heard;
  // The engine's RTP reached this peer.
  std::atomic<bool> rtpArrived{false};

 private:
  // Paces the peer like a sound device of its own.
  void Run();

  std::shared_ptr<Network::RtpStretchTransceiver> transceiver_;
  ToneWriter tone_;
  const uint32_t rate_;
  media::AudioBufferHandle out_, in_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace rtp_client_testing
