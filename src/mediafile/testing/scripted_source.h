#pragma once
// A graph source that hands out queued buffers, then the empty buffer, and records what it is asked.
#include <deque>
#include <memory>
#include <vector>

#include "media/audio_format.h"
#include "media/media_buffer.h"
#include "mediafile/media_stream_desc.h"

namespace mediafile_testing {

class ScriptedSource : public media::IMediaSource {
 public:
  media::MediaBuffer GetMediaData() override {
    ++pulls;
    if (queue.empty()) return {};
    media::MediaBuffer b = std::move(queue.front());
    queue.pop_front();
    return b;
  }
  media::AudioCodecType NegotiateAudioType(media::AudioCodecType, const media::StreamDescPtr&) override {
    return media::AudioCodecUndefined;
  }
  media::VideoCodecType NegotiateVideoType(media::VideoCodecType, const media::StreamDescPtr&) override { return {}; }
  int64_t SetOutputBufferFrames(int64_t frames, const media::StreamDescPtr&) override {
    askedFrames.push_back(frames);
    return frames;
  }

  // Queues an audio buffer of the format, PTS and samples (interleaved doubles converted).
  media::AudioBufferHandle Push(const media::AudioFormat& format, int64_t pts, const std::vector<double>& samples,
                                const media::StreamDescPtr& stream) {
    const int64_t frames = static_cast<int64_t>(samples.size() / format.GetNumChans());
    auto b = media::AudioBuffer::CreateWithFrames(format, frames);
    b->Write(samples.data(), 64, true, frames, format.GetNumChans(), false);
    b->SetPts(pts);
    media::MediaBuffer m;
    m.audio = b;
    m.stream = stream;
    queue.push_back(std::move(m));
    return b;
  }

  std::deque<media::MediaBuffer> queue;
  int pulls = 0;
  std::vector<int64_t> askedFrames;
};

}  // namespace mediafile_testing
