/*
 * Tests the ASIO capture and playback devices together with the host they share. The fixture
 * supplies the host and a driver that the tests advance by hand with Step, so chunks and frames
 * can be counted exactly. Settings builds the parameters for Init, and the tests then follow a
 * device through Init, Start, some steps, Stop and Deinit. Several use the loop-back, where
 * captured audio is what the playback device wrote one step before.
 */
#include "audio_capture_device_asio.h"

#include <gtest/gtest.h>

#include "audio_playback_device_asio.h"
#include "audiodev/audio_system.h"
#include "audiodev_testing/asio_host_fixture.h"

namespace media {
namespace {

using testing_support::AsioHostFixture;

class AsioDeviceTest : public AsioHostFixture {
 protected:
  void SetUp() override {
    AsioHostFixture::SetUp();
    // Eight channels each way leave room for the highest range used below, {4, 5}.
    config.inputs = config.outputs = 8;
    driver.Configure(config);
  }
  // A range names its first and last channel, both included: {0, 1} is two channels and {0, 0} is
  // one. Their sum has to equal the channels of the format.
  static AudioDeviceInitSettings Settings(uint32_t channels, std::vector<AudioChannelRange> ranges,
                                          AudioCodecType type = PCM32Float, uint32_t rate = 44100,
                                          std::wstring name = L"orv-loopback") {
    AudioDeviceInitSettings s;
    s.Name = std::move(name);
    s.Format = AudioFormat(type, rate, channels);
    s.ChunkFrames = 128;
    s.TotalFrames = 256;
    s.Extra = AudioDeviceInitSettingsASIO{std::move(ranges)};
    return s;
  }
};

TEST_F(AsioDeviceTest, InitChecksTheSettingsInOrder) {
  AudioCaptureDeviceAsio device;
  struct Case {
    AudioDeviceInitSettings settings;
    std::wstring error;
  };
  AudioDeviceInitSettings plain = Settings(2, {{0, 1}});
  // Takes the ASIO form away, so that the structure type is what Init objects to.
  plain.Extra = {};
  // The two channel cases miss in both directions: a format of 3 against ranges of 2 + 2 = 4, and
  // a format of 2 against {0, 2}, which is 3 channels.
  const Case cases[] = {
      {plain, L"Cannot init: invalid parameter structure type"},
      {Settings(2, {{0, 1}}, PCM16Fixed), L"Cannot init: asio driver requires 32-bit float interleaved sample format"},
      {Settings(3, {{0, 1}, {4, 5}}), L"Cannot init: total number of chans for asio driver does not match audioformat"},
      {Settings(2, {{0, 2}}), L"Cannot init: total number of chans for asio driver does not match audioformat"},
      {Settings(2, {{0, 1}}, PCM32Float, 44100, L"missing"), L"Cannot init: asio driver is not Init"},
  };
  for (const Case& c : cases) {
    ErrInfo result = device.Init(c.settings);
    EXPECT_FALSE(result.IsOk());
    EXPECT_EQ(result.GetText(), c.error);
    result.SetChecked();
    // A refused Init leaves the device in Created, which is why the same device can serve the next
    // case.
    EXPECT_EQ(device.GetState(), AudioDeviceState::Created);
  }
  // Two ranges of two make the four channels of the format; the gap at channels 2 and 3 does not
  // matter.
  ErrInfo ok = device.Init(Settings(4, {{0, 1}, {4, 5}}));
  EXPECT_TRUE(ok.IsOk()) << ok.GetText();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Initialized);
  EXPECT_EQ(device.GetChunkFrames(), 128u);
  EXPECT_EQ(device.GetSampleRate(), 44100u);
  ErrInfo again = device.Init(Settings(4, {{0, 1}, {4, 5}}));
  EXPECT_EQ(again.GetText(), L"Cannot init: state is not Created");
  again.SetChecked();
  device.Deinit();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Created);
  // This device was the host's one client, so its Deinit also ends the host's use of the driver.
  EXPECT_FALSE(host->IsInitialized());
  // An empty channel list takes every channel of the format.
  for (uint32_t channels : {1u, 2u, 6u}) {
    ErrInfo all = device.Init(Settings(channels, {}));
    EXPECT_TRUE(all.IsOk()) << channels << ": " << all.GetText();
    device.Deinit();
  }
}

