/*
 * Compares Mpeg1AudioStreamParser with WalkFrames, a second header walk written for these tests:
 * the parser has to return the same frame bytes and lengths, with timestamps that follow from the
 * frame number. Streams come from the encoder, the lame command or hand-built bytes; Fixtures
 * keeps the named ones for the whole run, so tests copy a stream before changing it. Make writes
 * bytes to a file and ties a reader and a parser to it. Both readers count the bytes they deliver,
 * which lets tests put limits on how much opening and reading may cost.
 */
#include "mediafile/mpeg1_audio_stream_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base_testing/process_memory.h"
#include "base_testing/temp_folder.h"
#include "media/mpeg_encoder.h"
#include "media/mpeg_encoder_params.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads a file on disk and counts the bytes it hands out.
class CountingFileReader : public IAbstractFileReader {
 public:
  // A path that cannot be opened leaves file_ null. IsOpen then reports false, Tell returns -1,
  // and Seek and Read fail without touching the stream.
  explicit CountingFileReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~CountingFileReader() override {
    if (file_) std::fclose(file_);
  }
  void BeginRead() override {}
  void EndRead() override {}
  bool IsOpen() override { return file_ != nullptr; }
  bool Seek(int64_t offset, int origin, int64_t* pos) override {
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. On failure *pos keeps its old value.
    if (!file_ || std::fseek(file_, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END) != 0)
      return false;
    if (pos) *pos = std::ftell(file_);
    return true;
  }
  int64_t Tell() override { return file_ ? std::ftell(file_) : -1; }
  bool Read(void* buffer, uint32_t size, uint32_t* got) override {
    *got = 0;
    // The count was zeroed first, so a caller that ignores the false result still sees no bytes.
    if (!file_ || !buffer) return false;
    *got = static_cast<uint32_t>(std::fread(buffer, 1, size, file_));
    bytesRead += *got;
    // Records the size asked for, not the size delivered, so an oversized request shows up even
    // when the file ends early.
    largestRead = std::max<uint64_t>(largestRead, size);
    // Reaching the end of the file is not a failure: the result is true with a short or zero
    // count.
    return true;
  }
  uint64_t bytesRead = 0;
  uint64_t largestRead = 0;

 private:
  std::FILE* file_;
};

// Serves stored bytes with a long run of generated junk in between, without holding the junk.
class JunkSplicingReader : public IAbstractFileReader {
 public:
  JunkSplicingReader(Bytes head, uint64_t junk, Bytes tail)
      : head_(std::move(head)), junk_(junk), tail_(std::move(tail)) {}
  // A nonzero repeat replaces the head, junk, tail layout altogether; junk_ and tail_ are then
  // ignored.
  uint64_t Size() const { return repeat ? repeat : head_.size() + junk_ + tail_.size(); }
  uint64_t repeat = 0;  // when set: the head repeated up to this size
  void BeginRead() override {}
  void EndRead() override {}
  bool IsOpen() override { return true; }
  bool Seek(int64_t offset, int origin, int64_t* pos) override {
    // Only absolute seeks are served. An offset past the end is accepted, and the next Read then
    // returns true with zero bytes.
    if (origin != 0 || offset < 0) return false;
    pos_ = static_cast<uint64_t>(offset);
    if (pos) *pos = offset;
    return true;
  }
  int64_t Tell() override { return static_cast<int64_t>(pos_); }
  bool Read(void* buffer, uint32_t size, uint32_t* got) override {
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t n = 0;
    for (; n < size && pos_ < Size(); ++n, ++pos_) {
      if (repeat) {
        out[n] = head_[pos_ % head_.size()];
      } else if (pos_ < head_.size()) {
        out[n] = head_[pos_];
      } else if (pos_ < head_.size() + junk_) {
        // The junk byte depends on nothing but its position, so reading the same range again after
        // a Seek gives the same bytes. The 0x7f mask keeps the values below 0x80, hence 0xFF
        // cannot occur.
        uint32_t x = static_cast<uint32_t>(pos_ - head_.size()) * 2654435761u;
        out[n] = static_cast<uint8_t>((x >> 13) & 0x7f);  // never a sync byte
      } else {
        out[n] = tail_[pos_ - head_.size() - junk_];
      }
    }
    *got = n;
    bytesRead += n;
    return true;
  }
  uint64_t bytesRead = 0;

 private:
  Bytes head_;
  uint64_t junk_;
  Bytes tail_;
  uint64_t pos_ = 0;
};

// One frame found by WalkFrames: offset and length are in bytes, the offset counted from the start
// of the walked buffer, and bitrate is in kbit/s.
struct Frame {
  uint64_t offset = 0;
  uint32_t length = 0;
  uint32_t bitrate = 0;
};

