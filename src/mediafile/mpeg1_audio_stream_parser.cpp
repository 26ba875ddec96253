/*
 * Locates MPEG audio frames in a byte range of a file, works out whether their size is constant or
 * variable, and delivers them one by one with time stamps. Open runs Scan, which uses FrameScan to
 * sample the head and tail or to index the whole stream. SeekToSample then turns a sample into a
 * byte offset, by index or by arithmetic, and ReadFrame continues from there. After Scan, stream
 * offsets count from the first frame, which firstFrameOffset_ places inside the range. Seeking and
 * reading need a successful Open.
 */
#include "mediafile/mpeg1_audio_stream_parser.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "media/mpeg_decoder.h"
#include "media/mpeg_parameters.h"

namespace media {

namespace {

// ReadChunk ends its reads at multiples of this file position.
constexpr uint64_t kChunkBytes = 16384;
// Used as the frame limit of a sampling pass, as the size of the tail sample and as the length
// below which no tail sample is taken.
constexpr uint64_t kProbeFrames = 100;
// The scan gives up at the 50th request for more data in a row, that is after at most 50 * 16384 =
// 819200 bytes without a result.
constexpr int kMaxMoreInRow = 50;
// Above the longest MPEG audio frame (MPEG-2 layer II at 8 kHz and 160 kbit/s: 2881 bytes).
constexpr size_t kMaxFrameBytes = 4096;
// One Open feeds the decoder at most this multiple of the data length (plus a fixed allowance), so
// false syncs that keep restarting the scan cannot make it quadratic.
constexpr uint64_t kParseBudgetFactor = 8;
constexpr uint64_t kParseBudgetExtra = 64 * kChunkBytes;

}  // namespace

// Outcome of one FrameScan. Positions count from the stream base in force during the scan,
// dataStart_ + firstFrameOffset_, except firstReported.
struct Mpeg1AudioStreamParser::ScanResult {
  uint64_t count = 0;
  uint64_t firstPos = 0;
  // Position as the decoder gave it, counted from its last reset; needed to step past a rejected
  // first frame.
  uint64_t firstReported = 0;
  uint32_t firstLen = 0;
  uint64_t lastEnd = 0;
  bool haveEnd = false;
  uint64_t maxGap = 0;
  uint32_t lastPadding = 0;
  uint32_t firstBitrate = 0;
  bool vbr = false;
  // Bytes passed over by restarts. It is the one value that a restart keeps.
  uint64_t skipped = 0;
};

std::shared_ptr<Mpeg1AudioStreamParser> Mpeg1AudioStreamParser::Create(IAbstractFileReader* reader,
                                                                       uint64_t dataStart,
                                                                       uint64_t dataLength) {
  return std::shared_ptr<Mpeg1AudioStreamParser>(new Mpeg1AudioStreamParser(reader, dataStart, dataLength));
}

Mpeg1AudioStreamParser::Mpeg1AudioStreamParser(IAbstractFileReader* reader, uint64_t dataStart,
                                               uint64_t dataLength)
    : reader_(reader), dataStart_(dataStart), dataLength_(dataLength), decoder_(MPEG::Decoder::Create()) {
  Close();
}

Mpeg1AudioStreamParser::~Mpeg1AudioStreamParser() { Close(); }

// Resets the format and read state but not index_, which Open empties itself. dataLength_ keeps
// whatever Scan trimmed off.
void Mpeg1AudioStreamParser::Close() {
  version_ = 0;
  layer_ = 0;
  sampleRate_ = samplesPerFrame_ = channels_ = bitRate_ = frameLength_ = 0;
  kind_ = KindUnknown;
  firstFrameOffset_ = 0;
  codecParameters_.reset();
  codecType_ = 0;
  format_.reset();
  frameCount_ = totalSamples_ = nextFrame_ = 0;
  decoderOrigin_ = chunkStart_ = nextChunkStart_ = 0;
  // Swapping with a temporary releases the memory, which clear() would keep.
  std::vector<uint8_t>().swap(readAhead_);
  readOffset_ = fedBytes_ = 0;
  error_ = false;
}

// Tests for nonzero values only, so Scan gives variable streams a bit rate and frame length of 1
// to pass here.
bool Mpeg1AudioStreamParser::FormatSet() const {
  return sampleRate_ && samplesPerFrame_ && frameLength_ && channels_ && bitRate_ && kind_;
}

uint32_t Mpeg1AudioStreamParser::GetPrerollSamples() {
  if (error_ || !samplesPerFrame_) return 0;
  // With 1152 samples per frame, layer III gives 3456 samples and the other layers 2304.
  return (layer_ == 3 ? 3 : 2) * samplesPerFrame_;
}

// Reads from a stream offset up to the next chunk boundary of the file: at position 20000 it asks
// for 12768 bytes and ends at 32768. A short read counts as success with fewer bytes; no bytes at
// all is a failure with an empty result.
bool Mpeg1AudioStreamParser::ReadChunk(uint64_t offset, uint64_t end, std::vector<uint8_t>* out) {
  out->clear();
  if (!reader_) return false;
  const uint64_t base = dataStart_ + firstFrameOffset_;
  const uint64_t stop = std::min(dataStart_ + dataLength_, base + end);
  const uint64_t at = base + offset;
  // Seek takes a signed position, so larger offsets are turned away before the cast.
  if (at >= stop || at > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
  const uint64_t size = std::min((at / kChunkBytes + 1) * kChunkBytes, stop) - at;
  out->resize(size);
  uint32_t got = 0;
  reader_->BeginRead();
  // The outcome is kept in ok so that EndRead is reached after a failure as well.
  const bool ok = reader_->IsOpen() && reader_->Seek(static_cast<int64_t>(at), 0, nullptr) &&
                  reader_->Read(out->data(), static_cast<uint32_t>(size), &got) && got > 0;
  reader_->EndRead();
  out->resize(ok ? std::min<uint64_t>(got, size) : 0);
  return ok;
}

// Serves three kinds of pass: the first one takes the format, a probe samples frames elsewhere,
// and an index pass records where each frame starts. It fails when no frame is found, the decoder
// refuses, the budget is spent or too much data yields nothing.
bool Mpeg1AudioStreamParser::FrameScan(uint64_t start, uint64_t length, uint64_t limit, bool buildIndex,
                                       bool takeFormat, ScanResult* r) {
  if (!decoder_) return false;
  // Index entries are offsets from the first frame, so an index must cover the stream from its
  // start to its end.
  if (buildIndex && (start != 0 || length != StreamEnd())) return false;
  const uint64_t end = start + length;
  // Only the first pass checks that the second frame follows the first, and only a probe refuses a
  // first frame of another format: those are the scans that restart.
  const bool secondCheck = start == 0 && !buildIndex;
  const bool probe = !takeFormat && !buildIndex;
  // The bytes read since the decoder's origin while a restart is still possible: a restart feeds
  // them again instead of reading them again.
  std::vector<uint8_t> window;
  std::vector<uint8_t> chunk;
  uint64_t windowStart = start;
  *r = ScanResult{};
  // Later passes compare against the bit rate of the first pass, so a change between head and tail
  // counts as variable.
  if (!takeFormat) r->firstBitrate = bitRate_;

  auto fail = [&] {
    if (buildIndex) index_.clear();
    return false;
  };
  auto finish = [&] {
    if (r->count == 0) return fail();
    // Adds a closing entry for the end of the last frame. Frames of 417 and 418 bytes give 0, 417,
    // 835, so entry i + 1 minus entry i is the size of frame i.
    if (buildIndex) index_.push_back(r->lastEnd - r->firstPos);
    return true;
  };

  for (;;) {
    // A restart discards the frames counted so far and resumes behind the rejected sync.
    const uint64_t origin = start + r->skipped;
    decoder_->Reset(false);
    if (buildIndex) index_.clear();
    r->count = 0;
    r->firstPos = r->firstReported = r->lastEnd = r->maxGap = 0;
    r->firstLen = 0;
    r->haveEnd = false;
    if (takeFormat) {
      minLength_ = maxLength_ = 0;
      r->lastPadding = 0;
      r->firstBitrate = 0;
      r->vbr = false;
    }
    // Bytes that were already read stay usable if the new origin lies inside the window; the part
    // before it is cut off so that the window begins at the origin.
    if (origin >= windowStart + window.size()) {
      window.clear();
      windowStart = origin;
    } else if (origin > windowStart) {
      window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(origin - windowStart));
      windowStart = origin;
    }
    uint64_t fed = origin;
    int moreInRow = 0;
    bool restart = false;
    while (!restart) {
      // A restart is possible until the second frame is checked, or in a probe until the first
      // frame is accepted. After that only the current chunk is kept.
      const bool keepWindow = (secondCheck && r->count < 2) || (probe && r->count == 0);
      const uint8_t* piece = nullptr;
      size_t n = 0;
      if (fed < windowStart + window.size()) {
        piece = window.data() + (fed - windowStart);
        n = static_cast<size_t>(std::min<uint64_t>(windowStart + window.size() - fed, kChunkBytes));
      } else {
        // Running out of data and a failed read are treated alike: what was found so far stands if
        // there is at least one frame.
        if (fed >= end || !ReadChunk(fed, end, &chunk)) return finish();
        if (!keepWindow) {
          window.clear();
          windowStart = fed;
        }
        window.insert(window.end(), chunk.begin(), chunk.end());
        // Taken after the insert, which may have moved the window's storage.
        piece = window.data() + (fed - windowStart);
        n = chunk.size();
      }
      // The budget is shared by the passes of one Open, and bytes fed again after a restart count
      // again.
      if (parseBudget_ < n) return fail();
      parseBudget_ -= n;
      fed += n;
      int res = decoder_->ParseFrame(piece, n);
      for (;;) {
        if (res == MPEG::kCodeRefused) return fail();
        if (res == MPEG::kCodeMore) {
          if (++moreInRow >= kMaxMoreInRow) return fail();
          // Tested only when the decoder wants more data, so frames already in the fed piece are
          // still counted and count can end above limit.
          if (!buildIndex && r->count >= limit) return true;
          break;
        }
        moreInRow = 0;
        if (res == MPEG::kCodeOk) {
          const MPEG::FrameInfo* info = decoder_->GetFrameInfo();
          // A result without rate, bit rate or size is skipped and the decoder asked again.
          if (info->SampleRate > 0 && info->Bitrate > 0 && info->FrameSize > 0) {
            const uint64_t reported = static_cast<uint64_t>(info->FramePosition);
            const uint64_t p = origin + reported;
            const uint32_t len = static_cast<uint32_t>(info->FrameSize);
            const uint32_t br = static_cast<uint32_t>(info->Bitrate);
            if (r->count == 0) {
              if (probe && (info->Layer != layer_ || static_cast<uint32_t>(info->SampleRate) != sampleRate_ ||
                            static_cast<uint32_t>(info->Channels) != channels_)) {
                // Resumes one byte after the rejected header: with start 1000 and a header
                // reported at 20, the next origin is 1021.
                r->skipped += reported + 1;
                restart = true;
                break;
              }
              r->firstPos = p;
              r->firstReported = reported;
              r->firstLen = len;
              if (takeFormat) {
                version_ = static_cast<int16_t>(info->Version);
                layer_ = info->Layer;
                sampleRate_ = static_cast<uint32_t>(info->SampleRate);
                bitRate_ = br;
                samplesPerFrame_ = static_cast<uint32_t>(info->SamplesPerFrame);
                channels_ = static_cast<uint32_t>(info->Channels);
                r->firstBitrate = br;
                minLength_ = maxLength_ = len;  // replaced by the second frame's length
                codecType_ = 0;
                codecParameters_.reset();
                // For other layers the codec type stays 0 and there are no codec parameters.
                if (layer_ == 2 || layer_ == 3) {
                  codecType_ = layer_ == 2 ? MP2 : MP3;
                  codecParameters_ = CreateCodecParameters(static_cast<int32_t>(codecType_));
                  if (auto* mpeg = dynamic_cast<MpegAudioCodecParametersBase*>(codecParameters_.get())) {
                    mpeg->BitRate = br;
                    mpeg->PaddingBytes = info->Padding;
                    mpeg->Flags = static_cast<uint16_t>(info->Flags &
                                                        (MpegCopyright | MpegOriginal | MpegCrcProtected));
                    mpeg->Version = static_cast<uint8_t>(info->Version);
                    mpeg->Mode = static_cast<uint8_t>(info->Mode & 3);
                    mpeg->Emphasis = static_cast<uint8_t>(info->Emphasis & 3);
                  }
                }
              } else if (br != r->firstBitrate) {
                r->vbr = true;
                // Scan needs only the flag from a probe, so that pass can end here; an index pass
                // goes on to collect the remaining frames.
                if (!buildIndex) return true;
              }
            } else {
              if (r->count == 1) {
                // A first frame at 100 with 417 bytes must be followed by one at 517. Anything
                // else means that the first was a false sync, and the search resumes one byte
                // after it.
                if (secondCheck && p != r->firstPos + r->firstLen) {
                  r->skipped += r->firstReported + 1;
                  restart = true;
                  break;
                }
                // The range of lengths starts over here, so the first frame does not count:
                // lengths 300, 417 and 418 give 417 to 418.
                if (takeFormat) minLength_ = maxLength_ = len;
              }
              // Without takeFormat the range of the first pass is still in place and is widened,
              // so Scan compares lengths from both ends of the stream.
              minLength_ = minLength_ ? std::min(minLength_, len) : len;
              maxLength_ = std::max(maxLength_, len);
              if (br != r->firstBitrate) {
                r->vbr = true;
                if (!buildIndex) return true;
              }
              if (p > r->lastEnd) r->maxGap = std::max(r->maxGap, p - r->lastEnd);
            }
            ++r->count;
            r->lastPadding = info->Padding;
            r->lastEnd = p + len;
            r->haveEnd = true;
            if (buildIndex) index_.push_back(p - r->firstPos);
          }
        }
        // Passing no data asks for the next result from the bytes that the decoder already holds.
        res = decoder_->ParseFrame(nullptr, 0);
      }
    }
  }
}

// Decides kind_, the usable length and the frame count. If the head looks constant, a sample near
// the end must confirm it; otherwise the stream gets a full index, which CbrOnly mode rules out.
bool Mpeg1AudioStreamParser::Scan() {
  const bool full = scanMode_ == FullIndex;
  ScanResult a;
  // Zero during the first pass, so that its offsets count from the start of the data.
  firstFrameOffset_ = 0;
  if (!FrameScan(0, dataLength_, full ? std::numeric_limits<uint64_t>::max() : kProbeFrames, full, true, &a))
    return false;
  firstFrameOffset_ = a.firstPos;
  if (firstFrameOffset_ >= dataLength_) return false;
  bool indexBuilt = full;
  bool vbr = a.vbr;
  // End of the last frame found, as a stream offset (the first pass counted from the data start).
  bool haveEnd = a.haveEnd;
  // Rebases to the first frame: a frame start of 100 and an end of 5000 become an end of 4900.
  uint64_t lastEnd = a.lastEnd - firstFrameOffset_;
  uint32_t lastPadding = a.lastPadding;

  auto fullIndexScan = [&]() {
    ScanResult c;
    if (!FrameScan(0, StreamEnd(), std::numeric_limits<uint64_t>::max(), true, false, &c)) return false;
    indexBuilt = true;
    vbr = vbr || c.vbr;
    haveEnd = c.haveEnd;
    lastEnd = c.lastEnd;
    lastPadding = c.lastPadding;
    // If this pass accepted a later first frame, the base moves there. The index entries are
    // already relative to that frame, so only lastEnd is adjusted.
    if (c.firstPos) {
      firstFrameOffset_ += c.firstPos;
      lastEnd -= c.firstPos;
    }
    return true;
  };

  if (!vbr && !indexBuilt && minLength_ + maxLength_ > 0) {
    // Data length divided by the mean frame length: 1000000 bytes with frames of 417 and 418 give
    // 2000000 / 835 = 2395 frames.
    const uint64_t estimate = 2 * dataLength_ / (uint64_t{minLength_} + maxLength_);
    // Shorter streams are not sampled again, since the first pass reads about this many frames.
    if (estimate > kProbeFrames) {
      const uint64_t skipFrames = std::max<uint64_t>(estimate - kProbeFrames, kProbeFrames);
      // When lengths vary, the bit rate gives the distance: 2295 frames at 128 kbit/s, 1152
      // samples and 44100 Hz take 959216 bytes.
      const uint64_t skipBytes =
          minLength_ != maxLength_
              ? (uint64_t{bitRate_} * 1000 * samplesPerFrame_ * skipFrames / sampleRate_) / 8
              : uint64_t{minLength_} * skipFrames;
      // In that example the tail is 100 * 417 = 41700 bytes, so the probe starts at 1000000 -
      // 41700 = 958300.
      const uint64_t tail = kProbeFrames * minLength_;
      // The skip estimate runs past the end on long streams (the frame-count estimate is a little
      // high): the probe then starts 100 frames before the end, not at the estimate.
      const uint64_t probeStart =
          tail + skipBytes < dataLength_ || tail < dataLength_ ? dataLength_ - tail : skipBytes;
      ScanResult b;
      const bool found = probeStart < StreamEnd() &&
                         FrameScan(probeStart, StreamEnd() - probeStart, kProbeFrames, false, false, &b);
      if (found) {
        vbr = b.vbr;
        haveEnd = b.haveEnd;
        lastEnd = b.lastEnd;
        lastPadding = b.lastPadding;
      } else {
        // Frames followed by a failure mean that the stream itself could not be parsed, and an
        // index pass would not help. With no frame at all near the end, the index pass decides
        // instead.
        if (b.count > 0 || scanMode_ == CbrOnly) return false;
        if (!fullIndexScan()) return false;
      }
    }
  }

  if (vbr) {
    if (scanMode_ == CbrOnly) return false;
    kind_ = Vbr;
    // Placeholders to satisfy FormatSet; offsets in a variable stream come from the index.
    bitRate_ = 1;
    frameLength_ = 1;
    if (!indexBuilt && !fullIndexScan()) return false;
  } else {
    // Bytes behind the last frame found are cut off, so they do not enter the frame count below.
    if (haveEnd && firstFrameOffset_ + lastEnd < dataLength_) dataLength_ = firstFrameOffset_ + lastEnd;
    // Differing lengths mean padding comes and goes. With equal lengths the last frame's padding
    // tells the two fixed kinds apart.
    kind_ = minLength_ != maxLength_ ? PaddedCbr : (lastPadding ? FixedPadded : FixedUnpadded);
    frameLength_ = minLength_;
    if (!frameLength_) return false;
  }
  if (indexBuilt) {
    if (index_.empty()) return false;
    // The closing entry is not a frame.
    frameCount_ = index_.size() - 1;
    totalSamples_ = frameCount_ * samplesPerFrame_;
    if (firstFrameOffset_ + index_.back() < dataLength_) dataLength_ = firstFrameOffset_ + index_.back();
    return true;
  }
  const uint64_t length = dataLength_ - firstFrameOffset_;
  if (kind_ == PaddedCbr) {
    // Bytes per frame multiplied by the sample rate, which keeps the fraction: 128 kbit/s and 1152
    // samples give 18432000, or 417.96 bytes at 44100 Hz. 1000000 bytes then hold 2392 frames.
    const uint64_t bytesPerFrameTimesRate = (uint64_t{bitRate_} * samplesPerFrame_ / 8) * 1000;
    frameCount_ = (length + 1) * sampleRate_ / bytesPerFrameTimesRate;
  } else {
    frameCount_ = length / frameLength_;
  }
  totalSamples_ = frameCount_ * samplesPerFrame_;
  return true;
}

// Leaves the parser closed when it fails. On success the read position is at the first frame and
// format_ is set.
bool Mpeg1AudioStreamParser::Open(int32_t scanMode) {
  if (sampleRate_) Close();
  index_.clear();
  bool usable = reader_ && decoder_ && dataLength_ > 0 && reader_->IsOpen();
  if (usable) {
    reader_->BeginRead();
    usable = reader_->Seek(static_cast<int64_t>(dataStart_), 0, nullptr);
    reader_->EndRead();
  }
  if (!usable) {
    Close();
    return false;
  }
  scanMode_ = scanMode;
  decoder_->Reset(false);
  // For 1000000 bytes this allows 8000000 + 1048576 bytes over the passes of this call.
  parseBudget_ = kParseBudgetFactor * dataLength_ + kParseBudgetExtra;
  if (!Scan() || firstFrameOffset_ > dataLength_) {
    Close();
    index_.clear();
    return false;
  }
  reader_->BeginRead();
  const bool seeked = reader_->Seek(static_cast<int64_t>(dataStart_ + firstFrameOffset_), 0, nullptr);
  reader_->EndRead();
  if (!seeked) {
    Close();
    return false;
  }
  nextFrame_ = 0;
  // The scans left the decoder somewhere in the stream, so it is reset before the first read.
  ResetReadState(0);
  format_ = std::make_shared<AudioFormat>();
  format_->SetCodecType(static_cast<int32_t>(codecType_));
  format_->SetSampleFreq(sampleRate_);
  format_->SetNumChans(channels_);
  format_->SetCodecParameters(codecParameters_);
  return true;
}

// Puts the read position and the decoder's zero point at the same stream offset; SequentialRead
// adds the two together. Also lifts error_, which lets a seek recover from a failed read. The
// caller sets nextFrame_ to match.
void Mpeg1AudioStreamParser::ResetReadState(uint64_t offset) {
  decoderOrigin_ = chunkStart_ = nextChunkStart_ = offset;
  readAhead_.clear();
  readOffset_ = fedBytes_ = 0;
  error_ = false;
  decoder_->Reset(false);
}

// Moves *offset forward to the start of a run of frames, or to the end of the stream when too
// little is left. It fails if a window that does not reach the end holds no such run.
bool Mpeg1AudioStreamParser::FindFrameBoundary(uint64_t* offset) {
  const uint64_t end = StreamEnd();
  if (*offset >= end) {
    *offset = end;
    return true;
  }
  // Eight frame lengths but at least one chunk, cut to what is left: a length of 417 gives 3336,
  // so 16384 is used.
  const uint64_t window =
      std::min<uint64_t>(std::max<uint64_t>(8 * uint64_t{frameLength_}, kChunkBytes), end - *offset);
  if (window < 3 * uint64_t{frameLength_}) {
    *offset = end;
    return true;
  }
  std::vector<uint8_t> data, chunk;
  // Takes several rounds when the window crosses a chunk boundary.
  while (data.size() < window) {
    if (!ReadChunk(*offset + data.size(), *offset + window, &chunk)) return false;
    data.insert(data.end(), chunk.begin(), chunk.end());
  }
  size_t at = 0;
  if (decoder_->FindStreamStart(data.data(), data.size(), &at, 3) == MPEG::kCodeOk) {
    *offset += at;
    return true;
  }
  // Fewer than three frames are left: the boundary is the end of the data.
  if (*offset + window == end) {
    *offset = end;
    return true;
  }
  return false;
}

// Goes to the start of the frame that contains the sample: with 1152 samples per frame, 3000 leads
// to frame 2 and the next buffer starts at 2304. Negative samples count as 0 and those past the
// end as the end.
bool Mpeg1AudioStreamParser::SeekToSample(int64_t sample) {
  if (!reader_ || !reader_->IsOpen() || !dataLength_ || !decoder_ || !FormatSet()) return false;
  const uint64_t s = std::min<uint64_t>(sample < 0 ? 0 : static_cast<uint64_t>(sample), totalSamples_);
  const uint64_t target = s / samplesPerFrame_;
  // A seek to the next frame keeps the read state, unless a read failed there.
  if (target == nextFrame_ && !error_) return true;
  uint64_t offset = 0;
  if (IndexUsable()) {
    // The last entry is the end of the stream, so a seek to the end is valid and the next read
    // returns nothing.
    offset = index_[std::min<uint64_t>(target, index_.size() - 1)];
  } else if (kind_ == FixedPadded || kind_ == FixedUnpadded) {
    offset = uint64_t{frameLength_} * target;
  } else if (kind_ == PaddedCbr) {
    const uint64_t estimate = (uint64_t{bitRate_} * 1000 * samplesPerFrame_ * target / sampleRate_) / 8;
    // The estimate may fall just behind the frame's start, so the search begins slightly earlier.
    // For frame 10 of the example stream, 4179 - 100 = 4079 is still past the start of frame 9.
    const uint64_t backOff = std::min<uint64_t>(frameLength_ / 2, 100);
    offset = estimate > backOff ? estimate - backOff : 0;
    if (!FindFrameBoundary(&offset)) return false;
  } else {
    return false;
  }
  if (offset > StreamEnd()) return false;
  // State changes only once the offset is known, so a seek that failed above leaves reading where
  // it was.
  nextFrame_ = target;
  ResetReadState(offset);
  return true;
}

// After this call readAhead_ holds the stream bytes from chunkStart_ up to nextChunkStart_, with
// none of them consumed or given to the decoder.
bool Mpeg1AudioStreamParser::NextReadChunk() {
  const bool ok = ReadChunk(nextChunkStart_, StreamEnd(), &readAhead_);
  // A failed read leaves an empty chunk with nothing pending, so reads after the end stay empty.
  chunkStart_ = nextChunkStart_;
  nextChunkStart_ += readAhead_.size();
  readOffset_ = fedBytes_ = 0;
  return ok;
}

// Joins the part of a frame kept from earlier chunks with the part in the current one; either may
// be empty. nextFrame_ advances only on success, after it has set the time stamp: frame 3 with
// 1152 samples gets 3456.
AudioBufferHandle Mpeg1AudioStreamParser::MakeFrame(const uint8_t* front, size_t frontBytes,
                                                    const uint8_t* back, size_t backBytes) {
  AudioBufferHandle buffer = AudioBuffer::CreateWithBytes(format_, frontBytes + backBytes);
  if (!buffer || buffer->GetDataSize() != frontBytes + backBytes) return {};
  if (frontBytes) std::memcpy(buffer->GetData(), front, frontBytes);
  if (backBytes) std::memcpy(buffer->GetData() + frontBytes, back, backBytes);
  buffer->SetPts(static_cast<int64_t>(nextFrame_ * samplesPerFrame_));
  ++nextFrame_;
  return buffer;
}

// An empty handle stands for the end of the data as well as for a failure.
AudioBufferHandle Mpeg1AudioStreamParser::ReadFrame() {
  if (!reader_ || !reader_->IsOpen() || !FormatSet() || error_ || !format_) return {};
  return IndexUsable() ? IndexedRead() : SequentialRead();
}

// Does not seek: a frame starts where the one before ended, so the read position is right as long
// as nextFrame_ and ResetReadState's offset were set together.
AudioBufferHandle Mpeg1AudioStreamParser::IndexedRead() {
  const uint64_t i = nextFrame_;
  // The closing entry has no successor, so reaching it means the end.
  if (i + 1 >= index_.size()) return {};
  const size_t size = static_cast<size_t>(index_[i + 1] - index_[i]);
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  // A frame may cross a chunk boundary and is then collected in pieces.
  while (bytes.size() < size) {
    if (readOffset_ >= readAhead_.size() && !NextReadChunk()) return {};
    const size_t n = std::min(size - bytes.size(), readAhead_.size() - readOffset_);
    bytes.insert(bytes.end(), readAhead_.begin() + static_cast<std::ptrdiff_t>(readOffset_),
                 readAhead_.begin() + static_cast<std::ptrdiff_t>(readOffset_ + n));
    readOffset_ += n;
  }
  fedBytes_ = readAhead_.size();
  return MakeFrame(bytes.data(), bytes.size(), nullptr, 0);
}

// Lets the decoder find the next frame and copies its bytes from the read-ahead data. The decoder
// reports only positions, so the bytes it has passed must be kept here until the frame is
// complete.
AudioBufferHandle Mpeg1AudioStreamParser::SequentialRead() {
  // Bytes of earlier chunks that may hold the start of the next frame; older junk is dropped.
  std::vector<uint8_t> appended;
  int res;
  // Hands over just the part the decoder has not had; feeding bytes twice would shift the
  // positions it reports.
  if (fedBytes_ < readAhead_.size()) {
    res = decoder_->ParseFrame(readAhead_.data() + fedBytes_, readAhead_.size() - fedBytes_);
    fedBytes_ = readAhead_.size();
  } else {
    res = decoder_->ParseFrame(nullptr, 0);
  }
  for (;;) {
    if (res == MPEG::kCodeMore) {
      // The unread rest of this chunk may begin the next frame, so it is saved before
      // NextReadChunk replaces the buffer.
      appended.insert(appended.end(), readAhead_.begin() + static_cast<std::ptrdiff_t>(readOffset_),
                      readAhead_.end());
      if (appended.size() > kMaxFrameBytes)
        appended.erase(appended.begin(), appended.end() - static_cast<std::ptrdiff_t>(kMaxFrameBytes));
      readOffset_ = readAhead_.size();
      if (!NextReadChunk()) return {};  // end of the data
      res = decoder_->ParseFrame(readAhead_.data(), readAhead_.size());
      fedBytes_ = readAhead_.size();
      continue;
    }
    // Not a complete frame yet; asking again without new data continues the parse.
    if (res == MPEG::kCodeFirstHeader) {
      res = decoder_->ParseFrame(nullptr, 0);
      continue;
    }
    if (res != MPEG::kCodeOk) {
      error_ = true;
      return {};
    }
    break;
  }
  const MPEG::FrameInfo* info = decoder_->GetFrameInfo();
  // f is where the frame starts and r where reading stands, both as stream offsets.
  const uint64_t f = decoderOrigin_ + static_cast<uint64_t>(info->FramePosition);
  const uint64_t r = chunkStart_ + readOffset_;
  const size_t length = static_cast<size_t>(info->FrameSize);
  size_t back = 0;
  if (!appended.empty() && f < r) {
    // With r at 16384 and a 417-byte frame starting at 16300, 84 bytes come from appended and 333
    // from the current chunk.
    back = static_cast<size_t>(r - f);
    // Rejects a frame that starts before the bytes kept or ends before the read position, where
    // the subtraction below would wrap.
    if (back > appended.size() || length < back) {
      error_ = true;
      return {};
    }
  } else {
    if (f < r) {
      error_ = true;
      return {};
    }
    // Skips bytes between frames that belong to none.
    readOffset_ += static_cast<size_t>(f - r);
  }
  const size_t need = length - back;
  // The offset is compared first because the subtraction is unsigned and would wrap. The rest of
  // the frame must lie wholly in the current chunk.
  if (readOffset_ > readAhead_.size() || readAhead_.size() - readOffset_ < need) {
    error_ = true;
    return {};
  }
  const uint8_t* rest = readAhead_.data() + readOffset_;
  readOffset_ += need;
  // The saved bytes end exactly where the current chunk begins, so the frame's first part is the
  // last back bytes of appended.
  AudioBufferHandle frame = MakeFrame(appended.data() + appended.size() - back, back, rest, need);
  if (!frame) error_ = true;
  return frame;
}

}  // namespace media
