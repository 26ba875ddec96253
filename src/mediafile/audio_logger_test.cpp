/*
 * Runs AudioLogger against real files in a temporary folder, with a fake clock and a real
 * background worker. The fixture pins the time zone and the start time, which makes file names
 * predictable, and hands out loggers that are already initialised and started. The usual path is
 * Log, then Stop(true), then reading the folder back and comparing names, bytes, headers or MPEG
 * frames. File names and periods follow the clock, so tests that need a further file move the
 * clock between Log calls. The command line tools soxi and lame serve as independent readers of
 * the WAVE and MP3 results.
 */
#include "mediafile/audio_logger.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base_log/background_worker.h"
#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "media/mpeg_parameters.h"
#include "mediafile/wave_header.h"

namespace media {
namespace {

namespace stdfs = std::filesystem;
using testing_support::FakeClock;
using testing_support::TempFolder;
using testing_support::WaitUntil;

// Local time is UTC + 3 hours, without summer time.
constexpr int kLocalOffsetSeconds = 3 * 3600;

// timegm reads the fields as UTC, so taking off the offset turns local wall time into the true
// instant: 10:03:27 local becomes 07:03:27 UTC. The offset must agree with the TZ value set in
// SetUp, or the expected file names no longer match.
cmn::Clock::UtcTime LocalAt(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return cmn::Clock::UtcTime(std::chrono::seconds(timegm(&tm) - kLocalOffsetSeconds));
}

// A file that cannot be opened gives an empty string, not an error. Callers therefore check sizes,
// and a polling caller can read before the file exists.
std::string ReadFile(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below the folder, relative path -> content, in name order.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : stdfs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[stdfs::relative(e.path(), root).string()] = ReadFile(e.path());
  return out;
}

// Returns only standard output. A missing tool or a failed command shows up as an empty or short
// string, which then fails the caller's comparison.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

class AudioLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // The value is copied because the pointer from getenv may stop being valid once setenv runs.
    // hadTz_ keeps an unset variable apart from an empty one, so that TearDown can restore either
    // state.
    savedTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    // POSIX counts zone offsets westwards, so "XST-3" means three hours ahead of UTC, as in
    // kLocalOffsetSeconds. tzset makes the C library pick up the change.
    setenv("TZ", "XST-3", 1);
    tzset();
    // LogReturnsWhileEveryWorkerThreadIsBusy holds two jobs at the same time and depends on the 2
    // given here.
    worker_->Start(2, 0);
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // Leaves AccumulatorSize untouched, so tests of raw recording set it themselves; Refusals shows
  // that Init turns down a raw format without it.
  AudioLoggerParams Params(AudioFormat format) const {
    AudioLoggerParams p;
    p.Format = std::move(format);
    p.Folder = folder_.wpath();
    p.FilePeriodMinutes = 1;
    p.UseLocalTime = true;
    return p;
  }
  std::unique_ptr<AudioLogger> Make(const AudioLoggerParams& params) {
    // The logger gets the address of the fixture's clock, so a test that moves clock_ changes the
    // time the logger sees.
    auto logger = AudioLogger::Create(worker_, &clock_);
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(logger->Init(params).IsOk());
    EXPECT_TRUE(logger->Start().IsOk());
    return logger;
  }
  std::string Path(const std::string& relative) const { return folder_.File(relative); }

  // Members are destroyed in reverse order, so the fixture lets go of worker_ before the clock and
  // the folder that its jobs work with.
  TempFolder folder_;
  // This start time is the source of "2024-05-17/10-03-27" in the expected paths. The clock moves
  // only when a test moves it.
  FakeClock clock_{LocalAt(2024, 5, 17, 10, 3, 27)};
  std::shared_ptr<os::BackgroundWorker> worker_ = std::make_shared<os::BackgroundWorker>(L"recorder-test");
  std::string savedTz_;
  bool hadTz_ = false;
};

// 16-bit stereo frames of a counting pattern.
AudioBufferHandle Pcm16Buffer(uint32_t frames, uint32_t channels, int16_t& next) {
  auto buffer = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, channels), frames);
  auto* samples = reinterpret_cast<int16_t*>(buffer->GetData());
  // The counter belongs to the caller, so consecutive buffers continue one sequence and a lost,
  // repeated or swapped block shows up in a comparison.
  for (uint32_t i = 0; i < frames * channels; ++i) samples[i] = next++;
  return buffer;
}

