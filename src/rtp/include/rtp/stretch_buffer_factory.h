#pragma once
// Makes the stretch buffer of the kind the parameters name, labelled {"device_id": BufferName,
// "comp_id": the kind's component id} and initialised. Keeps no state.
#include <memory>

#include "core/metrics_registry.h"
#include "rtp/sync_stretch_buffer.h"
#include "rtp/sync_stretch_buffer_params.h"

namespace Media {

// Soxr (OnPull or OnPush by ResampleOnPull), Bypass or Channels; none for DD or an unknown type. A
// soxr buffer whose Init failed is still returned (the error reaches the log) and refuses every
// push and pull.
std::shared_ptr<ISyncStretchBuffer> CreateAndInitSyncStretchBuffer(metrics::Registry& registry,
                                                                   const SyncStretchBufferParams& params);
// The Channels branch; none for any other type.
std::shared_ptr<ISyncStretchBuffer> CreateAndInitChannelsStretchBuffer(metrics::Registry& registry,
                                                                       const SyncStretchBufferParams& params);

}  // namespace Media
