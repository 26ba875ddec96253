/*
 * Finds the MPEG audio in a file by peeling tags off both ends, then serves the encoded frames as
 * one audio stream. Opening runs FindMpegData first, because the parser is created over the
 * dataStart_ and dataLength_ it leaves behind. Reads and seeks go through parser_, and the
 * stream's ReadPosition is updated after them. Seeks by time or by seconds turn their target into
 * a sample count at the stream's rate and meet in SeekTo. StreamRate gives 0 without a parser,
 * which makes those seeks fail.
 */
#include "mediafile/mpeg_v1_audio_file.h"

#include <algorithm>
#include <cstring>

#include "mediafile/mpeg1_audio_stream_parser.h"
#include "sample_grid.h"

namespace media {

MpegV1AudioFile::MpegV1AudioFile(std::unique_ptr<fs::IFile> file, const std::wstring& name, uint64_t initialSize)
    : MediaFile(std::move(file), name, initialSize) {
  // Opening waits for this constructor body: a virtual call made while the base is being
  // constructed would not reach OpenStreams here.
  Open();
}

MpegV1AudioFile::~MpegV1AudioFile() { parser_.reset(); }

uint32_t MpegV1AudioFile::ReadAt(uint64_t offset, uint8_t* out, uint32_t n) {
  // Zeroed first, so after a failed or short read the tag comparisons cannot match bytes left from
  // an earlier one.
  std::memset(out, 0, n);
  uint32_t got = 0;
  if (offset > static_cast<uint64_t>(INT64_MAX) || !Seek(static_cast<int64_t>(offset), 0, nullptr) ||
      !Read(out, n, &got))
    return 0;
  return got;
}

bool MpegV1AudioFile::FindMpegData() {
  if (!IsOpen()) return false;
  const uint64_t size = static_cast<uint64_t>(GetFileSize());
  dataStart_ = 0;
  dataLength_ = size;
  id3v1Size_ = id3v2Size_ = lyrics3Size_ = apeSize_ = 0;
  BeginRead();
  uint8_t b[32];
  if (size > 128 && ReadAt(size - 128, b, 3) == 3 && std::memcmp(b, "TAG", 3) == 0) id3v1Size_ = 128;

  // The chain of ID3v2 tags; a tag whose end reaches the end of the file is not passed.
  uint64_t p = 0;
  for (;;) {
    if (ReadAt(p, b, 10) != 10 || std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF || b[6] >= 0x80 ||
        b[7] >= 0x80 || b[8] >= 0x80 || b[9] >= 0x80)
      break;
    // Each size byte carries 7 bits, high byte first. Sizes 300 and 50 give ends at 0 + 10 + 300 =
    // 310 and 310 + 10 + 50 = 370.
    const uint64_t e = p + 10 + ((uint64_t{b[6]} << 21) | (uint64_t{b[7]} << 14) | (uint64_t{b[8]} << 7) | b[9]);
    if (e >= size) break;
    p = e;
  }
  id3v2Size_ = p;

  // At least one byte must remain between the tags. A 110-byte ID3v2 tag plus 128 bytes of ID3v1
  // in a 238-byte file fails on the sum.
  bool ok = id3v1Size_ < dataLength_ && id3v2Size_ < dataLength_ && id3v1Size_ + id3v2Size_ < dataLength_;
  if (ok) {
    dataLength_ -= id3v1Size_ + id3v2Size_;
    dataStart_ = id3v2Size_;
    uint64_t end = dataStart_ + dataLength_;
    if (id3v1Size_ != 0 && end >= 16) {
      // The block ends in six size digits and a nine-byte marker, 15 bytes that the digits do not
      // count: "000100" means 115 bytes in all.
      ReadAt(end - 15, b, 15);
      const bool digits = std::all_of(b, b + 6, [](uint8_t c) { return c >= '0' && c <= '9'; });
      if (digits && std::memcmp(b + 6, "LYRICS20", 8) == 0 && b[14] == '0') {
        uint64_t n = 0;
        for (int i = 0; i < 6; ++i) n = n * 10 + (b[i] - '0');
        lyrics3Size_ = n + 15;
        ok = lyrics3Size_ < dataLength_;
        if (ok) dataLength_ -= lyrics3Size_;
      }
    }
    end = dataStart_ + dataLength_;
    if (ok && end >= 33) {
      ReadAt(end - 32, b, 32);
      if (std::memcmp(b, "APETAGEX", 8) == 0) {
        apeSize_ = uint64_t{b[12]} | (uint64_t{b[13]} << 8) | (uint64_t{b[14]} << 16) | (uint64_t{b[15]} << 24);
        // The stored size, low byte first, leaves out the 32-byte header block, so a stored 1000
        // removes 1032 bytes.
        apeSize_ += 32;
        ok = apeSize_ < dataLength_;
        if (ok) dataLength_ -= apeSize_;
      }
    }
  }
  EndRead();
  return ok;
}

bool MpegV1AudioFile::OpenStreams() {
  if (!FindMpegData()) return false;
  parser_ = Mpeg1AudioStreamParser::Create(this, dataStart_, dataLength_);
  if (!parser_ || !parser_->Open(Mpeg1AudioStreamParser::Estimate)) return false;
  const AudioCodecType type = parser_->GetCodecType();
  const uint32_t rate = parser_->GetSampleFreq(), channels = parser_->GetNumChans();
  if ((type != MP2 && type != MP3) || rate == 0 || channels == 0) return false;
  auto format = std::make_shared<AudioFormat>();
  format->Set(type, rate, channels, parser_->GetCodecParameters());
  streamIndex_ = AddAudioStream(format);
  auto* s = GetAudioStream(streamIndex_);
  if (!s) return false;
  s->ReadPosition = SampleTime(0, rate);
  s->Duration = SampleTime(static_cast<int64_t>(parser_->GetDurationSamples()), rate);
  return true;
}

void MpegV1AudioFile::RewindToMediaData() {
  if (parser_) parser_->SeekToSample(0);
}

bool MpegV1AudioFile::PrepareAudioStreaming(uint64_t index, uint32_t) {
  return index == streamIndex_ && parser_ && parser_->SeekToSample(0);
}

AudioBufferHandle MpegV1AudioFile::ReadAudioBuffer(uint64_t index) {
  if (!IsMediaQueueEmpty() || !IsOpen() || index != streamIndex_ || !GetAudioStream(index) || !parser_) return {};
  AudioBufferHandle frame = parser_->ReadFrame();
  // Taken after the read, so it is the sample just past the returned frame.
  if (frame) GetAudioStream(index)->ReadPosition.count = static_cast<int64_t>(parser_->GetPositionSamples());
  return frame;
}

uint32_t MpegV1AudioFile::StreamRate() const { return parser_ ? parser_->GetSampleFreq() : 0; }

bool MpegV1AudioFile::SeekTo(const SampleTime& target) {
  auto* s = GetAudioStream(streamIndex_);
  if (!IsOpen() || !parser_ || !s || s->Duration.rate != target.rate) return false;
  // A target past the end moves the parser to the end, while the recorded positions keep the
  // requested count.
  if (!parser_->SeekToSample(std::min(target.count, s->Duration.count))) return false;
  s->ReadPosition = target;
  s->Position = target;
  return true;
}

bool MpegV1AudioFile::SeekAudio(const SampleTime& time) {
  const uint32_t rate = StreamRate();
  return rate != 0 && SeekTo(SeekTargetAt(rate, time));
}

bool MpegV1AudioFile::SeekToSeconds(double seconds) {
  const uint32_t rate = StreamRate();
  return rate != 0 && SeekTo(SeekTargetAt(rate, seconds));
}

double MpegV1AudioFile::GetPrerollSeconds(double) {
  const uint32_t rate = StreamRate();
  // A nonzero rate implies that parser_ is set.
  return rate == 0 ? 0.0 : static_cast<double>(parser_->GetPrerollSamples()) / rate;
}

SampleTime MpegV1AudioFile::AlignAudioPosition(const SampleTime& position) {
  return AlignToSampleRate(StreamRate(), position);
}

RationalTime MpegV1AudioFile::AlignVideoPosition(const RationalTime& position) {
  return AlignToSampleRate(StreamRate(), position);
}

double MpegV1AudioFile::AlignSeconds(double seconds) { return AlignToSampleRate(StreamRate(), seconds); }

}  // namespace media
