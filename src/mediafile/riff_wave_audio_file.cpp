/*
 * Opens a wave file from an already parsed header and hands the format-specific work to a codec
 * part. OpenStreams picks that part by the header's format kind, and reading, seeking and preroll
 * then go through it. Seeks by time or by seconds become frame counts at the stream's rate and
 * meet in SeekTo.
 */
#include "mediafile/riff_wave_audio_file.h"

#include <algorithm>

#include "riff_wave_codec_part.h"
#include "sample_grid.h"

namespace media {

RiffWaveAudioFile::RiffWaveAudioFile(std::unique_ptr<fs::IFile> file, const std::wstring& name, uint64_t initialSize,
                                     const WaveHeader& header)
    : MediaFile(std::move(file), name, initialSize), header_(header) {
  // header_ must be set before this call, because OpenStreams reads it.
  Open();
}

RiffWaveAudioFile::~RiffWaveAudioFile() { codecPart_.reset(); }

bool RiffWaveAudioFile::OpenStreams() {
  // A data chunk claiming more than the file holds counts only the bytes present.
  const uint64_t size = static_cast<uint64_t>(GetFileSize());
  // With data at offset 44 claiming 1000 bytes in a 544-byte file, 500 count. The offset test
  // keeps the unsigned subtraction from wrapping.
  dataBytes_ = header_.dataOffset < size ? std::min(header_.dataSize, size - header_.dataOffset) : 0;
  switch (GetWaveFormatKind(header_)) {
    case WaveFormatKind::Pcm:
      codecPart_ = std::make_shared<RiffWavePcmSpecificPart>(*this);
      break;
    case WaveFormatKind::Mpeg:
    case WaveFormatKind::MpegLayer3:
      codecPart_ = std::make_shared<RiffWaveMpeg1SpecificPart>(*this);
      break;
    default:
      return false;
  }
  if (!codecPart_->Init()) {
    // Dropped on failure so that the null checks in the other methods treat the file as having no
    // stream.
    codecPart_.reset();
    return false;
  }
  return true;
}

void RiffWaveAudioFile::RewindToMediaData() {
  if (header_.dataOffset <= static_cast<uint64_t>(INT64_MAX)) Seek(static_cast<int64_t>(header_.dataOffset), 0, nullptr);
}

bool RiffWaveAudioFile::PrepareAudioStreaming(uint64_t index, uint32_t sampleRate) {
  return codecPart_ && codecPart_->PrepareStreaming(index, sampleRate);
}

AudioBufferHandle RiffWaveAudioFile::ReadAudioBuffer(uint64_t index) {
  if (!IsMediaQueueEmpty() || !codecPart_ || index != codecPart_->GetStreamIndex() || !GetAudioStream(index))
    return {};
  return codecPart_->ReadBuffer();
}

uint32_t RiffWaveAudioFile::StreamRate() const {
  if (!codecPart_) return 0;
  auto* s = GetAudioStream(codecPart_->GetStreamIndex());
  return s && s->OriginFormat ? s->OriginFormat->GetSampleFreq() : 0;
}

bool RiffWaveAudioFile::SeekTo(const SampleTime& target) {
  auto* s = GetAudioStream(0);
  if (!s || s->Duration.rate != target.rate) return false;
  const int64_t frame = std::min(target.count, s->Duration.count);
  // codecPart_ is not checked here: callers come with a nonzero StreamRate, which implies it is
  // set. A target past the end is held to the duration, a negative one is refused.
  if (frame < 0 || !codecPart_->SeekToFrame(static_cast<uint64_t>(frame))) return false;
  s->ReadPosition = target;
  s->Position = target;
  return true;
}

bool RiffWaveAudioFile::SeekAudio(const SampleTime& time) {
  const uint32_t rate = StreamRate();
  return rate != 0 && SeekTo(SeekTargetAt(rate, time));
}

bool RiffWaveAudioFile::SeekToSeconds(double seconds) {
  const uint32_t rate = StreamRate();
  return rate != 0 && SeekTo(SeekTargetAt(rate, seconds));
}

double RiffWaveAudioFile::GetPrerollSeconds(double position) {
  return codecPart_ ? codecPart_->GetPrerollSeconds(position) : 0.0;
}

SampleTime RiffWaveAudioFile::AlignAudioPosition(const SampleTime& position) {
  return AlignToSampleRate(StreamRate(), position);
}

RationalTime RiffWaveAudioFile::AlignVideoPosition(const RationalTime& position) {
  // The rate comes from the header here, not from the stream's format.
  return AlignToSampleRate(codecPart_ ? header_.SampleRate() : 0, position);
}

double RiffWaveAudioFile::AlignSeconds(double seconds) { return AlignToSampleRate(StreamRate(), seconds); }

}  // namespace media
