/*
 * Tests the routing driver through the virtual devices it offers, with a fake clock, a fake wave
 * backend and a fake log in place of the real ones. A fixture creates the audio system, and the
 * tests configure a driver, open virtual devices by name and follow the driver's state as they
 * start and stop. Audio is checked by advancing the clock, by pulling the router directly, or by
 * calling the driver's data callbacks as the physical device would. Constant feeds playback
 * devices and Sink collects what capture devices receive.
 */
#include "audiodev/audio_routing_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/mutex.h"
#include "audiodev/audio_routing_device.h"
#include "audiodev/audio_system.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"

namespace media {
namespace {

using namespace std::chrono_literals;
using S = AudioDeviceState;

// A period of 480 frames at 48000 Hz lasts 10 ms. The physical device type is left at its default,
// which gives a loopback driver. The tests open names built on the router's, such as Loop:bypass,
// Loop:mono(01) and Loop:stereo(01:02).
AudioRoutingDriverSettings Driver(const wchar_t* name, uint32_t channels = 4) {
  AudioRoutingDriverSettings driver;
  driver.Channels = channels;
  driver.SampleRate = 48000;
  driver.PeriodFrames = 480;
  driver.BufferFrames = 960;
  driver.RouterName = name;
  driver.PlaybackOptions = {true, true, true, {}};
  driver.CaptureOptions = {true, true, true, {}};
  return driver;
}

// No chunk size is set here; the device takes its period from the router, as the loopback test
// checks.
AudioDeviceInitSettings Virtual(const std::wstring& name, uint32_t channels, int32_t codec = PCM32Float,
                                uint32_t rate = 48000) {
  AudioDeviceInitSettings settings;
  settings.Name = name;
  settings.Format = AudioFormat(codec, rate, channels);
  return settings;
}

// Chunks handed to one virtual capture device.
struct Sink {
  // Guards chunks, which the data callback fills and the test reads.
  os::Mutex mutex;
  // The _any variant is needed because os::Mutex is not std::mutex.
  std::condition_variable_any cv;
  std::vector<std::vector<float>> chunks;

  // The callback keeps a pointer to this sink, so a test must stop or deinitialise the device
  // before the sink leaves scope.
  void Attach(IAudioCaptureDevice& device) {
    device.SetDataCallback([this](const uint8_t* data, uint32_t bytes) {
      os::MutexLock lock(mutex);
      const auto* f = reinterpret_cast<const float*>(data);
      chunks.emplace_back(f, f + bytes / 4);
      cv.notify_all();
    });
  }
  // Waits in real time, not on the fake clock. Chunks that arrived earlier count too, and a
  // timeout returns false for the caller's assertion.
  bool WaitFor(size_t n) {
    std::unique_lock<os::Mutex> lock(mutex);
    return cv.wait_for(lock, 20s, [&] { return chunks.size() >= n; });
  }
  // Needs at least one chunk, so it is called after a successful WaitFor.
  std::vector<float> Last() {
    os::MutexLock lock(mutex);
    return chunks.back();
  }
};

// A playback client that fills every channel c of its frames with base + c.
AudioPlaybackDataCallback Constant(float base, uint32_t channels, std::atomic<int>* calls = nullptr,
                                   uint32_t frames = 0) {
  // The whole buffer is filled whatever is reported. A non-zero frames replaces the reported
  // length: 100 frames of 2 channels claim 800 bytes. The calls counter is held by pointer and
  // must outlive the callback.
  return [=](uint8_t* data, uint32_t bytes) {
    auto* f = reinterpret_cast<float*>(data);
    for (uint32_t i = 0; i < bytes / 4; ++i) f[i] = base + float(i % channels);
    if (calls) ++*calls;
    return frames ? frames * channels * 4 : bytes;
  };
}

// Members are destroyed in reverse order, so the reference to the audio system goes before the
// clock, the backend and the log declared above it.
class RoutingDriverTest : public ::testing::Test {
 protected:
  RoutingDriverTest() {
    // The names are set before GetAudioSystem, because creating the system enumerates the platform
    // devices.
    fake_.backend->playbackDevices = {L"phys"};
    fake_.backend->captureDevices = {L"phys"};
    // Accepts whatever format is asked for and keeps the latest, so that tests can see what the
    // driver opened.
    fake_.backend->SetFormatFilter([this](const WaveFormat& format) {
      os::MutexLock lock(formatMutex_);
      opened_ = format;
      return true;
    });
    system_ = GetAudioSystem();
    // Has to come before ConfigureRouters, which hands the current clock to each driver it
    // creates.
    system_->SetClock(&clock_);
  }
  ~RoutingDriverTest() override {
    playback_.clear();
    capture_.clear();
  }

