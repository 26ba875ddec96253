/*
 * Turns a parameter set into a running stretch buffer. The type number selects the channels, Soxr
 * or bypass implementation, and each one is registered for metrics under labels made of the device
 * name and its own component label. The general function hands the channels type to the narrower
 * one, so both build it the same way. A null result means that the type was not served, and
 * callers have to test for it.
 */
#include "rtp/stretch_buffer_factory.h"

#include "base/string_utils.h"
#include "rtp/bypass_stretch_buffer.h"
#include "rtp/media_metric_ids.h"
#include "rtp/rtp_channels_stretch_buffer.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"
#include "rtp/soxr_stretch_buffer_on_push.h"

namespace Media {

namespace {

using Network::StretchBufferType;

metrics::Labels LabelsFor(const SyncStretchBufferParams& params, const metrics::media_ids::LabelPair& component) {
  metrics::Labels labels = Network::MakeDeviceLabels(params.BufferName);
  labels.insert(component);
  return labels;
}

}  // namespace

std::shared_ptr<ISyncStretchBuffer> CreateAndInitChannelsStretchBuffer(metrics::Registry& registry,
                                                                       const SyncStretchBufferParams& params) {
  // Another type gives null instead of a fallback, so a caller that needs a channels buffer can
  // tell that the settings ask for something else.
  if (params.StretchBufferType != static_cast<uint32_t>(StretchBufferType::Channels)) return nullptr;
  return std::make_shared<RtpChannelsStretchBuffer>(
      registry, LabelsFor(params, metrics::media_ids::kCompAsyncChannelsStretchBuffer), params, params.BufferName);
}

std::shared_ptr<ISyncStretchBuffer> CreateAndInitSyncStretchBuffer(metrics::Registry& registry,
                                                                   const SyncStretchBufferParams& params) {
  // The number comes straight from the settings, so a value without a matching case, such as 4 in
  // the tests, lands in the default branch.
  switch (static_cast<StretchBufferType>(params.StretchBufferType)) {
    case StretchBufferType::Channels:
      return CreateAndInitChannelsStretchBuffer(registry, params);
    case StretchBufferType::Soxr: {
      const metrics::Labels labels = LabelsFor(params, metrics::media_ids::kCompSoxrStretchBuffer);
      std::shared_ptr<SoxrStretchBuffer> buffer;
      // The side that resamples is settled here by the choice of class.
      if (params.ResampleOnPull)
        buffer = std::make_shared<SoxrStretchBufferOnPull>(registry, labels, params.BufferName);
      else
        buffer = std::make_shared<SoxrStretchBufferOnPush>(registry, labels, params.BufferName);
      // A failed Init is dropped unchecked, so it reaches the log by itself.
      buffer->Init(params);
      return buffer;
    }
    // Bypass has its own parameter struct: RecvDelay becomes the target and RecvDelayMax the size.
    // The resampler settings are not passed on.
    case StretchBufferType::Bypass: {
      BypassStretchBufferParams p;
      p.name = params.BufferName;
      p.rate = params.RtpFormat.GetSampleFreq();
      p.channels = params.RtpFormat.GetNumChans();
      p.target = params.RecvDelay;
      p.size = params.RecvDelayMax;
      p.log = params.LogOn;
      p.state = params.StateLogOn;
      p.trace = params.TraceLogOn;
      return std::make_shared<BypassStretchBuffer>(
          registry, LabelsFor(params, metrics::media_ids::kCompBypassStretchBuffer), p);
    }
    default:
      return nullptr;
  }
}

}  // namespace Media