TEST_F(AsioDeviceTest, CaptureAndPlaybackShareOneDriverAndAnotherNameFails) {
  AudioCaptureDeviceAsio capture;
  AudioPlaybackDeviceAsio playback;
  AudioPlaybackDeviceAsio other;
  // The order matters: as the first client, capture settles the rate of 44100 that playback has to
  // report below.
  ASSERT_TRUE(capture.Init(Settings(2, {{0, 1}})).IsOk());
  // Another rate and size: the driver's own stay, and the host exchanges audio at the first
  // format's rate, which the device reports (not the one it asked for).
  ASSERT_TRUE(playback.Init(Settings(2, {{2, 3}}, PCM32Float, 48000)).IsOk());
  EXPECT_EQ(playback.GetChunkFrames(), 128u);
  EXPECT_EQ(playback.GetSampleRate(), 44100u);
  // Format and channels are acceptable here, so the name alone causes the refusal.
  ErrInfo failed = other.Init(Settings(2, {{0, 1}}, PCM32Float, 44100, L"other-driver"));
  EXPECT_EQ(failed.GetText(), L"Cannot init: asio driver is not Init");
  failed.SetChecked();
  // The host stays initialized while the playback device still uses it and ends with the last
  // client, whichever kind that is.
  capture.Deinit();
  EXPECT_TRUE(host->IsInitialized());
  playback.Deinit();
  EXPECT_FALSE(host->IsInitialized());
}

// Start looks for a successful Init first and for a callback second. A state callback does not
// count, and the refusal comes before the host is started.
TEST_F(AsioDeviceTest, StartNeedsACallback) {
  AudioCaptureDeviceAsio device;
  ErrInfo notInit = device.Start();
  EXPECT_EQ(notInit.GetText(), L"Cannot start: not initialized");
  notInit.SetChecked();
  ASSERT_TRUE(device.Init(Settings(2, {{0, 1}})).IsOk());
  device.SetStateCallback([](AudioDeviceState, const ErrInfo&) {});
  ErrInfo result = device.Start();
  EXPECT_EQ(result.GetText(), L"Cannot start: no data/buffer callback set");
  result.SetChecked();
  EXPECT_EQ(device.GetState(), AudioDeviceState::Initialized);
  EXPECT_FALSE(host->IsStarted());
}

// The loop-back driver returns what the playback device played on the capture device's channels.
TEST_F(AsioDeviceTest, CapturedChunksCarryWhatWasPlayed) {
  AudioCaptureDeviceAsio capture;
  AudioPlaybackDeviceAsio playback;
  // Both devices take channels 2 and 3, so capture reads back the same pair that playback writes.
  ASSERT_TRUE(capture.Init(Settings(2, {{2, 3}})).IsOk());
  ASSERT_TRUE(playback.Init(Settings(2, {{2, 3}})).IsOk());
  uint32_t n = 0;
  playback.SetDataCallback([&](uint8_t* data, uint32_t bytes) {
    auto* f = reinterpret_cast<float*>(data);
    // A running counter gives each sample a value that tells its place. Dividing by 1024 is exact
    // in float, so the captured values can be compared for equality.
    for (uint32_t i = 0; i < bytes / 4; ++i) f[i] = static_cast<float>(n++ % 1000) / 1024.0f;
    return bytes;
  });
  std::vector<float> got;
  std::vector<uint32_t> chunks;
  capture.SetDataCallback([&](const uint8_t* data, uint32_t bytes) {
    chunks.push_back(bytes);
    const auto* f = reinterpret_cast<const float*>(data);
    got.insert(got.end(), f, f + bytes / 4);
  });
  // Both devices start before the first step, so both see all four chunks and their frame counts
  // agree.
  ASSERT_TRUE(playback.Start().IsOk());
  ASSERT_TRUE(capture.Start().IsOk());
  EXPECT_TRUE(capture.IsRunning());
  ASSERT_TRUE(driver.Step(4));
  // Two channels of 4-byte floats over 128 frames are 1024 bytes a chunk.
  EXPECT_EQ(chunks, (std::vector<uint32_t>(4, 2 * 4 * 128)));
  EXPECT_EQ(capture.GetCapturedFrames(), 4u * 128);
  EXPECT_EQ(playback.GetPlayedFrames(), 4u * 128);
  // One switch late: chunk k carries what chunk k - 1 played.
  ASSERT_EQ(got.size(), 4u * 256);
  // A chunk holds 256 samples, so got[256] must be the first value played, 0, and got[257] must be
  // 1/1024. The first chunk was captured before anything played could return and is left out.
  for (size_t i = 256; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<float>((i - 256) % 1000) / 1024.0f) << i;

  // Stop removes the capture sink while the host goes on: the two further steps must not add to
  // the four chunks.
  capture.Stop();
  EXPECT_EQ(capture.GetState(), AudioDeviceState::Initialized);
  ASSERT_TRUE(driver.Step(2));
  EXPECT_EQ(chunks.size(), 4u);  // removed: no more calls
  EXPECT_TRUE(host->IsStarted());  // the playback device still runs it
}