  // The vector owns the devices through pointers, so references returned earlier stay valid when
  // it grows.
  IAudioPlaybackDevice& NewPlayback() {
    playback_.push_back(system_->CreatePlaybackDevice(AudioDeviceDriverType::Router));
    return *playback_.back();
  }
  IAudioCaptureDevice& NewCapture() {
    capture_.push_back(system_->CreateCaptureDevice(AudioDeviceDriverType::Router));
    return *capture_.back();
  }
  // The name must belong to a configured driver, since an unknown one yields a null pointer. Names
  // of the same driver lead to the same state.
  S DriverState(const std::wstring& name) { return system_->GetRoutingDriver(name)->GetState(); }

  testing_support::ScopedFakeLog log_;
  testing_support::ScopedFakeWaveBackend fake_;
  testing_support::FakeClock clock_;
  AudioSystemReference reference_;
  IAudioSystemInternal* system_ = nullptr;
  os::Mutex formatMutex_;
  WaveFormat opened_;
  std::vector<std::unique_ptr<IAudioPlaybackDevice>> playback_;
  std::vector<std::unique_ptr<IAudioCaptureDevice>> capture_;
};

TEST_F(RoutingDriverTest, LoopbackHandsEveryCaptureDeviceTheMixOfThePlaybackDevices) {
  system_->ConfigureRouters({{Driver(L"Loop")}, {}});
  IAudioPlaybackDevice& stereo = NewPlayback();
  IAudioPlaybackDevice& mono = NewPlayback();
  IAudioCaptureDevice& bypass = NewCapture();
  IAudioCaptureDevice& pair = NewCapture();
  // The first init takes the driver from Created to Initialized, which creates the loopback clock
  // and its log line; the later inits find it open.
  ASSERT_TRUE(stereo.Init(Virtual(L"Loop:stereo(01:02)", 2)).IsOk());
  EXPECT_EQ(DriverState(L"Loop:bypass"), S::Initialized);
  EXPECT_TRUE(log_->Contains(L"AudioLoopbackDriver.Sync: Object created"));
  ASSERT_TRUE(mono.Init(Virtual(L"Loop:mono(01)", 1)).IsOk());
  ASSERT_TRUE(bypass.Init(Virtual(L"Loop:bypass", 4)).IsOk());
  ASSERT_TRUE(pair.Init(Virtual(L"Loop:stereo(01:02)", 2)).IsOk());
  EXPECT_EQ(stereo.GetChunkFrames(), 480u);
  EXPECT_EQ(bypass.GetSampleRate(), 48000u);
  stereo.SetDataCallback(Constant(0.25f, 2));  // 0.25 to bus 0, 1.25 to bus 1
  mono.SetDataCallback(Constant(0.5f, 1));     // 0.5 to bus 0
  Sink all, two;
  all.Attach(bypass);
  two.Attach(pair);
  // One started playback device is enough to start the driver, before either capture device runs.
  ASSERT_TRUE(stereo.Start().IsOk());
  ASSERT_TRUE(mono.Start().IsOk());
  EXPECT_EQ(DriverState(L"Loop:bypass"), S::Started);
  ASSERT_TRUE(bypass.Start().IsOk());
  ASSERT_TRUE(pair.Start().IsOk());
  // Each tick (one period on the clock) pulls, mixes and pushes at once.
  clock_.Advance(10ms);
  ASSERT_TRUE(all.WaitFor(1));
  ASSERT_TRUE(two.WaitFor(1));
  // Bus 0 holds 0.25 + 0.5, bus 1 just the stereo device's 1.25, and nobody feeds buses 2 and 3.
  // These values are exact in binary, so the comparisons below need no tolerance.
  std::vector<float> frame4{0.75f, 1.25f, 0, 0};
  std::vector<float> expectAll, expectTwo;
  for (int f = 0; f < 480; ++f) {
    expectAll.insert(expectAll.end(), frame4.begin(), frame4.end());
    expectTwo.insert(expectTwo.end(), {0.75f, 1.25f});
  }
  EXPECT_EQ(all.Last(), expectAll);
  EXPECT_EQ(two.Last(), expectTwo);

  // Stopping one of two started devices changes nothing physical; the last stop and removal do.
  stereo.Stop();
  mono.Stop();
  bypass.Stop();
  EXPECT_EQ(DriverState(L"Loop:bypass"), S::Started);
  // The last started device, on the capture side, held the driver in Started by itself.
  pair.Stop();
  EXPECT_EQ(DriverState(L"Loop:bypass"), S::Initialized);
  for (auto* device : std::initializer_list<IAudioDevice*>{&stereo, &mono, &bypass}) device->Deinit();
  EXPECT_EQ(DriverState(L"Loop:bypass"), S::Initialized);
  pair.Deinit();
  EXPECT_EQ(DriverState(L"Loop:bypass"), S::Created);
  EXPECT_EQ(pair.GetChunkFrames(), 0u);
}

TEST_F(RoutingDriverTest, APassOfAnotherLengthCallsNobodyAndShortDeliveriesMixOnlyTheirFrames) {
  // A driver clocked by a physical capture device never services its playback router: the test
  // runs the passes itself.
  AudioRoutingDriverSettings driver = Driver(L"Pass", 2);
  driver.PhysicalDeviceType = AudioDeviceType::Capture;
  driver.PhysicalDeviceName = L"phys";
  system_->ConfigureRouters({{driver}, {}});
  IAudioPlaybackDevice& full = NewPlayback();
  IAudioPlaybackDevice& shortOne = NewPlayback();
  ASSERT_TRUE(full.Init(Virtual(L"Pass:mono(01)", 1)).IsOk());
  ASSERT_TRUE(shortOne.Init(Virtual(L"Pass:stereo(01:02)", 2)).IsOk());
  std::atomic<int> fullCalls{0}, shortCalls{0};
  // The claim of 100000 frames must be cut to the 480 asked for.
  full.SetDataCallback(Constant(1.0f, 1, &fullCalls, 100000));  // claims far more than asked
  shortOne.SetDataCallback(Constant(0.5f, 2, &shortCalls, 100));
  ASSERT_TRUE(full.Start().IsOk());
  ASSERT_TRUE(shortOne.Start().IsOk());
  AudioPlaybackRouter& router = system_->GetRoutingDriver(L"Pass:mono(01)")->GetPlaybackRouter();
  // Room for 481 frames keeps the pass of the wrong length inside the buffer and leaves one frame
  // after the period to show an overrun.
  std::vector<float> bus(2 * 481, 0.0f);
  // 481 is not the period of 480, so the pass is refused before a callback runs.
  EXPECT_FALSE(router.PullFromDevices(bus.data(), 481));
  EXPECT_EQ(fullCalls.load(), 0);
  EXPECT_EQ(shortCalls.load(), 0);
  ASSERT_TRUE(router.PullFromDevices(bus.data(), 480));
  EXPECT_EQ(fullCalls.load(), 1);
  EXPECT_EQ(shortCalls.load(), 1);
  // Mono 1.0 plus stereo 0.5. The next line gives the same number in another way: the stereo
  // device's second channel alone, 0.5 + 1.
  EXPECT_EQ(bus[0], 1.5f);
  EXPECT_EQ(bus[1], 1.5f);
  // Frame 99 is the last of the 100 the short device delivered.
  EXPECT_EQ(bus[2 * 99 + 1], 1.5f);
  EXPECT_EQ(bus[2 * 100], 1.0f);  // past the short delivery: only the full device
  EXPECT_EQ(bus[2 * 100 + 1], 0.0f);
  EXPECT_EQ(bus[2 * 479], 1.0f);
  EXPECT_EQ(bus[2 * 480], 0.0f);  // nothing past the period (the client claimed more)
  // The counters follow the frames taken, neither the claim nor the length of the pass.
  EXPECT_EQ(full.GetPlayedFrames(), 480u);
  EXPECT_EQ(shortOne.GetPlayedFrames(), 100u);
  EXPECT_EQ(shortOne.GetState(), S::Started);
}

TEST_F(RoutingDriverTest, InitChecksInOrder) {
  AudioRoutingDriverSettings custom = Driver(L"C");
  // The name C:none, used in the first case, is not among those this router offers.
  custom.PlaybackOptions = {false, false, false, {{L"C:pair", {{0, 0, 1.0f}, {1, 1, 1.0f}}, 2}}};
  system_->ConfigureRouters({{custom}, {}});
  // The cases also fix the order of the checks: the one with 3 channels has a wrong codec as well,
  // yet the channel error must win.
  struct Case {
    AudioDeviceInitSettings settings;
    const wchar_t* error;
  } cases[] = {
      {Virtual(L"C:none", 2), L"Cannot init: Can not get audio router"},
      {Virtual(L"C:pair", 2, PCM32FloatP), L"Incorrect format"},
      {Virtual(L"C:pair", 3, PCM16Fixed), L"Incorrect number of channels"},
      {Virtual(L"C:pair", 2, PCM16Fixed), L"Incorrect AudioCodecType"},
      {Virtual(L"C:pair", 2, PCM32Float, 44100), L"Incorrect sample rate"},
  };
  // One device serves the whole table, which shows that a refused init leaves it usable.
  IAudioPlaybackDevice& device = NewPlayback();
  for (const Case& c : cases) {
    EXPECT_EQ(device.Init(c.settings).GetText(), c.error);
    EXPECT_EQ(device.GetState(), S::Created);
    EXPECT_EQ(device.GetSampleRate(), 0u);
  }
  EXPECT_EQ(device.Start().GetText(), L"Cannot start: state is not Initialized");

  // The driver's own checks, met when the first device opens the bus.
  const auto with = [](const wchar_t* name, auto change) {
    // Builds a driver that is valid until change spoils one thing, so that a single check can
    // fail.
    AudioRoutingDriverSettings driver = Driver(name, 2);
    driver.PlaybackOptions = {false, false, false, {{std::wstring(name) + L":pair", {}, 2}}};
    change(driver);
    return driver;
  };
  AudioSystemConfig config;
  config.RoutingDrivers = {
      with(L"D0", [](auto& d) { d.Channels = 0; }),
      with(L"D1", [](auto& d) { d.Channels = 6, d.Tagged = true; }),
      with(L"D2", [](auto& d) { d.SampleRate = 0; }),
      with(L"D3", [](auto& d) { d.PeriodFrames = 0; }),
      with(L"D4", [](auto& d) { d.BufferFrames = 0; }),
  };
  system_->ConfigureRouters(config);
  const std::pair<const wchar_t*, const wchar_t*> driverCases[] = {
      {L"D0", L"Invalid number of channels"},  {L"D1", L"Invalid number of channels"},
      {L"D2", L"Invalid sample rate"},         {L"D3", L"Invalid period size samples"},
      {L"D4", L"Invalid buffer size samples"},
  };
  for (const auto& [name, error] : driverCases) {
    // The digit in the name is the index into RoutingDrivers: D3 reads entry 3. The names must
    // therefore keep the order of the list above.
    const AudioRoutingDriverSettings& d = config.RoutingDrivers[name[1] - L'0'];
    const std::wstring device_name = std::wstring(name) + L":pair";
    // Takes the rate from the driver, so that with D2 both are 0 and the device's own rate check
    // does not hide the driver's error.
    AudioDeviceInitSettings settings = Virtual(device_name, 2, PCM32Float, d.SampleRate);
    EXPECT_EQ(device.Init(settings).GetText(), error) << name;
    EXPECT_EQ(device.GetState(), S::Created);
    EXPECT_EQ(DriverState(device_name), S::Created);
  }
}

TEST_F(RoutingDriverTest, AMissingPhysicalDeviceLeavesTheVirtualOneCreatedAndARetryOpensIt) {
  AudioRoutingDriverSettings driver = Driver(L"Out", 2);
  driver.PhysicalDeviceType = AudioDeviceType::Playback;
  driver.PhysicalDeviceName = L"phys";
  system_->ConfigureRouters({{driver}, {}});
  IAudioPlaybackDevice& device = NewPlayback();
  // The physical device is opened during the virtual device's Init, not at Start, so the refusal
  // must be in place by now.
  fake_.backend->RefuseOpen(-2);
  const ErrInfo failed = device.Init(Virtual(L"Out:stereo(01:02)", 2));
  EXPECT_NE(failed.GetText().find(L"waveOutOpen Error"), std::wstring::npos) << failed.GetText();
  EXPECT_EQ(device.GetState(), S::Created);
  EXPECT_EQ(DriverState(L"Out:bypass"), S::Created);
  fake_.backend->RefuseOpen(0);
  // The same device object is used again: neither it nor the driver kept anything from the failed
  // attempt that blocks a new one.
  ASSERT_TRUE(device.Init(Virtual(L"Out:stereo(01:02)", 2)).IsOk());
  EXPECT_EQ(DriverState(L"Out:bypass"), S::Initialized);
  EXPECT_EQ(fake_.backend->LastOpenedName(), L"phys");
  os::MutexLock lock(formatMutex_);
  EXPECT_EQ(opened_.formatTag, kWaveFormatFloat);
  EXPECT_EQ(opened_.channels, 2);
  EXPECT_EQ(opened_.samplesPerSec, 48000u);
}

// Words of a tagged buffer: bits 8..31 the sample, the low byte twice the bus channel.
int32_t Word(float sample, uint32_t channel) {
  // 0.5 on channel 1 is 4194304, or 0x400000; shifted up and tagged it is 0x40000002. The shift is
  // done unsigned so that negative samples move as plain bits: -0.5 on channel 0 gives 0xC0000000.
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<int32_t>(sample * 8388608.0f)) << 8) | (2 * channel));
}