// An independent header walk: frames back to back from `start`.
std::vector<Frame> WalkFrames(const Bytes& b, uint64_t start) {
  // Bit rates in kbit/s, indexed by layer - 1 and then by the 4-bit header field. Index 0 (free
  // format) and index 15 are rejected before the lookup, so the unset last column is not read.
  static const int kV1[3][16] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                 {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                 {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
  static const int kV2[3][16] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                 {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                 {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static const int kRates[3] = {44100, 48000, 32000};
  std::vector<Frame> frames;
  uint64_t p = start;
  // The walk does not resynchronise: it stops at the first position without eleven set sync bits.
  // Junk in the middle of a buffer therefore hides all frames after it.
  while (p + 4 <= b.size() && b[p] == 0xFF && (b[p + 1] & 0xE0) == 0xE0) {
    const int v = (b[p + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = 4 - ((b[p + 1] >> 1) & 3);
    const int bi = b[p + 2] >> 4, ri = (b[p + 2] >> 2) & 3, pad = (b[p + 2] >> 1) & 1;
    if (v == 1 || layer == 4 || bi == 0 || bi == 15 || ri == 3) break;
    // MPEG-2 halves the base rate and MPEG-2.5 quarters it, so 44100 becomes 22050 or 11025.
    const int rate = kRates[ri] >> (v == 3 ? 0 : v == 2 ? 1 : 2);
    const int br = (v == 3 ? kV1 : kV2)[layer - 1][bi];
    uint32_t len = layer == 1 ? (12 * br * 1000 / rate + pad) * 4
                              : ((layer == 3 && v != 3) ? 72 : 144) * br * 1000 / rate + pad;
    // A frame cut off by the end of the buffer is not listed.
    if (p + len > b.size()) break;
    frames.push_back({p, len, static_cast<uint32_t>(br)});
    p += len;
  }
  return frames;
}

// The caller must keep from + n within b; the iterators are not checked.
Bytes Slice(const Bytes& b, uint64_t from, uint64_t n) {
  return Bytes(b.begin() + from, b.begin() + from + n);
}

// Encodes a generated tone with noise and returns the encoder's raw output, flush included. Mode 3
// gives one channel and other modes two. With kVbr set the bitrate argument is replaced by the 32
// to 256 range. If no encoder can be created, the test is marked failed and the result is empty.
Bytes Encode(int layer, int rate, int mode, int bitrate, int flags, int frames) {
  MpegEncoderParams p(layer);
  p.InputSampleRate = rate;
  p.Mode = static_cast<uint16_t>(mode);
  p.Bitrate = bitrate;
  p.Flags = flags;
  if (flags & MpegEncoderParams::kVbr) {
    p.Bitrate = 32;  // the floor; the encoder chooses up to the maximum
    p.VbrMaxBitrate = 256;
  }
  std::unique_ptr<MPEG::Encoder> e(MPEG::Encoder::Create(p));
  EXPECT_TRUE(e);
  if (!e) return {};
  const int channels = mode == 3 ? 1 : 2;
  // Layer III below 32000 Hz carries 576 samples per frame instead of 1152, so 640 frames at 22050
  // Hz hold as many samples as 320 full-size ones.
  const int spf = layer == 3 && rate < 32000 ? 576 : 1152;
  const size_t total = static_cast<size_t>(spf) * frames;
  Bytes out;
  std::vector<float> pcm(1024 * channels);
  uint32_t noise = 1;
  // Feeds blocks of 1024 samples per channel, which do not line up with frames. The encoder has to
  // carry the remainder from call to call, and a call may write nothing.
  for (size_t done = 0; done < total;) {
    const size_t n = std::min<size_t>(1024, total - done);
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(done + i) / rate;
      // A fixed starting value and unsigned wraparound make the noise, and so the encoder's input,
      // the same on each run.
      noise = noise * 1664525u + 1013904223u;
      // Loudness and noise swell slowly, so a VBR encoder changes its bit rate.
      const double swell = 0.5 + 0.5 * std::sin(t * 3.0);
      // The shifted noise spans -1 to just under 1, so tone plus noise peaks near 0.6 and does not
      // clip. At three radians per second a swell lasts about 2.1 s, which fits roughly four into
      // 320 frames at 44100 Hz.
      const float s = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t) +
                                         0.3 * swell * ((noise >> 8) / 8388608.0 - 1.0));
      for (int c = 0; c < channels; ++c) pcm[i * channels + c] = s;
    }
    std::vector<uint8_t> buf(e->GetMaxOutputBytes(n));
    size_t written = 0;
    EXPECT_EQ(e->EncodeFloatInterleaved(pcm.data(), n, buf.data(), buf.size(), &written), MPEG::kCodeOk);
    out.insert(out.end(), buf.begin(), buf.begin() + written);
    done += n;
  }
  // Samples still held by the encoder come out only here; without the flush the last frames would
  // be missing.
  std::vector<uint8_t> buf(e->GetMaxOutputBytes(4096));
  size_t written = 0;
  e->Flush(buf.data(), buf.size(), &written);
  out.insert(out.end(), buf.begin(), buf.begin() + written);
  return out;
}

// A mono 16-bit WAVE file of noise and a tone for the lame command.
void WriteWave(const std::string& path, int rate, int seconds) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  std::string w = "RIFF";
  auto u32 = [&w](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&w](uint16_t v) {
    w.push_back(static_cast<char>(v));
    w.push_back(static_cast<char>(v >> 8));
  };
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36, plus two bytes per sample.
  u32(36 + frames * 2);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  w += "data";
  u32(frames * 2);
  uint32_t noise = 7;
  for (uint32_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / rate;
    const double s = 8000 * std::sin(2 * M_PI * 330 * t) +
                     (4000 + 4000 * std::sin(t * 2)) * ((noise >> 8) / 8388608.0 - 1.0);
    // The tone reaches 8000 and the noise at most another 8000, so the sum stays within 16 bits.
    u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
  }
  // The temporary stream closes at the end of this statement, so the data is on disk before
  // another process opens the path.
  std::ofstream(path, std::ios::binary) << w;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Shared by all tests through one static instance, which keeps the temporary folder and the
// encoded streams until the program exits.
class Fixtures {
 public:
  static Fixtures& Get() {
    static Fixtures f;
    return f;
  }
  // Encoded once per run.
  const Bytes& Stream(const std::string& name) {
    // Returned references point into a std::map, whose elements do not move when more names are
    // added, so a test may hold one stream while asking for another. An unknown name yields an
    // empty stream.
    auto it = streams_.find(name);
    if (it != streams_.end()) return it->second;
    Bytes b;
    if (name == "l3_44k") b = Encode(3, 44100, 1, 128, MpegEncoderParams::kCbr, 320);
    if (name == "l3_48k") b = Encode(3, 48000, 3, 128, MpegEncoderParams::kCbr, 320);
    if (name == "l3_48k_64") b = Encode(3, 48000, 3, 64, MpegEncoderParams::kCbr, 20);
    if (name == "l3_vbr") b = Encode(3, 44100, 3, 128, MpegEncoderParams::kVbr, 320);
    if (name == "l3_22k") b = Encode(3, 22050, 3, 64, MpegEncoderParams::kCbr, 640);
    if (name == "l2_48k") b = Encode(2, 48000, 3, 128, MpegEncoderParams::kCbr, 320);
    // These two need a lame command on the path. If it fails, the expectation records the command
    // line and the test continues with whatever ReadAll finds, which is empty when no file was
    // written.
    if (name == "lame_vbr" || name == "lame_cbr48") {
      const bool vbr = name == "lame_vbr";
      const std::string wav = folder.File(name + ".wav"), mp3 = folder.File(name + ".mp3");
      WriteWave(wav, vbr ? 44100 : 48000, 9);
      const std::string cmd = std::string("lame --quiet ") + (vbr ? "-V 4" : "-b 128 --cbr") + " -m m '" +
                              wav + "' '" + mp3 + "'";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
      b = ReadAll(mp3);
    }
    return streams_[name] = b;
  }
  std::string WriteFile(const std::string& name, const Bytes& b) {
    const std::string path = folder.File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
  }
  testing_support::TempFolder folder;

 private:
  std::map<std::string, Bytes> streams_;
};

// Bytes of the walked frames only (an encoder may end with a partial flush).
Bytes FramesOnly(const Bytes& b, const std::vector<Frame>& frames) {
  // Needs at least one frame, since it takes front() and back(). Removing the partial end lets
  // tests compare data lengths exactly.
  return Slice(b, frames.front().offset, frames.back().offset + frames.back().length - frames.front().offset);
}

// The parser is made from a raw pointer to the reader. Members are destroyed in reverse order, so
// this struct lets go of the parser before the reader; keep the declaration order.
struct Opened {
  std::string path;
  std::unique_ptr<CountingFileReader> reader;
  std::shared_ptr<Mpeg1AudioStreamParser> parser;
};

// Writes b to the shared folder and builds an unopened parser over it. A dataLength of 0 means
// everything from dataStart to the end. Reusing a name overwrites the earlier file, so an Opened
// with that name should be gone by then.
Opened Make(const std::string& name, const Bytes& b, uint64_t dataStart = 0, uint64_t dataLength = 0) {
  Opened o;
  o.path = Fixtures::Get().WriteFile(name, b);
  o.reader = std::make_unique<CountingFileReader>(o.path);
  o.parser = Mpeg1AudioStreamParser::Create(o.reader.get(), dataStart,
                                            dataLength ? dataLength : b.size() - dataStart);
  return o;
}

// Reads from frame `from` to the end and requires a null frame after the last one. The parser must
// already stand at that frame. A failed ASSERT leaves this helper only, not the calling test.
void ExpectFrames(Mpeg1AudioStreamParser& parser, const Bytes& b, const std::vector<Frame>& frames,
                  size_t from, uint32_t spf) {
  for (size_t k = from; k < frames.size(); ++k) {
    AudioBufferHandle f = parser.ReadFrame();
    ASSERT_TRUE(f) << "frame " << k;
    ASSERT_EQ(f->GetDataSize(), frames[k].length) << "frame " << k;
    ASSERT_EQ(std::memcmp(f->GetData(), b.data() + frames[k].offset, frames[k].length), 0) << "frame " << k;
    ASSERT_EQ(f->GetPts().Get(), static_cast<int64_t>(k * spf)) << "frame " << k;
  }
  EXPECT_FALSE(parser.ReadFrame());
}

// Expected properties of one stream. A kind of 0 skips the check of the frame length kind. The
// preroll is in samples: 3456 is three frames of 1152, 1728 is three of 576, and 2304 is two of
// 1152 for Layer II.
struct CbrCase {
  const char* name;
  int codec;
  uint32_t channels, rate, spf, kind, preroll;
};

TEST(Mpeg1AudioStreamParser, CbrOpensWithoutIndexAndReadsEveryFrame) {
  const CbrCase cases[] = {
      {"l3_44k", MP3, 2, 44100, 1152, Mpeg1AudioStreamParser::PaddedCbr, 3456},
      {"l3_48k", MP3, 1, 48000, 1152, Mpeg1AudioStreamParser::FixedUnpadded, 3456},
      {"l3_22k", MP3, 1, 22050, 576, 0, 1728},
      {"l2_48k", MP2, 1, 48000, 1152, Mpeg1AudioStreamParser::FixedUnpadded, 2304},
  };
  for (const CbrCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes raw = Fixtures::Get().Stream(c.name);
    const auto walk = WalkFrames(raw, 0);
    ASSERT_GT(walk.size(), 300u);
    const Bytes b = FramesOnly(raw, walk);
    // Walked again after trimming, so that the offsets count from the start of b.
    const auto frames = WalkFrames(b, 0);
    Opened o = Make(std::string(c.name) + ".mp3", b);
    Mpeg1AudioStreamParser& p = *o.parser;
    ASSERT_TRUE(p.Open(Mpeg1AudioStreamParser::Estimate));
    EXPECT_EQ(p.GetCodecType(), c.codec);
    EXPECT_EQ(p.GetNumChans(), c.channels);
    EXPECT_EQ(p.GetSampleFreq(), c.rate);
    EXPECT_EQ(p.GetSamplesPerFrame(), c.spf);
    EXPECT_EQ(p.GetPrerollSamples(), c.preroll);
    EXPECT_TRUE(p.GetFrameIndex().empty());
    ASSERT_TRUE(p.GetCodecParameters());
    if (c.kind) {
      EXPECT_EQ(p.GetFrameLengthKind(), c.kind);
    }
    const uint64_t n = frames.size();
    // Padded frames alternate between two lengths, such as 417 and 418 bytes, so a duration worked
    // out without an index may be off by a frame. With unpadded frames it has to be exact.
    if (p.GetFrameLengthKind() == Mpeg1AudioStreamParser::PaddedCbr) {
      EXPECT_NEAR(static_cast<double>(p.GetDurationSamples()), static_cast<double>(n * c.spf), c.spf);
    } else {
      EXPECT_EQ(p.GetDurationSamples(), n * c.spf);
    }
    ExpectFrames(p, b, frames, 0, c.spf);
  }
}

TEST(Mpeg1AudioStreamParser, CbrOpenReadsDoNotGrowWithTheFile) {
  const Bytes raw = Fixtures::Get().Stream("l3_44k");
  const Bytes b = FramesOnly(raw, WalkFrames(raw, 0));
  Bytes big;
  for (int i = 0; i < 10; ++i) big.insert(big.end(), b.begin(), b.end());
  Opened small = Make("small.mp3", b), large = Make("large.mp3", big);
  ASSERT_TRUE(small.parser->Open(1));
  ASSERT_TRUE(large.parser->Open(1));
  EXPECT_TRUE(large.parser->GetFrameIndex().empty());
  // The difference is signed because either file may cost more reads. The larger one holds ten
  // times the data, yet may differ by no more than 32 KiB.
  const auto diff =
      static_cast<int64_t>(large.reader->bytesRead) - static_cast<int64_t>(small.reader->bytesRead);
  EXPECT_LE(std::abs(diff), 32768) << small.reader->bytesRead << " vs " << large.reader->bytesRead;
  EXPECT_LE(large.reader->largestRead, 16384u);
  EXPECT_NEAR(static_cast<double>(large.parser->GetDurationSamples()),
              static_cast<double>(WalkFrames(big, 0).size() * 1152), 1152);
}

TEST(Mpeg1AudioStreamParser, LongCbrStreamOpensFromTheTailProbe) {
  // 100 MiB of padded CBR frames, served from memory without holding them.
  const Bytes raw = Fixtures::Get().Stream("l3_44k");
  const Bytes b = FramesOnly(raw, WalkFrames(raw, 0));
  // Rounded down to whole repetitions, so the served stream ends on a frame boundary and the
  // expected frame count is a simple product.
  const uint64_t size = (100ull << 20) / b.size() * b.size();
  JunkSplicingReader reader(b, 0, {});
  reader.repeat = size;
  auto parser = Mpeg1AudioStreamParser::Create(&reader, 0, size);
  ASSERT_TRUE(parser->Open(1));
  EXPECT_TRUE(parser->GetFrameIndex().empty());
  EXPECT_LT(reader.bytesRead, 1u << 20);
  EXPECT_NEAR(static_cast<double>(parser->GetDurationSamples()),
              static_cast<double>(size / b.size() * WalkFrames(b, 0).size() * 1152),
              8 * 1152);  // each repetition restarts the encoder's padding pattern
}

// Next frame after a seek, checked against the walk: its bytes and PTS.
void ExpectNextIs(Mpeg1AudioStreamParser& p, const Bytes& b, const std::vector<Frame>& frames, size_t k,
                  uint32_t spf) {
  // Uses up one frame, so consecutive calls must pass consecutive values of k.
  AudioBufferHandle f = p.ReadFrame();
  ASSERT_TRUE(f);
  ASSERT_EQ(f->GetDataSize(), frames[k].length);
  EXPECT_EQ(std::memcmp(f->GetData(), b.data() + frames[k].offset, frames[k].length), 0);
  EXPECT_EQ(f->GetPts().Get(), static_cast<int64_t>(k * spf));
}

TEST(Mpeg1AudioStreamParser, VariableBitRateBuildsTheIndexAndSeeksExactly) {
  // A CBR stream with one frame at another bit rate, and a VBR encode.
  const Bytes cbr =
      FramesOnly(Fixtures::Get().Stream("l3_48k"), WalkFrames(Fixtures::Get().Stream("l3_48k"), 0));
  const Bytes other = Fixtures::Get().Stream("l3_48k_64");
  const auto cf = WalkFrames(cbr, 0);
  const auto of = WalkFrames(other, 0);
  ASSERT_GT(of.size(), 10u);
  Bytes mixed = Slice(cbr, 0, cf[50].offset);
  // The 64 kbit/s frame is 192 bytes where the replaced one had 384. The frame count stays the
  // same, but each frame after number 50 starts 192 bytes earlier than a fixed-length calculation
  // would put it.
  const Bytes odd = Slice(other, of[10].offset, of[10].length);
  mixed.insert(mixed.end(), odd.begin(), odd.end());
  mixed.insert(mixed.end(), cbr.begin() + cf[51].offset, cbr.end());
  const Bytes vraw = Fixtures::Get().Stream("l3_vbr");
  const Bytes vbr = FramesOnly(vraw, WalkFrames(vraw, 0));
  const auto vf = WalkFrames(vbr, 0);
  // Guards the fixture: if the encoder had kept one bit rate, the second stream would not exercise
  // the variable case.
  ASSERT_NE(
      std::min_element(vf.begin(), vf.end(), [](auto& a, auto& c) { return a.bitrate < c.bitrate; })->bitrate,
      std::max_element(vf.begin(), vf.end(), [](auto& a, auto& c) {
        return a.bitrate < c.bitrate;
      })->bitrate);

  for (const Bytes* b : std::vector<const Bytes*>{&mixed, &vbr}) {
    const auto frames = WalkFrames(*b, 0);
    const uint64_t n = frames.size();
    Opened o = Make("vbr.mp3", *b);
    EXPECT_FALSE(o.parser->Open(Mpeg1AudioStreamParser::CbrOnly));
    // The same parser is opened again after a failed open and after being read to its end, so Open
    // must not depend on earlier state.
    for (int mode : {1, 2}) {
      SCOPED_TRACE(mode);
      Mpeg1AudioStreamParser& p = *o.parser;
      ASSERT_TRUE(p.Open(mode));
      EXPECT_EQ(p.GetFrameLengthKind(), Mpeg1AudioStreamParser::Vbr);
      EXPECT_EQ(p.GetBitRate(), 1u);
      // The index has one more entry than there are frames; the loop compares the first n with the
      // walk.
      ASSERT_EQ(p.GetFrameIndex().size(), n + 1);
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(p.GetFrameIndex()[k], frames[k].offset);
      EXPECT_EQ(p.GetDurationSamples(), n * 1152);
      // Covers the first and last sample of frame 0, the inside of frame 50 (57607 / 1152 = 50,
      // the odd frame in the mixed stream), the exact start of frame 51, and the last frame.
      for (uint64_t s :
           {uint64_t{0}, uint64_t{1151}, uint64_t{1152} * 50 + 7, uint64_t{1152} * 51, (n - 1) * 1152 + 1}) {
        ASSERT_TRUE(p.SeekToSample(static_cast<int64_t>(s)));
        ExpectNextIs(p, *b, frames, s / 1152, 1152);
      }
      ASSERT_TRUE(p.SeekToSample(0));
      ExpectFrames(p, *b, frames, 0, 1152);
    }
  }
}

TEST(Mpeg1AudioStreamParser, PaddedCbrSeeksLandOnFrameBoundaries) {
  const Bytes raw = Fixtures::Get().Stream("l3_44k");
  const Bytes b = FramesOnly(raw, WalkFrames(raw, 0));
  const auto frames = WalkFrames(b, 0);
  Opened o = Make("seek.mp3", b);
  Mpeg1AudioStreamParser& p = *o.parser;
  ASSERT_TRUE(p.Open(1));
  ASSERT_EQ(p.GetFrameLengthKind(), Mpeg1AudioStreamParser::PaddedCbr);
  const uint64_t total = p.GetDurationSamples();
  for (uint64_t target : {uint64_t{3}, uint64_t{17}, uint64_t{100}, uint64_t{211}, uint64_t{290}}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(p.SeekToSample(static_cast<int64_t>(target * 1152 + 5)));
    // The byte position implied by the bit rate: for target 100 it is 41795. The landing point may
    // lie at most 100 bytes before it.
    const uint64_t estimate = 128000ull * 1152 * target / 44100 / 8;
    const uint64_t at = p.GetBytePosition();
    EXPECT_GE(at + 100, estimate);
    // The landing frame is looked up by offset rather than assumed to be number target, because
    // the position is an estimate. Its timestamp must still be that of the requested frame.
    auto it = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.offset == at; });
    ASSERT_NE(it, frames.end()) << at;
    AudioBufferHandle f = p.ReadFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(std::memcmp(f->GetData(), b.data() + at, it->length), 0);
    EXPECT_EQ(f->GetPts().Get(), static_cast<int64_t>(target * 1152));
  }
  // Within three frames of the end, and past the end: the end of the data.
  for (int64_t s : {static_cast<int64_t>(total) - 2 * 1152, static_cast<int64_t>(total) + 100000}) {
    ASSERT_TRUE(p.SeekToSample(s));
    EXPECT_EQ(p.GetBytePosition(), b.size());
    EXPECT_FALSE(p.ReadFrame());
  }
  // Even after a seek far past the end, the position is the duration rounded down to whole frames.
  EXPECT_EQ(p.GetPositionSamples(), total / 1152 * 1152);
  // A seek to the next frame keeps the read state.
  ASSERT_TRUE(p.SeekToSample(0));
  for (size_t k = 0; k < 5; ++k) ExpectNextIs(p, b, frames, k, 1152);
  const uint64_t pos = p.GetBytePosition();
  // Five frames were read, so sample 5763 lies in the frame that comes next and the byte position
  // must not move.
  ASSERT_TRUE(p.SeekToSample(5 * 1152 + 3));
  EXPECT_EQ(p.GetBytePosition(), pos);
  ExpectFrames(p, b, frames, 5, 1152);
}

TEST(Mpeg1AudioStreamParser, JunkAndFalseSyncBeforeTheFirstFrame) {
  const Bytes raw = Fixtures::Get().Stream("l3_48k");
  const Bytes b = FramesOnly(raw, WalkFrames(raw, 0));
  // Bytes before the data start, then junk holding a header whose frame is not followed by another.
  Bytes file(64, 0x55);
  // Both planted headers describe 384-byte frames. From 100 and 300 they would end at 484 and 684,
  // still inside the 700 bytes of junk, so no second header follows either of them.
  Bytes junk(700, 0x11);
  const uint8_t sync[] = {0xFF, 0xFB, 0x94, 0xC4};
  std::copy(sync, sync + 4, junk.begin() + 100);
  std::copy(b.begin(), b.begin() + 4, junk.begin() + 300);  // the real header, mid-junk
  file.insert(file.end(), junk.begin(), junk.end());
  file.insert(file.end(), b.begin(), b.end());
  file.insert(file.end(), 50, 0x22);  // trailing junk within the data
  Opened o = Make("junk.mp3", file, 64);
  Mpeg1AudioStreamParser& p = *o.parser;
  ASSERT_TRUE(p.Open(1));
  // Offsets count from the data start, so the 64 leading bytes are not included. The data length
  // likewise drops the 50 trailing bytes.
  EXPECT_EQ(p.GetFirstFrameOffset(), junk.size());
  EXPECT_EQ(p.GetDataLength(), junk.size() + b.size());
  const auto frames = WalkFrames(b, 0);
  EXPECT_EQ(p.GetDurationSamples(), frames.size() * 1152);
  ExpectFrames(p, b, frames, 0, 1152);
}

TEST(Mpeg1AudioStreamParser, LeadingInfoFrameIsNeitherCountedNorIndexed) {
  const Bytes b = Fixtures::Get().Stream("lame_vbr");
  ASSERT_GT(b.size(), 4u);
  ASSERT_EQ(b[0], 0xFF) << "lame wrote a tag before the frames";
  const auto all = WalkFrames(b, 0);
  ASSERT_GT(all.size(), 300u);
  ASSERT_TRUE(std::search(b.begin(), b.begin() + all[0].length, "Xing", "Xing" + 4) !=
              b.begin() + all[0].length);
  // The expected list leaves out the tag frame, so frame 123 here is number 124 of the walk and
  // sample 0 belongs to the first audio frame.
  const std::vector<Frame> frames(all.begin() + 1, all.end());
  Opened o = Make("lame.mp3", b);
  Mpeg1AudioStreamParser& p = *o.parser;
  ASSERT_TRUE(p.Open(1));
  EXPECT_EQ(p.GetFirstFrameOffset(), all[0].length);
  EXPECT_EQ(p.GetFrameLengthKind(), Mpeg1AudioStreamParser::Vbr);
  ASSERT_EQ(p.GetFrameIndex().size(), frames.size() + 1);
  EXPECT_EQ(p.GetFrameCount(), frames.size());
  ASSERT_TRUE(p.SeekToSample(1152 * 123));
  AudioBufferHandle f = p.ReadFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(std::memcmp(f->GetData(), b.data() + frames[123].offset, frames[123].length), 0);
}

// Builds count identical frames with a zero payload, so sync bits occur only at multiples of
// length. The length is not checked against the header; the caller has to supply the right one.
Bytes HandFrames(uint8_t b1, uint8_t b2, uint8_t b3, uint32_t length, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    Bytes f(length, 0);
    f[0] = 0xFF;
    f[1] = b1;
    f[2] = b2;
    f[3] = b3;
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

TEST(Mpeg1AudioStreamParser, FreeFormatJunkRunsAndLayerOne) {
  // Free-format frames (bit rate index 0) only.
  {
    Opened o = Make("free.mp3", HandFrames(0xFB, 0x04, 0xC4, 417, 400));
    EXPECT_FALSE(o.parser->Open(1));
    EXPECT_FALSE(o.parser->Open(2));
    EXPECT_EQ(o.parser->GetCodecType(), 0);
  }
  // Frames, then 50 chunks without a complete frame, then frames: the scan fails.
  {
    const Bytes raw = Fixtures::Get().Stream("l3_48k");
    const Bytes b = FramesOnly(raw, WalkFrames(raw, 0));
    Bytes file(b.begin(), b.begin() + 20 * 384);
    file.insert(file.end(), 50 * 16384, 0x00);
    file.insert(file.end(), b.begin(), b.end());
    Opened o = Make("gap.mp3", file);
    EXPECT_FALSE(o.parser->Open(1));
    EXPECT_FALSE(o.parser->Open(2));
  }
  // Layer I: opens, but with no codec type.
  {
    Opened o = Make("layer1.mp3", HandFrames(0xFF, 0x80, 0xC0, 276, 320));
    ASSERT_TRUE(o.parser->Open(1));
    EXPECT_EQ(o.parser->GetCodecType(), 0);
    EXPECT_EQ(o.parser->GetSamplesPerFrame(), 384u);
    EXPECT_EQ(o.parser->GetDurationSamples(), 320u * 384);
  }
}

TEST(Mpeg1AudioStreamParser, ErrorFlagZeroesPrerollUntilASeek) {
  // A CBR stream with an Info frame of the same length spliced in at frame 150: a seek there meets a
  // tag frame where audio was expected.
  const Bytes raw = Fixtures::Get().Stream("l3_48k");
  Bytes b = FramesOnly(raw, WalkFrames(raw, 0));
  const Bytes lame = Fixtures::Get().Stream("lame_cbr48");
  const auto lf = WalkFrames(lame, 0);
  ASSERT_FALSE(lf.empty());
  ASSERT_EQ(lf[0].length, 384u);
  // Overwrites frame 150 in place. Both frames are 384 bytes, so the later offsets hold and the
  // stream still opens as fixed length.
  std::copy(lame.begin(), lame.begin() + 384, b.begin() + 150 * 384);
  Opened o = Make("info.mp3", b);
  Mpeg1AudioStreamParser& p = *o.parser;
  ASSERT_TRUE(p.Open(1));
  ASSERT_EQ(p.GetFrameLengthKind(), Mpeg1AudioStreamParser::FixedUnpadded);
  ASSERT_TRUE(p.SeekToSample(150 * 1152));
  EXPECT_FALSE(p.ReadFrame());
  EXPECT_EQ(p.GetPrerollSamples(), 0u);
  // The error persists: a second read does not step over the tag frame.
  EXPECT_FALSE(p.ReadFrame());
  ASSERT_TRUE(p.SeekToSample(150 * 1152));  // the same frame: the seek still clears the error
  EXPECT_EQ(p.GetPrerollSamples(), 3456u);
  ASSERT_TRUE(p.SeekToSample(10 * 1152));
  ExpectNextIs(p, b, WalkFrames(b, 0), 10, 1152);
  ASSERT_TRUE(p.Open(1));
  EXPECT_EQ(p.GetPrerollSamples(), 3456u);
}

using testing_support::PeakResidentBytes;

TEST(Mpeg1AudioStreamParser, JunkAmidCbrFramesIsSkippedWithBoundedMemory) {
  const Bytes raw = Fixtures::Get().Stream("l3_48k");
  const Bytes b = FramesOnly(raw, WalkFrames(raw, 0));
  const auto frames = WalkFrames(b, 0);
  const uint64_t junk = 100ull << 20;
  JunkSplicingReader reader(b, junk, b);
  auto parser = Mpeg1AudioStreamParser::Create(&reader, 0, reader.Size());
  ASSERT_TRUE(parser->Open(1));
  // Opening must not scan the junk, which alone is 100 times this limit.
  EXPECT_LT(reader.bytesRead, 1u << 20);
  const uint64_t peakBefore = PeakResidentBytes();
  // The head and the tail are the same bytes, so the second round expects the same frames again,
  // now from beyond the junk.
  for (size_t round = 0; round < 2; ++round) {
    for (size_t k = 0; k < frames.size(); ++k) {
      AudioBufferHandle f = parser->ReadFrame();
      ASSERT_TRUE(f) << round << " " << k;
      ASSERT_EQ(f->GetDataSize(), 384u);
      ASSERT_EQ(std::memcmp(f->GetData(), b.data() + frames[k].offset, 384), 0) << round << " " << k;
    }
  }
  EXPECT_FALSE(parser->ReadFrame());
  // Allows roughly one pass over the whole stream; the extra 1 MiB covers the reads made by Open
  // and some overlap.
  EXPECT_LE(reader.bytesRead, reader.Size() + (1u << 20));
  // Gathering the junk would take 100 MiB. The bound leaves room for the thread sanitizer's own
  // memory on first use (about 33 MiB, whatever the junk's size).
  EXPECT_LT(PeakResidentBytes(), peakBefore + (64u << 20));
}

TEST(Mpeg1AudioStreamParser, FalseSyncsEverywhereStayWithinTheBound) {
  // Bytes drawn mostly from header patterns: a sync at nearly every other byte.
  const uint8_t alphabet[] = {0xFF, 0xFB, 0xFF, 0xF3, 0x94, 0x90, 0xC4, 0x64, 0xFF, 0xFA};
  Bytes file(2 << 20);
  uint32_t x = 12345;
  for (auto& c : file) {
    // The index is taken from the upper bits because the low bits of such a generator repeat after
    // short periods.
    x = x * 1103515245u + 12345u;
    c = alphabet[(x >> 16) % sizeof(alphabet)];
  }
  for (int mode : {0, 1, 2}) {
    Opened o = Make("hostile.mp3", file);
    // The result is ignored, as either outcome is acceptable here; what counts is that the work
    // stays near three passes over the file in each mode.
    o.parser->Open(mode);
    EXPECT_LE(o.reader->bytesRead, 3 * file.size() + 65536) << mode;
    EXPECT_LE(o.reader->largestRead, 16384u);
  }
}

}  // namespace
}  // namespace media
