#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "mediafile/media_file.h"

namespace mediafile_testing {

// A reader of made-up streams: each audio stream delivers buffers of `chunk` frames from its read
// position to its total. Unlike the file readers it reads whatever the media queue holds, so two
// streams interleave.
class ScriptedFile final : public media::MediaFile {
 public:
  struct Stream {
    uint32_t rate = 1000;
    int64_t chunk = 10;
    int64_t total = 0;
    uint32_t channels = 1;
  };

  ScriptedFile(std::unique_ptr<fs::IFile> file, std::vector<Stream> streams, bool failOpen = false)
      : media::MediaFile(std::move(file), L"scripted.raw", 77), streams_(std::move(streams)), failOpen_(failOpen) {
    Open();
  }

  bool OpenStreams() override {
    ++openCalls;
    for (const Stream& s : streams_) {
      const uint64_t i = AddAudioStream(std::make_shared<media::AudioFormat>(media::PCM16Fixed, s.rate, s.channels));
      GetAudioStream(i)->Duration = media::SampleTime(s.total, s.rate);
    }
    return !failOpen_;
  }
  void OnStreamsOpened() override {}
  void RewindToMediaData() override {}
  bool PrepareAudioStreaming(uint64_t, uint32_t) override { return true; }
  bool PrepareVideoStreaming(uint64_t, cmn::Rational) override { return true; }
  media::AudioBufferHandle ReadAudioBuffer(uint64_t index) override {
    if (recordReads) reads.push_back(index);
    auto* record = GetAudioStream(index);
    if (!record || GetMediaQueueSize() >= queueBound) return {};
    const int64_t n = std::min(streams_[index].chunk, record->Duration.count - record->ReadPosition.count);
    if (n <= 0) return {};
    media::AudioBufferHandle b = media::AudioBuffer::CreateWithFrames(record->SourceFormat, n);
    b->SetPtsFrom(record->ReadPosition);
    record->ReadPosition.count += n;
    return b;
  }
  media::VideoBufferHandle ReadVideoBuffer(uint64_t) override { return {}; }
  bool SeekToSeconds(double seconds) override {
    seeks.push_back(seconds);
    for (uint64_t i = 0; i < GetStreamCount(media::kMediaStreamAudio); ++i)
      GetAudioStream(i)->ReadPosition.SetSeconds(seconds);
    return true;
  }
  double GetPrerollSeconds(double) override { return preroll; }

  int openCalls = 0;
  bool recordReads = true;
  // Reads deliver only while the media queue holds fewer buffers.
  size_t queueBound = SIZE_MAX;
  std::vector<uint64_t> reads;
  std::vector<double> seeks;
  double preroll = 0.0;

 private:
  std::vector<Stream> streams_;
  bool failOpen_;
};

}  // namespace mediafile_testing