TEST_F(AsioDeviceTest, BufferCallbacksSeeTheHostsMemory) {
  AudioCaptureDeviceAsio capture;
  AudioPlaybackDeviceAsio playback;
  ASSERT_TRUE(capture.Init(Settings(1, {{0, 0}})).IsOk());
  ASSERT_TRUE(playback.Init(Settings(1, {{0, 0}})).IsOk());
  playback.SetBufferCallback([](const AudioBufferHandle& buffer) {
    std::fill_n(reinterpret_cast<float*>(buffer->GetData()), buffer->GetFrameCount(), 0.25f);
  });
  std::vector<uint64_t> frames;
  float last = 0.0f;
  capture.SetBufferCallback([&](const AudioBufferHandle& buffer) {
    frames.push_back(buffer->GetFrameCount());
    last = reinterpret_cast<const float*>(buffer->GetData())[0];
  });
  ASSERT_TRUE(playback.Start().IsOk());
  ASSERT_TRUE(capture.Start().IsOk());
  ASSERT_TRUE(driver.Step(3));
  EXPECT_EQ(frames, (std::vector<uint64_t>(3, 128)));
  // With the delay of one step, the third chunk holds what the second fill wrote, so 0.25 has
  // arrived by now.
  EXPECT_EQ(last, 0.25f);
  EXPECT_EQ(capture.GetCapturedFrames(), 3u * 128);
  EXPECT_EQ(playback.GetPlayedFrames(), 3u * 128);
}

// A playback fill that comes up short drains the device: silence after what it gave, and no call after.
TEST_F(AsioDeviceTest, AShortPlaybackFillDrains) {
  // A float output lets the test read the driver's buffer as floats further down.
  config.outputTypes[0] = ASIOSTFloat32LSB;
  config.loopback = 0;
  // SetUp has already configured the driver, so the changed settings have to be passed on again
  // before Init.
  driver.Configure(config);
  AudioPlaybackDeviceAsio playback;
  ASSERT_TRUE(playback.Init(Settings(1, {{0, 0}})).IsOk());
  int calls = 0;
  playback.SetDataCallback([&](uint8_t* data, uint32_t bytes) {
    ++calls;
    std::fill_n(reinterpret_cast<float*>(data), bytes / 4, 0.5f);
    // The second call returns 256 of its 512 bytes, that is 64 of 128 frames, although it has
    // written the whole chunk.
    return calls == 1 ? bytes : bytes / 2;
  });
  ASSERT_TRUE(playback.Start().IsOk());
  ASSERT_TRUE(driver.Step());
  EXPECT_EQ(playback.GetState(), AudioDeviceState::Started);
  // Read before the step, because the step fills this half and moves on to the other.
  const int half = driver.NextHalf();
  ASSERT_TRUE(driver.Step());
  EXPECT_EQ(playback.GetState(), AudioDeviceState::Draining);
  // A draining playback device no longer counts as running, though it has not been stopped yet.
  EXPECT_FALSE(playback.IsRunning());
  EXPECT_EQ(playback.GetPlayedFrames(), 128u + 64u);
  const auto* out = static_cast<const float*>(driver.Buffer(false, 0, half));
  // Frame 63 is the last one the callback vouched for. From frame 64 on its 0.5 must have given
  // way to silence.
  EXPECT_EQ(out[63], 0.5f);
  EXPECT_EQ(out[64], 0.0f);
  ASSERT_TRUE(driver.Step(2));
  EXPECT_EQ(calls, 2);
  // Two more steps have refilled both halves, so the half that is due next holds silence as well.
  const auto* later = static_cast<const float*>(driver.Buffer(false, 0, driver.NextHalf()));
  EXPECT_EQ(later[0], 0.0f);
  playback.Stop();
  EXPECT_EQ(playback.GetState(), AudioDeviceState::Initialized);
  EXPECT_FALSE(host->IsStarted());
}