// A 1 kHz sine of amplitude 0.5, the same in each channel, with 48 samples to a period. The phase
// belongs to the caller and counts frames, so the tone runs on without a jump between buffers. Its
// RMS is 0.5 / sqrt(2), about 0.354, the value the decoder check looks for.
AudioBufferHandle ToneBuffer(uint32_t frames, uint32_t channels, uint64_t& phase) {
  auto buffer = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, channels), frames);
  auto* samples = reinterpret_cast<float*>(buffer->GetData());
  for (uint32_t f = 0; f < frames; ++f, ++phase)
    for (uint32_t c = 0; c < channels; ++c)
      samples[f * channels + c] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * phase / 48000.0));
  return buffer;
}

TEST_F(AudioLoggerTest, WaveRecordsTheInputSamples) {
  auto logger = Make(Params(AudioFormat(PCM16Fixed, 48000, 2)));
  std::string expected;
  int16_t next = 0;
  for (int i = 0; i < 100; ++i) {
    auto buffer = Pcm16Buffer(480, 2, next);
    // The bytes have to be taken before the handle is moved into Log.
    expected.append(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetDataSize());
    ASSERT_TRUE(logger->Log(std::move(buffer)).IsOk());
  }
  ASSERT_TRUE(logger->Stop(true).IsOk());
  const auto files = Files(folder_.path());
  ASSERT_EQ(1u, files.size());
  const std::string name = "2024-05-17/10-03-27.wav";
  ASSERT_EQ(1u, files.count(name));
  WaveHeader h;
  std::unique_ptr<fs::IFile> file(fs::FSRef()->OpenFile(Path(name).c_str(), fs::OpenRead, 0));
  ASSERT_TRUE(file && ParseWaveHeader(h, file.get()));
  EXPECT_EQ(44u, h.dataOffset);
  // 100 buffers of 480 frames at 4 bytes a frame: 48000 frames, 192000 bytes. The same 48000 is
  // the last number expected from soxi.
  EXPECT_EQ(192000u, h.dataSize);
  EXPECT_EQ(expected, files.at(name).substr(44));
  // The oracle reads the same format and length.
  EXPECT_EQ("48000\n2\n16\n48000\n", Shell("soxi -r '" + Path(name) + "'; soxi -c '" + Path(name) + "'; soxi -b '" +
                                             Path(name) + "'; soxi -s '" + Path(name) + "'"));
}

TEST_F(AudioLoggerTest, WaveConvertsOtherFormatsAndKeepsEightChannels) {
  // The format asks for 10 channels, but the file is expected to hold 8, so a recorded frame is 16
  // bytes.
  auto logger = Make(Params(AudioFormat(PCM16Fixed, 48000, 10)));
  // Float stereo into the 10-channel recording, then 10-channel buffers into 8 channels.
  auto floats = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, 2), 4800);
  auto* f = reinterpret_cast<float*>(floats->GetData());
  // Full scale is 32768, so 0.25 on the left becomes 8192 and -0.5 on the right becomes -16384,
  // the first two samples checked below.
  for (int i = 0; i < 9600; ++i) f[i] = (i % 2) ? -0.5f : 0.25f;
  ASSERT_TRUE(logger->Log(floats).IsOk());
  int16_t next = 1;
  std::vector<int16_t> wide;
  for (int i = 0; i < 10; ++i) {
    auto buffer = Pcm16Buffer(480, 10, next);
    const auto* s = reinterpret_cast<const int16_t*>(buffer->GetData());
    // 480 frames of 10 channels are 4800 samples. The full width is kept, and the comparison picks
    // out the channels that are recorded.
    wide.insert(wide.end(), s, s + 4800);
    ASSERT_TRUE(logger->Log(buffer).IsOk());
  }
  // A short buffer after a long one: only its own frames are recorded.
  auto shortOne = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, 2), 10);
  std::memset(shortOne->GetData(), 0, shortOne->GetDataSize());
  ASSERT_TRUE(logger->Log(shortOne).IsOk());
  ASSERT_TRUE(logger->Stop(true).IsOk());

  const std::string name = "2024-05-17/10-03-27.wav";
  const std::string bytes = Files(folder_.path()).at(name);
  WaveHeader h;
  std::memcpy(h.bytes, bytes.data(), 44);
  EXPECT_EQ(8, GetWaveNumChannels(h));
  // 4800 float frames, ten buffers of 480 frames and the 10 short ones make 9610 frames, or 153760
  // bytes after the header. Stale frames from a longer earlier buffer would make the file bigger.
  ASSERT_EQ(44u + (4800 + 4800 + 10) * 16, bytes.size());
  const auto* s = reinterpret_cast<const int16_t*>(bytes.data() + 44);
  EXPECT_EQ(8192, s[0]);
  EXPECT_EQ(-16384, s[1]);
  // The wide frames start after the 4800 float frames. Input is stepped by 10 and output by 8, so
  // channels 8 and 9 of each input frame must be dropped without shifting the next frame.
  for (int frame = 0; frame < 4800; ++frame)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(wide[frame * 10 + c], s[(4800 + frame) * 8 + c]) << frame << " " << c;
  EXPECT_EQ(0, s[9600 * 8]);
}

