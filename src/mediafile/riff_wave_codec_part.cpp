/*
 * Handles the data chunk of a WAVE file in two ways: the PCM part turns frame numbers into byte
 * offsets and reads through the file, while the MPEG part leaves the chunk to a parser and copies
 * the position back from it. In both, Init checks the format, adds the file's stream and stores
 * its index, which later reads use to reach the stream record. Init therefore has to succeed
 * before ReadBuffer can deliver anything.
 */
#include "riff_wave_codec_part.h"

#include <algorithm>

#include "mediafile/mpeg1_audio_stream_parser.h"
#include "mediafile/riff_wave_audio_file.h"

namespace media {

// PCM and float data.

bool RiffWavePcmSpecificPart::Init() {
  const WaveHeader& h = file_.GetHeader();
  sampleRate_ = h.SampleRate();
  channels_ = GetWaveNumChannels(h);
  position_ = 0;
  frameBytes_ = GetWaveFrameBytes(h);
  // A zero frame size must stop here, since it is a divisor below and in ReadBuffer. The division
  // drops a partial last frame: 402 bytes of 4-byte frames count as 100.
  if (sampleRate_ == 0 || channels_ == 0 || frameBytes_ == 0) return false;
  totalFrames_ = file_.GetDataBytes() / frameBytes_;
  sample_ = {};
  sample_.bitsPerSample = GetWaveBitsPerSample(h);
  sample_.bytesPerSample = (sample_.bitsPerSample + 7) / 8;
  sample_.isFloat = IsWaveFloatFormat(h);
  const AudioCodecType type = AudioCodecTypeFromSampleType(sample_);
  if (!IsPcmAudioCodecType(type)) return false;
  streamIndex_ = file_.AddAudioStream(std::make_shared<AudioFormat>(type, sampleRate_, channels_));
  auto* s = file_.GetAudioStream(streamIndex_);
  if (!s) return false;
  s->ReadPosition = SampleTime(0, sampleRate_);
  s->Duration = SampleTime(static_cast<int64_t>(totalFrames_), sampleRate_);
  return true;
}

// Moves only position_, which selects the bytes to read. ReadPosition in the stream record gives
// the PTS and the frames remaining, and the caller has to set it to the same frame. With 144000
// frames, 143999 is the last accepted target.
bool RiffWavePcmSpecificPart::SeekToFrame(uint64_t frame) {
  if (!file_.IsOpen() || frame >= totalFrames_) return false;
  position_ = frame;
  return true;
}

AudioBufferHandle RiffWavePcmSpecificPart::ReadBuffer() {
  if (!file_.IsOpen()) return {};
  auto* s = file_.GetAudioStream(streamIndex_);
  if (!s || !s->SourceFormat) return {};
  // Bare counts can be subtracted because Init gives both times the rate sampleRate_; code that
  // sets ReadPosition has to keep that rate.
  const int64_t remaining = s->Duration.count - s->ReadPosition.count;
  if (remaining <= 0) return {};
  const uint64_t asked = s->BufferFrames != 0 ? static_cast<uint64_t>(s->BufferFrames) : file_.GetDefaultBufferFrames();
  // The smallest of what is left, what is wanted and what fits the cap; 65535-byte frames are cut
  // to 16777216 / 65535 = 256.
  const uint64_t count =
      std::min({static_cast<uint64_t>(remaining), asked, static_cast<uint64_t>(kMaxReadBytes / frameBytes_)});
  AudioBufferHandle buffer = AudioBuffer::CreateWithFrames(s->SourceFormat, static_cast<int64_t>(count));
  if (!buffer || !buffer->GetData()) return buffer;
  const uint64_t offset = file_.GetHeader().dataOffset + position_ * frameBytes_;
  uint32_t got = 0;
  // The outcome is kept in ok so that EndRead follows BeginRead on failure too.
  file_.BeginRead();
  const bool ok = offset <= static_cast<uint64_t>(INT64_MAX) && file_.Seek(static_cast<int64_t>(offset), 0, nullptr) &&
                  file_.Read(buffer->GetData(), static_cast<uint32_t>(buffer->GetDataSize()), &got);
  file_.EndRead();
  if (!ok) return {};
  // Only whole frames that were read leave the reader (the file may be shorter than it claims).
  const uint64_t frames = std::min<uint64_t>(got / frameBytes_, count);
  if (frames == 0) return {};
  if (frames < count) buffer->ResizeFrames(static_cast<int64_t>(frames));
  buffer->SetPtsFrom(s->ReadPosition);
  // Both positions advance by the frames delivered, not those asked for, which keeps them in step
  // after a short read.
  s->ReadPosition.count += static_cast<int64_t>(frames);
  position_ += frames;
  return buffer;
}

SampleCounter RiffWavePcmSpecificPart::GetPosition() {
  return file_.IsOpen() ? static_cast<int64_t>(position_) : 0;
}

// MPEG audio in a WAVE file.

RiffWaveMpeg1SpecificPart::RiffWaveMpeg1SpecificPart(RiffWaveAudioFile& file) : RiffWaveCodecSpecificPart(file) {
  const WaveHeader& h = file.GetHeader();
  sampleRate_ = h.SampleRate();
  channels_ = GetWaveNumChannels(h);
  // Tag 0x50 can carry either layer, so the kind is used and not the tag. Other kinds get a type
  // that Init rejects.
  switch (GetWaveFormatKind(h)) {
    case WaveFormatKind::Mpeg:
      codecType_ = MP2;
      break;
    case WaveFormatKind::MpegLayer3:
      codecType_ = MP3;
      break;
    default:
      codecType_ = AudioCodecUndefined;
  }
  parser_ = Mpeg1AudioStreamParser::Create(&file, h.dataOffset, file.GetDataBytes());
}

RiffWaveMpeg1SpecificPart::~RiffWaveMpeg1SpecificPart() {
  // Closed explicitly because parser_ is shared: dropping this reference alone would not end a
  // parser also held elsewhere.
  if (parser_) parser_->Close();
  parser_.reset();
}

bool RiffWaveMpeg1SpecificPart::Init() {
  if (sampleRate_ == 0 || channels_ == 0 || (codecType_ != MP2 && codecType_ != MP3) || !parser_) return false;
  if (!parser_->Open(Mpeg1AudioStreamParser::Estimate)) return false;
  if (parser_->GetNumChans() != channels_ || parser_->GetSampleFreq() != sampleRate_) return false;
  streamIndex_ = file_.AddAudioStream(
      std::make_shared<AudioFormat>(codecType_, sampleRate_, channels_, parser_->GetCodecParameters()));
  auto* s = file_.GetAudioStream(streamIndex_);
  if (!s) return false;
  s->ReadPosition = SampleTime(0, sampleRate_);
  s->Duration = SampleTime(static_cast<int64_t>(parser_->GetDurationSamples()), sampleRate_);
  return true;
}

bool RiffWaveMpeg1SpecificPart::Usable() {
  return file_.IsOpen() && file_.GetAudioStream(streamIndex_) && parser_;
}

bool RiffWaveMpeg1SpecificPart::PrepareStreaming(uint64_t, uint32_t) {
  return parser_ && parser_->SeekToSample(0);
}

// Unlike the PCM part, this does not compare the target with the duration; a target past the end
// is left to the parser.
bool RiffWaveMpeg1SpecificPart::SeekToFrame(uint64_t frame) {
  return Usable() && frame <= static_cast<uint64_t>(INT64_MAX) && parser_->SeekToSample(static_cast<int64_t>(frame));
}

AudioBufferHandle RiffWaveMpeg1SpecificPart::ReadBuffer() {
  if (!Usable()) return {};
  AudioBufferHandle frame = parser_->ReadFrame();
  if (frame) file_.GetAudioStream(streamIndex_)->ReadPosition.count = static_cast<int64_t>(parser_->GetPositionSamples());
  return frame;
}

double RiffWaveMpeg1SpecificPart::GetPrerollSeconds(double) {
  if (!parser_ || sampleRate_ == 0) return 0.0;
  return static_cast<double>(parser_->GetPrerollSamples()) / sampleRate_;
}

SampleCounter RiffWaveMpeg1SpecificPart::GetPosition() {
  return Usable() ? static_cast<int64_t>(parser_->GetPositionSamples()) : 0;
}

uint32_t RiffWaveMpeg1SpecificPart::GetFrameGranularity() { return Usable() ? parser_->GetSamplesPerFrame() : 1; }

}  // namespace media
