#pragma once
// What a sender (and the channels renderer) is initialised with; its transport part describes the
// send direction.
#include <cstdint>
#include <memory>
#include <string>

#include "net/sock_addr.h"
#include "rtp/sync_stretch_buffer_params.h"

namespace Network {

struct RtpAudioSenderParams : Media::SyncStretchBufferParams {
  std::wstring Name;
  SockAddr LocalAddress1;  // for the socket that sends to IpAddress1
  SockAddr LocalAddress2;  // for the socket that sends to IpAddress2
  bool AutoReopenSockets = false;
  uint32_t ReservedValue1 = 5;  // carried, read by nothing
  uint32_t ReservedValue2 = 9;  // carried, read by nothing
  std::shared_ptr<IRtpPacketTransformer> PacketTransformer;
};

}  // namespace Network