struct Mp3Frame {
  int version, layer, bitrateIndex, rateIndex, mode;
};

// Walks the MPEG frames of the file; false when a byte run is not a frame.
bool Mp3Frames(const std::string& bytes, std::vector<Mp3Frame>& frames) {
  // Bit rates in kbit/s by header index, for MPEG-1 layer III. Index 15 has no entry, so the check
  // below must turn it away before the table is read.
  static const int kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    // A frame starts with eleven set bits. Because each step lands exactly where the next frame
    // should begin, stray bytes between frames fail here.
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    // For the bytes FF FB 54 40 this gives version 3, layer 1, bit rate index 5, rate index 1 and
    // mode 1.
    Mp3Frame f{(b[1] >> 3) & 3, (b[1] >> 1) & 3, b[2] >> 4, (b[2] >> 2) & 3, b[3] >> 6};
    if (f.bitrateIndex == 0 || f.bitrateIndex == 15 || f.rateIndex != 1) return false;
    // Frame length at 48 kHz plus the padding bit: at 64 kbit/s it is 144 * 64000 / 48000 = 192
    // bytes.
    at += 144 * kKbps[f.bitrateIndex] * 1000 / 48000 + ((b[2] >> 1) & 1);
    frames.push_back(f);
  }
  // A cut last frame pushes the position past the end, and one to three spare bytes leave it
  // short; both give false. An empty file gives true with no frames, so callers also check the
  // frame count.
  return at == bytes.size();
}