TEST_F(RoutingDriverTest, TaggedPlaybackSpreadsTheBusOverTaggedWords) {
  AudioRoutingDriverSettings driver = Driver(L"Tag", 8);
  driver.PhysicalDeviceType = AudioDeviceType::Playback;
  driver.PhysicalDeviceName = L"phys";
  driver.Tagged = true;
  system_->ConfigureRouters({{driver}, {}});
  IAudioPlaybackDevice& device = NewPlayback();
  ASSERT_TRUE(device.Init(Virtual(L"Tag:bypass", 8)).IsOk());
  {
    os::MutexLock lock(formatMutex_);
    EXPECT_EQ(opened_.formatTag, kWaveFormatPcm);
    EXPECT_EQ(opened_.bitsPerSample, 32);
    // 8 bus channels become 8 / 4 device channels at four times the rate.
    EXPECT_EQ(opened_.channels, 2);
    EXPECT_EQ(opened_.samplesPerSec, 4u * 48000);
  }
  std::shared_ptr<AudioRoutingDriver> owner = system_->GetRoutingDriver(L"Tag:bypass");
  // Nothing started: the physical buffer is silence.
  std::vector<int32_t> words(480 * 8, 7);
  const uint32_t bytes = static_cast<uint32_t>(words.size() * 4);
  // The test plays the physical device's part. The buffer was filled with 7, so zeros prove it was
  // written.
  EXPECT_EQ(owner->OnPlaybackData(reinterpret_cast<uint8_t*>(words.data()), bytes), bytes);
  EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](int32_t w) { return w == 0; }));

  device.SetDataCallback(Constant(-0.5f, 8));  // channel c: -0.5 + c, so 1.5 and up clamp
  ASSERT_TRUE(device.Start().IsOk());
  // The physical device (its blocks never come back: manual pacing) opened with 4 x the chunk
  // and 24 x the period in total: six blocks.
  EXPECT_EQ(fake_.backend->GetStats().opens, 1);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return fake_.backend->GetStats().addBuffers == 6; }));
  EXPECT_EQ(owner->OnPlaybackData(reinterpret_cast<uint8_t*>(words.data()), bytes), bytes);
  for (size_t k = 0; k < words.size(); ++k) {
    const uint32_t channel = k % 8;
    ASSERT_EQ(words[k] & 0xFF, static_cast<int32_t>(2 * channel)) << k;
    // Channel 0 carries -0.5 and channel 1 carries 0.5. Channel 2 would be 1.5 and clamps to
    // 0x7FFFFF00, which with its tag reads 0x7FFFFF04.
    const int32_t expected =
        channel == 0 ? Word(-0.5f, 0) : channel == 1 ? Word(0.5f, 1) : static_cast<int32_t>(0x7FFFFF00u | (2 * channel));
    ASSERT_EQ(words[k], expected) << k;
  }
  device.Deinit();
}