// The host converts: the device hands over audio at the format's rate and says so, while its
// chunk stays the driver's.
TEST_F(AsioDeviceTest, ChunkFramesAreTheDriversWhenTheRatesDiffer) {
  AudioCaptureDeviceAsio capture;
  ASSERT_TRUE(capture.Init(Settings(2, {{0, 1}}, PCM32Float, 48000)).IsOk());
  EXPECT_EQ(capture.GetChunkFrames(), 128u);
  EXPECT_EQ(capture.GetSampleRate(), 48000u);
  EXPECT_EQ(host->GetSampleRate(), 44100);
  std::vector<uint32_t> chunks;
  // Eight bytes are one frame: two channels of 4-byte floats.
  capture.SetDataCallback([&](const uint8_t*, uint32_t bytes) { chunks.push_back(bytes / 8); });
  ASSERT_TRUE(capture.Start().IsOk());
  ASSERT_TRUE(driver.Step(4));
  ASSERT_EQ(chunks.size(), 4u);
  // 128 frames at 44100 Hz last as long as 128 * 48000 / 44100 = 139.3 frames at 48000 Hz, so a
  // converted chunk has 139 or 140 frames.
  for (uint32_t d : chunks) EXPECT_TRUE(d == 139 || d == 140) << d;
}

TEST_F(AsioDeviceTest, TheAudioSystemListsFindsAndCreatesPlugInDevices) {
  // The system is held until the device it created is gone; the release at the end comes after the
  // reset of the pointer.
  AcquireAudioSystem();
  IAudioSystemInternal* system = GetAudioSystem();
  std::vector<AudioDeviceRef> list;
  system->GetCaptureDevices(list, {AudioDeviceDriverType::ASIO}, true);
  EXPECT_EQ(list, (std::vector<AudioDeviceRef>{{L"orv-loopback", AudioDeviceType::Capture, AudioDeviceDriverType::ASIO}}));
  system->GetPlaybackDevices(list, {AudioDeviceDriverType::ASIO}, true);
  EXPECT_EQ(list, (std::vector<AudioDeviceRef>{{L"orv-loopback", AudioDeviceType::Playback, AudioDeviceDriverType::ASIO}}));
  EXPECT_EQ(system->FindDevice(L"orv-loopback", AudioDeviceType::Capture, {AudioDeviceDriverType::ASIO}, true),
            (AudioDeviceRef{L"orv-loopback", AudioDeviceType::Capture, AudioDeviceDriverType::ASIO}));
  std::unique_ptr<IAudioCaptureDevice> device = system->CreateCaptureDevice(AudioDeviceDriverType::ASIO);
  ASSERT_TRUE(device);
  std::unique_ptr<AudioDeviceInitSettings> settings = system->CreateInitSettings(AudioDeviceDriverType::ASIO);
  settings->Name = L"orv-loopback";
  settings->Format = AudioFormat(PCM32Float, 44100, 1);
  settings->ChunkFrames = 64;
  // A range that starts and ends at channel 1 is a single channel, which matches the mono format.
  settings->As<AudioDeviceInitSettingsASIO>()->Channels = {{1, 1}};
  EXPECT_TRUE(device->Init(*settings).IsOk());
  // The destructor leaves the host.
  device.reset();
  EXPECT_FALSE(host->IsInitialized());
  ReleaseAudioSystem();
}

}  // namespace
}  // namespace media