TEST_F(AudioLoggerTest, Mp3FramesAndTheDecodedTone) {
  for (uint32_t channels : {2u, 1u}) {
    SCOPED_TRACE(channels);
    // The clock stands still, so both rounds would use the same file name. A new folder for each
    // round keeps the expected path free of a "-1" suffix.
    TempFolder out;
    auto params = Params(AudioFormat(MP3, 48000, channels));
    params.Folder = out.wpath();
    auto logger = Make(params);
    uint64_t phase = 0;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(logger->Log(ToneBuffer(480, channels, phase)).IsOk());
    ASSERT_TRUE(logger->Stop(true).IsOk());
    const std::string path = out.File("2024-05-17/10-03-27.mp3");
    std::vector<Mp3Frame> frames;
    ASSERT_TRUE(Mp3Frames(ReadFile(path), frames));
    // An MPEG-1 layer III frame holds 1152 samples, so 48000 samples fill 41 whole frames and part
    // of another.
    ASSERT_GT(frames.size(), 40u);
    for (const Mp3Frame& f : frames) {
      EXPECT_EQ(3, f.version);       // MPEG-1
      EXPECT_EQ(1, f.layer);         // layer III
      EXPECT_EQ(5, f.bitrateIndex);  // 64 kbit/s
      // Mode 3 is single channel and mode 1 is joint stereo.
      EXPECT_EQ(channels == 1 ? 3 : 1, f.mode);
    }
    // The oracle decodes the whole second, encoder tail included.
    const std::string wav = out.File("decoded.wav");
    Shell("lame --quiet --decode '" + path + "' '" + wav + "'");
    const std::string decoded = ReadFile(wav);
    // Also catches a missing or failing lame, since the decoded file then reads as empty.
    ASSERT_GT(decoded.size(), 44u);
    const auto* s = reinterpret_cast<const int16_t*>(decoded.data() + 44);
    const size_t samples = (decoded.size() - 44) / 2;
    const size_t frameCount = samples / channels;
    ASSERT_GE(frameCount, 48000u);
    // Windows of 10 ms: after the encoder delay every window up to the end of the second holds the tone.
    size_t firstLoud = frameCount;
    for (size_t w = 0; w + 480 <= frameCount; w += 480) {
      double sum = 0;
      // Only the first channel is measured. A window of 480 samples spans ten full periods of the
      // tone, so its RMS does not depend on where the window starts in the wave.
      for (size_t i = w; i < w + 480; ++i) sum += double(s[i * channels]) * s[i * channels];
      const double rms = std::sqrt(sum / 480) / 32768.0;
      if (rms > 0.3 && firstLoud == frameCount) firstLoud = w;
    }
    // The tone has to begin within the first ten windows, that is within 100 ms.
    ASSERT_LT(firstLoud, 4800u);
    // 97 windows fit into 47000 samples, so the check ends shortly before the tone's full second
    // and leaves its fading edge out.
    for (size_t w = firstLoud; w + 480 <= firstLoud + 47000; w += 480) {
      double sum = 0;
      for (size_t i = w; i < w + 480; ++i) sum += double(s[i * channels]) * s[i * channels];
      EXPECT_NEAR(0.354, std::sqrt(sum / 480) / 32768.0, 0.05) << "window at " << w;
    }
  }
}

TEST_F(AudioLoggerTest, Mp3BitRateFromTheFormatsParameters) {
  auto mp3 = std::make_shared<Mp3AudioCodecParameters>();
  mp3->BitRate = 128;
  const struct {
    std::shared_ptr<CodecParameters> parameters;
    int bitrateIndex;
  } cases[] = {{mp3, 9}, {std::make_shared<Mp2AudioCodecParameters>(), 11}, {nullptr, 5}};
  for (const auto& c : cases) {
    TempFolder out;
    auto params = Params(AudioFormat(MP3, 48000, 2, c.parameters));
    params.Folder = out.wpath();
    auto logger = Make(params);
    uint64_t phase = 0;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(logger->Log(ToneBuffer(480, 2, phase)).IsOk());
    ASSERT_TRUE(logger->Stop(true).IsOk());
    std::vector<Mp3Frame> frames;
    ASSERT_TRUE(Mp3Frames(ReadFile(out.File("2024-05-17/10-03-27.mp3")), frames));
    ASSERT_FALSE(frames.empty());
    for (const Mp3Frame& f : frames) EXPECT_EQ(c.bitrateIndex, f.bitrateIndex);
  }
}

TEST_F(AudioLoggerTest, RawFilesJoinedEqualTheLoggedBytes) {
  // A default AudioFormat selects raw recording, where bytes are logged through the pointer and
  // size overload.
  auto params = Params(AudioFormat());
  params.AccumulatorSize = 4096;
  auto logger = Make(params);
  std::string logged;
  uint32_t seed = 7;
  for (int i = 0; i < 200; ++i) {
    // A fixed seed makes each run use the same chunks of 1 to 3000 bytes. Their sizes do not line
    // up with the 4096-byte accumulator, so blocks are filled across chunk borders.
    std::string chunk(1 + (seed = seed * 1103515245 + 12345) % 3000, '\0');
    for (char& ch : chunk) ch = static_cast<char>(seed = seed * 1103515245 + 12345);
    logged += chunk;
    ASSERT_TRUE(logger->Log(chunk.data(), chunk.size()).IsOk());
    // 61 seconds always cross into a new minute. The last step comes after the final Log call, at
    // i = 199, so the bytes left for Stop belong to a minute of their own.
    if (i % 50 == 49) clock_.Advance(std::chrono::seconds(61));
  }
  ASSERT_TRUE(logger->Stop(true).IsOk());
  const auto files = Files(folder_.path());
  EXPECT_EQ(5u, files.size());  // four minutes, and the partial block written at Stop in a fifth
  std::string joined;
  // The map is sorted by name, and the zero-padded date and time make that the order of recording.
  for (const auto& [name, content] : files) {
    EXPECT_EQ(".raw", stdfs::path(name).extension().string());
    joined += content;
  }
  EXPECT_EQ(logged, joined);
}