TEST_F(RoutingDriverTest, TaggedCaptureSortsWordsByTheirTags) {
  AudioRoutingDriverSettings driver = Driver(L"In", 8);
  driver.PhysicalDeviceType = AudioDeviceType::Capture;
  driver.PhysicalDeviceName = L"phys";
  driver.Tagged = true;
  system_->ConfigureRouters({{driver}, {}});
  IAudioCaptureDevice& device = NewCapture();
  ASSERT_TRUE(device.Init(Virtual(L"In:bypass", 8)).IsOk());
  Sink sink;
  sink.Attach(device);
  ASSERT_TRUE(device.Start().IsOk());
  // Each frame's words arrive in reverse channel order.
  std::vector<int32_t> words;
  // The first word of a frame has tag 14 and value 0.375 and must land in slot 7, so placing words
  // by position would fail here.
  for (int f = 0; f < 480; ++f)
    for (int c = 7; c >= 0; --c) words.push_back(Word(0.125f * c - 0.5f, c));
  system_->GetRoutingDriver(L"In:bypass")
      ->OnCaptureData(reinterpret_cast<const uint8_t*>(words.data()), static_cast<uint32_t>(words.size() * 4));
  ASSERT_TRUE(sink.WaitFor(1));
  const std::vector<float> got = sink.Last();
  ASSERT_EQ(got.size(), 480u * 8);
  // The driver's scale is slightly above 2^-23, which turns -0.5 into about -0.50000006, hence the
  // tolerance.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], 0.125f * (i % 8) - 0.5f, 1e-6) << i;
  device.Deinit();
}

}  // namespace
}  // namespace media
