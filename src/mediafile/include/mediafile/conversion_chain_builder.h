#pragma once
// Puts together the graph nodes that turn a stream from its source format into the format a
// consumer asked for, connected to the stream's own source.
#include <memory>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "media/video_format.h"
#include "mediafile/media_stream_desc.h"

namespace media {

struct ConversionChainResult {
  // The node to pull from: the upstream source itself when no node is needed; empty on failure.
  std::shared_ptr<IMediaSource> last;
  bool ok = false;
};

ConversionChainResult BuildAudioConversionChain(const std::shared_ptr<AudioFormat>& sourceFormat,
                                                const std::shared_ptr<AudioFormat>& streamingFormat,
                                                const std::shared_ptr<MediaStreamDesc>& stream,
                                                const std::shared_ptr<IMediaSource>& upstream);

// Builds no node: succeeds with the upstream source when codec type and frame rate agree.
ConversionChainResult BuildVideoConversionChain(const std::shared_ptr<VideoFormat>& sourceFormat,
                                                const std::shared_ptr<VideoFormat>& streamingFormat,
                                                const std::shared_ptr<MediaStreamDesc>& stream,
                                                const std::shared_ptr<IMediaSource>& upstream);

}  // namespace media