TEST_F(AudioLoggerTest, FilePeriodsAndTheNewDay) {
  stdfs::create_directories(Path("2024-05-16"));
  std::ofstream(Path("2024-05-16/old.raw")) << "old";
  auto params = Params(AudioFormat());
  // Equal to the block size below, so each call fills exactly one block and the file sizes count
  // calls.
  params.AccumulatorSize = 10;
  params.FilePeriodMinutes = 5;
  params.KeepDays = 1;
  auto logger = Make(params);
  const std::string block(10, 'b');
  auto logAt = [&](int h, int mi, int s, int d = 17) {
    clock_.SetUtc(LocalAt(2024, 5, d, h, mi, s));
    ASSERT_TRUE(logger->Log(block.data(), block.size()).IsOk());
  };
  // Periods follow the wall clock, not the moment a file was opened: the file begun at 10:03:27
  // ends at 10:05:00, not at 10:08:27. A file is named after its first block, hence 10-10-30 and
  // not 10-10-00.
  logAt(10, 3, 27);
  logAt(10, 4, 0);
  logAt(10, 4, 59);
  logAt(10, 5, 0);
  logAt(10, 9, 59);
  logAt(10, 10, 30);
  logAt(0, 0, 10, 18);
  ASSERT_TRUE(logger->Stop(true).IsOk());
  // Waits for work queued under the logger's address, so that the old folder's removal is finished
  // before the folder is listed.
  worker_->Wait(logger.get());
  const auto files = Files(folder_.path());
  const std::map<std::string, size_t> expected = {{"2024-05-17/10-03-27.raw", 30},
                                                  {"2024-05-17/10-05-00.raw", 20},
                                                  {"2024-05-17/10-10-30.raw", 10},
                                                  {"2024-05-18/00-00-10.raw", 10}};
  std::map<std::string, size_t> sizes;
  for (const auto& [name, content] : files) sizes[name] = content.size();
  EXPECT_EQ(expected, sizes);  // 2024-05-16 is gone on 2024-05-18 with one day kept
}

TEST_F(AudioLoggerTest, CleanUpKeepsWhatIsNotAnOldDateFolder) {
  // Today is 2024-05-17. With one day kept, the 16th is the oldest date to stay and the 15th has
  // to go. The other names probe the parser: plain text, a date with a letter after it, a day
  // before 1970 and a month 13.
  for (const char* d : {"2024-05-14", "2024-05-15", "2024-05-16", "2024-05-17", "notes", "2024-05-15x",
                        "1969-12-31", "2024-13-01"})
    stdfs::create_directories(Path(d));
  for (const char* f : {"2024-05-15/a.raw", "2024-05-16/b.raw", "notes/c.txt", "2024-05-15x/d.raw"})
    std::ofstream(Path(f)) << "x";
  // A date folder with a sub-folder stays (no recursion); a link named like a date is not followed.
  stdfs::create_directories(Path("2024-05-14/keep"));
  TempFolder outside;
  outside.Write("precious.raw", "p");
  stdfs::create_directory_symlink(outside.path(), Path("2024-05-13"));
  // Zero days must delete nothing, so that round runs first, while 2024-05-15 still exists. The
  // second round then removes it.
  for (uint64_t keepDays : {0u, 1u}) {
    SCOPED_TRACE(keepDays);
    auto params = Params(AudioFormat());
    params.AccumulatorSize = 4;
    params.KeepDays = keepDays;
    auto logger = Make(params);
    ASSERT_TRUE(logger->Log("abcd", 4).IsOk());
    ASSERT_TRUE(logger->Stop(true).IsOk());
    worker_->Wait(logger.get());
    EXPECT_EQ(keepDays == 0, stdfs::exists(Path("2024-05-15")));
  }
  for (const char* kept : {"2024-05-14/keep", "2024-05-16/b.raw", "2024-05-17", "notes/c.txt", "2024-05-15x/d.raw",
                           "1969-12-31", "2024-13-01"})
    EXPECT_TRUE(stdfs::exists(Path(kept))) << kept;
  EXPECT_TRUE(stdfs::exists(outside.File("precious.raw")));
  EXPECT_TRUE(stdfs::is_symlink(Path("2024-05-13")));
}

