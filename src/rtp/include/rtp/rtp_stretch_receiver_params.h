#pragma once
// What the receiver is initialised with; handed on to its reorder queue, packet renderers and
// depacketizers. Its transport part describes the receive direction.
#include <cstdint>

#include "rtp/sync_stretch_buffer_params.h"

namespace Network {

struct RtpStretchReceiverParams : Media::SyncStretchBufferParams {
  uint32_t QueueSize = 4;        // packets ahead of the expected one that may be held back
  uint32_t LateTolerance = 200;  // sequence numbers behind the expected one still merely late
  bool AutoReopenSockets = false;
};

}  // namespace Network
