#pragma once
// Stands between the reorder queue and the depacketizer of a compressed stream: joins the
// fragments of large frames, or fills gaps in the timestamps of compressed PCM with silence frames.
// Called only on the receiver's packet thread; no locks.
#include <functional>
#include <memory>

#include "base/err_info.h"
#include "media/sample_time.h"
#include "net/packet.h"
#include "rtp/rtp_stretch_receiver_params.h"

namespace Network {

class IRtpAudioPacketRenderer {
 public:
  // Takes one complete packet; returns the frames the receiver obtained from it.
  using Callback = std::function<media::SampleCounter(std::unique_ptr<Packet>)>;

  virtual ~IRtpAudioPacketRenderer() = default;
  // Forgets the stream position (after a stream reset).
  virtual void Reset() = 0;
  virtual ErrInfo Init(Callback callback) = 0;
  // Consumes the packet; an empty pointer stands for a lost one.
  virtual ErrInfo Process(std::unique_ptr<Packet> packet) = 0;
};

// Fragment joiner for Opus, G.726 and other compressed types, gap filler for compressed PCM, none
// for anything else. Not yet initialised.
std::unique_ptr<IRtpAudioPacketRenderer> CreateRtpAudioPacketRenderer(const RtpStretchReceiverParams& params);

}  // namespace Network