TEST_F(AudioLoggerTest, SingleFolderAndTakenNames) {
  auto params = Params(AudioFormat(PCM16Fixed, 48000, 2));
  params.SingleFolder = true;
  params.FileNamePrefix = L"cap";
  auto logger = Make(params);
  int16_t next = 0;
  for (int round = 0; round < 3; ++round) {
    // Make has already started the logger, so in the first round this also checks that a second
    // Start is accepted. Later rounds reuse the logger after Stop without another Init.
    ASSERT_TRUE(logger->Start().IsOk());
    ASSERT_TRUE(logger->Log(Pcm16Buffer(100, 2, next)).IsOk());  // a partial block, written at Stop
    ASSERT_TRUE(logger->Stop(true).IsOk());
  }
  const auto files = Files(folder_.path());
  std::vector<std::string> names;
  for (const auto& [name, content] : files) {
    names.push_back(name);
    // 100 stereo frames of 16-bit samples are 400 bytes after the header.
    EXPECT_EQ(44u + 400u, content.size()) << name;
  }
  // The clock does not move, so the second and third files get -1 and -2. '-' sorts before '.',
  // which puts the plain name last. The extra parentheses keep the commas from splitting the
  // macro's arguments.
  EXPECT_EQ((std::vector<std::string>{"cap_2024-05-17_10-03-27-1.wav", "cap_2024-05-17_10-03-27-2.wav",
                                      "cap_2024-05-17_10-03-27.wav"}),
            names);
}

TEST_F(AudioLoggerTest, DeletedAfterStopStillFinishesItsFile) {
  auto logger = Make(Params(AudioFormat(PCM16Fixed, 48000, 2)));
  int16_t next = 0;
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(logger->Log(Pcm16Buffer(480, 2, next)).IsOk());
  // Stop(false) does not wait for the writing, so the logger object can be gone while the worker
  // is still finishing the file.
  ASSERT_TRUE(logger->Stop(false).IsOk());
  logger.reset();
  const std::string path = Path("2024-05-17/10-03-27.wav");
  // The header is rewritten last, when the destination goes.
  EXPECT_TRUE(WaitUntil([&] {
    const std::string bytes = ReadFile(path);
    // 25 buffers of 1920 bytes are 48000. The size test comes first because it also guarantees the
    // 44 bytes copied below; full size with an old header keeps the wait going.
    if (bytes.size() != 44 + 48000) return false;
    WaveHeader h;
    std::memcpy(h.bytes, bytes.data(), 44);
    return h.WriterDataSize() == 48000;
  }));
}

TEST_F(AudioLoggerTest, LogReturnsWhileEveryWorkerThreadIsBusy) {
  auto logger = Make(Params(AudioFormat(PCM16Fixed, 48000, 2)));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> holding{0};
  int keys[2];
  // The jobs are posted under two different keys, and the wait below succeeds only when both are
  // running at once. That leaves Log no free thread to lean on.
  for (int& key : keys) worker_->Post(&key, [&holding, released] { ++holding, released.wait(); });
  ASSERT_TRUE(WaitUntil([&] { return holding == 2; }));
  int16_t next = 0;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(logger->Log(Pcm16Buffer(480, 2, next)).IsOk());
    // The blocks are still queued when the clock moves, yet two files are expected, so a block has
    // to carry the time of its Log call and not the time of its writing.
    if (i == 15) clock_.Advance(std::chrono::minutes(1));
  }
  // Must come before Stop(true), which waits for the writing and could not return while the
  // threads are held.
  release.set_value();
  ASSERT_TRUE(logger->Stop(true).IsOk());
  EXPECT_EQ(2u, Files(folder_.path()).size());
}

TEST_F(AudioLoggerTest, Refusals) {
  const auto text = [](ErrInfo e) {
    e.SetChecked();
    return e.IsOk() ? std::wstring(L"ok") : e.GetText();
  };
  auto logger = AudioLogger::Create(worker_, &clock_);
  auto params = Params(AudioFormat(PCM16Fixed, 48000, 2));
  // Each change is made on a fresh copy of the good parameters, so a refusal has exactly one
  // cause.
  auto with = [&](auto change) {
    auto p = params;
    change(p);
    return text(logger->Init(p));
  };
  EXPECT_EQ(L"Cannot log: method with audiobuffer cannot be used for raw data or Init() wasn't invoked",
            text(logger->Log(AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, 2), 10))));
  EXPECT_EQ(L"Cannot start: not initialized", text(logger->Start()));
  EXPECT_EQ(L"Cannot init: parent folder is empty", with([](auto& p) { p.Folder.clear(); }));
  EXPECT_EQ(L"Cannot init: zero file period", with([](auto& p) { p.FilePeriodMinutes = 0; }));
  EXPECT_EQ(L"Cannot init: invalid file format", with([](auto& p) { p.Format.SetSampleFreq(0); }));
  EXPECT_EQ(L"Cannot init: invalid file format", with([](auto& p) { p.Format = AudioFormat(MP3, 48000, 0); }));
  EXPECT_EQ(L"Cannot init: not possible PCM format for RIFF/WAVE",
            with([](auto& p) { p.Format.SetCodecType(PCM16FixedP); }));
  EXPECT_EQ(L"Cannot init: not possible PCM format for RIFF/WAVE",
            with([](auto& p) { p.Format.SetCodecType(PCM16FixedM); }));
  EXPECT_EQ(L"Cannot init: unimplemented file format", with([](auto& p) { p.Format.SetCodecType(MP2); }));
  EXPECT_EQ(L"Cannot init: unimplemented file format", with([](auto& p) { p.Format.SetCodecType(OPUS); }));
  EXPECT_EQ(L"Cannot init: zero length buffer-accumulator", with([](auto& p) { p.Format = AudioFormat(); }));
  // None of the refused Init calls above may leave the logger half initialised.
  EXPECT_EQ(L"Cannot start: not initialized", text(logger->Start()));

  auto raw = params;
  raw.Format = AudioFormat();
  raw.AccumulatorSize = 16;
  ASSERT_EQ(L"ok", text(logger->Init(raw)));
  EXPECT_EQ(L"Cannot log: method with audiobuffer cannot be used for raw data or Init() wasn't invoked",
            text(logger->Log(AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, 2), 10))));
  EXPECT_EQ(L"Cannot log: logger is not started", text(logger->Log("x", 1)));
  ASSERT_EQ(L"ok", text(logger->Start()));
  EXPECT_EQ(L"Cannot init: already started", text(logger->Init(params)));
  EXPECT_EQ(L"Cannot log: data size is 0", text(logger->Log("x", 0)));
  EXPECT_EQ(L"Cannot log: data pointer is null", text(logger->Log(nullptr, 4)));
  ASSERT_EQ(L"ok", text(logger->Stop(true)));
  EXPECT_EQ(L"ok", text(logger->Stop(true)));

  ASSERT_EQ(L"ok", text(logger->Init(params)));
  // The logger is initialised but not started here, so these answers show that the checks of the
  // overload and the buffer come before the check for a started logger.
  EXPECT_EQ(L"Cannot log: method must be used for raw data", text(logger->Log("x", 1)));
  EXPECT_EQ(L"Cannot log: empty audiobuffer ptr", text(logger->Log(AudioBufferHandle())));
  EXPECT_EQ(L"Cannot log: audiobuffer with invalid format",
            text(logger->Log(AudioBuffer::CreateWithBytes(AudioFormat(OPUS, 48000, 2), 10))));
  EXPECT_EQ(L"Cannot log: logger is not started",
            text(logger->Log(AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, 2), 10))));
  EXPECT_EQ(L"Cannot init: parent folder is empty", with([](auto& p) { p.Folder.clear(); }));
  EXPECT_EQ(L"ok", text(logger->Start()));  // the two first refusals change nothing
  EXPECT_EQ(L"ok", text(logger->Stop(true)));
}

}  // namespace
}  // namespace media
