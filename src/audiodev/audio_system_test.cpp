/*
 * Exercises the audio system through its internal interface, with a scripted wave backend and a
 * captured log in place of real hardware. The fixture fills the backend's device names, takes a
 * reference that keeps the system alive, and then fetches the system pointer that its tests call.
 * From there the tests follow the path of a client: list or find a device, pick a format, create
 * settings, create a device. The registry test works without the fixture because it counts
 * references itself.
 */
#include "audiodev/audio_system.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "audiodev_testing/fake_wave_backend.h"
#include "base_testing/fake_process_log.h"

namespace media {
namespace {

using DT = AudioDeviceDriverType;
using testing_support::FakeWaveBackend;

const AudioDeviceType kCap = AudioDeviceType::Capture;
const AudioDeviceType kPlay = AudioDeviceType::Playback;
const AudioDeviceType kAny = AudioDeviceType::Undefined;

class AudioSystemTest : public ::testing::Test {
 protected:
  // The device names are set before the reference is taken, so the system never sees the backend
  // without them. GetAudioSystem comes after the reference because it returns null while nobody
  // holds one.
  AudioSystemTest() {
    fake_.backend->captureDevices = {L"hw:CARD=Usb,DEV=0", L"null"};
    fake_.backend->playbackDevices = {L"hw:CARD=Usb,DEV=0", L"speaker only"};
    reference_ = std::make_unique<AudioSystemReference>();
    system_ = GetAudioSystem();
    // No network unit is searched for on the machine's own networks.
    DravlinkOptions options;
    options.discovery.interfaces = std::vector<Dravlink::InterfaceAddressRecord>{};
    system_->SetDravlinkOptions(options);
  }

  // Members are destroyed in reverse order, so the reference is released while the fake backend
  // and the log still exist. Keep these two declared first.
  testing_support::ScopedFakeLog log_;
  testing_support::ScopedFakeWaveBackend fake_;
  std::unique_ptr<AudioSystemReference> reference_;
  // Not owned. It is valid only as long as reference_ is held.
  IAudioSystemInternal* system_ = nullptr;
};

TEST_F(AudioSystemTest, PlatformListsStartWithDefaultOnceAndFamiliesWithoutDevicesAreEmpty) {
  // The stale ASIO entry shows that the call replaces the list's contents instead of appending to
  // them.
  std::vector<AudioDeviceRef> list{{L"stale", kCap, DT::ASIO}};
  // Platform is asked for twice, yet each device must appear once.
  system_->GetCaptureDevices(list, {DT::Platform, DT::Platform}, true);
  const std::vector<AudioDeviceRef> capture{{L"Default", kCap, DT::Platform},
                                            {L"hw:CARD=Usb,DEV=0", kCap, DT::Platform},
                                            {L"null", kCap, DT::Platform}};
  EXPECT_EQ(list, capture);

  // Without a refresh the playback list still holds three entries: Default, the USB device and the
  // playback-only one at index 2.
  system_->GetPlaybackDevices(list, {DT::Platform}, false);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2], (AudioDeviceRef{L"speaker only", kPlay, DT::Platform}));

  // Router lists are empty until routers are configured.
  for (DT type : {DT::ASIO, DT::Dravlink, DT::Router, DT::NullDevice, DT::Internet, DT(9)}) {
    // Emulation is left out of these types because it has built-in devices even when nothing is
    // configured.
    system_->GetCaptureDevices(list, {type}, true);
    EXPECT_TRUE(list.empty()) << int(type);
  }
}

TEST_F(AudioSystemTest, ListsChangeOnlyWhenRefreshed) {
  // The device is added after the fixture has set up the system, so only a refreshing call can
  // notice it.
  fake_.backend->captureDevices.push_back(L"plugged later");
  std::vector<AudioDeviceRef> list;
  system_->GetCaptureDevices(list, {DT::Platform}, false);
  EXPECT_EQ(list.size(), 3u);
  // A failed lookup is reported through the NullDevice driver type, not by an exception.
  EXPECT_EQ(system_->FindDevice(L"plugged later", kCap, {DT::Platform}, false).DriverType, DT::NullDevice);
  EXPECT_EQ(system_->FindDevice(L"plugged later", kCap, {DT::Platform}, true),
            (AudioDeviceRef{L"plugged later", kCap, DT::Platform}));
  // The refresh made by FindDevice updates the stored list too, so this call without a refresh now
  // returns Default plus three names.
  system_->GetCaptureDevices(list, {DT::Platform}, false);
  EXPECT_EQ(list.size(), 4u);
}

TEST_F(AudioSystemTest, FindDeviceMatchesExactNameAndDirection) {
  // A miss is expected as an empty name with the requested direction and the NullDevice driver
  // type.
  struct Case {
    std::wstring name;
    AudioDeviceType type;
    std::vector<DT> types;
    AudioDeviceRef expected;
  };
  // The rows pin the matching rules. Case matters, so "default" misses where "Default" hits. Only
  // the listed families are searched, so an empty list finds nothing, not even Default. A family
  // without a match is passed over, as with "null" under ASIO and then Platform.
  const std::vector<Case> cases = {
      {L"Default", kCap, {DT::Platform}, {L"Default", kCap, DT::Platform}},
      {L"default", kCap, {DT::Platform}, {L"", kCap, DT::NullDevice}},
      {L"speaker only", kCap, {DT::Platform}, {L"", kCap, DT::NullDevice}},
      {L"speaker only", kAny, {DT::Platform}, {L"speaker only", kPlay, DT::Platform}},
      // Undefined searches playback first.
      {L"hw:CARD=Usb,DEV=0", kAny, {DT::Platform}, {L"hw:CARD=Usb,DEV=0", kPlay, DT::Platform}},
      {L"null", kPlay, {DT::Platform}, {L"", kPlay, DT::NullDevice}},
      {L"null", kCap, {DT::ASIO, DT::Platform}, {L"null", kCap, DT::Platform}},
      {L"", kCap, {DT::Platform}, {L"", kCap, DT::NullDevice}},
      {L"Default", kPlay, {}, {L"", kPlay, DT::NullDevice}},
      {L"Sinus", kCap, {DT::Router, DT::NullDevice, DT::Emulation}, {L"Sinus", kCap, DT::Emulation}},
      {L"Sinus", kPlay, {DT::Emulation}, {L"", kPlay, DT::NullDevice}},
      {L"Null", kAny, {DT::Emulation}, {L"Null", kPlay, DT::Emulation}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(system_->FindDevice(c.name, c.type, c.types, true), c.expected) << c.name << " " << int(c.type);
}

TEST_F(AudioSystemTest, FixedReferences) {
  // The requested direction is copied into the reference as it is, even Undefined.
  EXPECT_EQ(system_->GetDefaultDevice(kAny), (AudioDeviceRef{L"Default", kAny, DT::Platform}));
  // This reference differs from the fixture's capture device of the same name, which belongs to
  // the Platform family.
  EXPECT_EQ(system_->GetNullDevice(kPlay), (AudioDeviceRef{L"null", kPlay, DT::NullDevice}));
}

// CheckFormat returns the index of the first candidate the driver accepts, or
// kAudioFormatNotFound.
TEST_F(AudioSystemTest, CheckFormatByDriverType) {
  const AudioFormat pcm16(PCM16Fixed, 48000, 2);
  const AudioFormat planar16(PCM16FixedP, 48000, 2);
  const AudioFormat float32(PCM32Float, 48000, 2);
  const AudioFormat opus(OPUS, 48000, 2);
  struct Case {
    DT driver;
    std::vector<AudioFormat> candidates;
    uint32_t expected;
  };
  // NullDevice and Internet answer 0 even for an empty list or a compressed format, so 0 does not
  // prove that a candidate exists. The others skip what they refuse: Emulation passes over opus
  // and planar16 and returns 2 for pcm16, while ASIO takes planar16 at 1.
  const Case cases[] = {
      {DT::NullDevice, {}, 0},
      {DT::Internet, {opus}, 0},
      {DT::Router, {pcm16, float32}, 1},
      {DT::Router, {pcm16}, kAudioFormatNotFound},
      {DT::Dravlink, {planar16, float32}, 1},
      {DT::Emulation, {opus, planar16, pcm16}, 2},
      {DT::Emulation, {}, kAudioFormatNotFound},
      {DT::ASIO, {opus, planar16}, 1},
      {DT(7), {pcm16}, kAudioFormatNotFound},
  };
  // No device is called "x"; for these drivers the answer comes without the name having to match a
  // listed device.
  for (const Case& c : cases)
    EXPECT_EQ(system_->CheckFormat(c.candidates, {L"x", kCap, c.driver}), c.expected) << int(c.driver);
}

// The probe opens each candidate in turn. Formats refused before one that opens are one
// informative line, not errors; only a device that opens with none writes one error line.
TEST_F(AudioSystemTest, PlatformProbeOpensEachCandidateAndLogsRefusalsOnce) {
  const AudioFormat u8(PCM8FixedU, 48000, 2);
  const AudioFormat pcm16(PCM16Fixed, 48000, 2);
  EXPECT_EQ(system_->CheckFormat({u8, pcm16}, {L"Default", kCap, DT::Platform}), 1u);
  // The listed name "Default" is opened under the backend's own spelling, "default".
  EXPECT_EQ(fake_.backend->LastOpenedName(), L"default");
  // The refused attempt counts as an open as well, hence two.
  EXPECT_EQ(fake_.backend->GetStats().opens, 2);
  // Copies the collected lines and then empties the log, so each step below counts only the lines
  // it caused itself.
  auto take = [this] {
    std::vector<testing_support::FakeProcessLog::Line> lines = log_.log->Entries();
    log_.log->Take();
    return lines;
  };
  std::vector<testing_support::FakeProcessLog::Line> lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 2);
  EXPECT_NE(lines[0].text.find(L"\nGot error code: -22, description: Device: 'default'; Error: Invalid format"),
            std::wstring::npos)
      << lines[0].text;

  // A device fixed at 48000 Hz, asked for a 16 kHz stream first, as the engine asks.
  fake_.backend->SetFormatFilter([](const WaveFormat& wave) { return wave.samplesPerSec == 48000; });
  // Both 16 kHz entries come first, so the filter refuses indexes 0 and 1, and index 2 is the
  // first that opens.
  const std::vector<AudioFormat> candidates{AudioFormat(PCM32Float, 16000, 1), AudioFormat(PCM16Fixed, 16000, 1),
                                            AudioFormat(PCM32Float, 48000, 1), AudioFormat(PCM16Fixed, 48000, 1)};
  EXPECT_EQ(system_->CheckFormat(candidates, {L"null", kCap, DT::Platform}), 2u);
  lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 2);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(lines[0].text.rfind(L"Device 'null' opens with format ", 0), 0u) << lines[0].text;
  EXPECT_NE(lines[0].text.find(L"after refusing 2:"), std::wstring::npos) << lines[0].text;

  // None opens: one error line naming each refusal.
  fake_.backend->SetFormatFilter([](const WaveFormat&) { return false; });
  EXPECT_EQ(system_->CheckFormat(candidates, {L"null", kCap, DT::Platform}), kAudioFormatNotFound);
  lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 0);
  EXPECT_EQ(lines[0].text.rfind(L"Device 'null' opens with none of 4 formats:\nTried format: ", 0), 0u)
      << lines[0].text;

  // A named device is opened by its own name.
  fake_.backend->SetFormatFilter(nullptr);
  EXPECT_EQ(system_->CheckFormat({pcm16}, {L"null", kCap, DT::Platform}), 0u);
  EXPECT_EQ(fake_.backend->LastOpenedName(), L"null");
  // The first candidate opened, so there was no refusal to report and nothing is logged.
  EXPECT_TRUE(take().empty());
}

TEST_F(AudioSystemTest, PlatformProbeRefusals) {
  const AudioFormat pcm16(PCM16Fixed, 48000, 2);
  const AudioFormat opus(OPUS, 48000, 2);
  // A compressed candidate is skipped and logged, never thrown.
  EXPECT_EQ(system_->CheckFormat({opus}, {L"Default", kPlay, DT::Platform}), kAudioFormatNotFound);
  // Skipped candidates keep their place in the numbering: opus is 0, so the match is 1.
  EXPECT_EQ(system_->CheckFormat({opus, pcm16}, {L"Default", kPlay, DT::Platform}), 1u);
  EXPECT_EQ(system_->CheckFormat({}, {L"Default", kPlay, DT::Platform}), kAudioFormatNotFound);
  // The probe needs a definite direction; with Undefined it finds no format, although pcm16 opens
  // for playback.
  EXPECT_EQ(system_->CheckFormat({pcm16}, {L"Default", kAny, DT::Platform}), kAudioFormatNotFound);
  // From here the backend refuses opens whatever the format, so a repeated candidate does not
  // help.
  fake_.backend->RefuseOpen(FakeWaveBackend::kRefused);
  EXPECT_EQ(system_->CheckFormat({pcm16, pcm16}, {L"Default", kPlay, DT::Platform}), kAudioFormatNotFound);
}

TEST_F(AudioSystemTest, InitSettingsFormByDriverType) {
  // Must run before the settings are created, since Emulation settings take their tone from this
  // configuration.
  system_->ConfigureRouters({{}, SinGenInfo{440, -6.0}});
  struct Case {
    DT driver;
    bool asio, dravlink, emulation;
  };
  const Case cases[] = {{DT::Platform, false, false, false},   {DT::ASIO, true, false, false},
                        {DT::Dravlink, false, true, false},    {DT::Router, false, false, false},
                        {DT::NullDevice, false, false, false}, {DT::Emulation, false, false, true},
                        {DT::Internet, false, false, false}};
  for (const Case& c : cases) {
    std::unique_ptr<AudioDeviceInitSettings> settings = system_->CreateInitSettings(c.driver);
    ASSERT_TRUE(settings) << int(c.driver);
    // The const view checks that both forms of As agree on which family the settings belong to.
    const AudioDeviceInitSettings& view = *settings;
    EXPECT_EQ(settings->As<AudioDeviceInitSettingsASIO>() != nullptr, c.asio);
    EXPECT_EQ(view.As<AudioDeviceInitSettingsASIO>() != nullptr, c.asio);
    EXPECT_EQ(settings->As<AudioDeviceInitSettingsDravlink>() != nullptr, c.dravlink);
    EXPECT_EQ(view.As<AudioDeviceInitSettingsDravlink>() != nullptr, c.dravlink);
    EXPECT_EQ(settings->As<AudioDeviceInitSettingsEmulation>() != nullptr, c.emulation);
    EXPECT_EQ(view.As<AudioDeviceInitSettingsEmulation>() != nullptr, c.emulation);
    EXPECT_TRUE(settings->RealTimePriority);
    EXPECT_FALSE(settings->Configured);
    EXPECT_EQ(settings->TotalFrames, 0u);
  }
  auto emulation = system_->CreateInitSettings(DT::Emulation);
  EXPECT_EQ(emulation->As<AudioDeviceInitSettingsEmulation>()->SinGen.Frequency, 440u);
  EXPECT_EQ(emulation->As<AudioDeviceInitSettingsEmulation>()->SinGen.GainDb, -6.0);
  // A copy keeps its family's fields (a device keeps a copy of its settings).
  const AudioDeviceInitSettings copy = *emulation;
  // The copy is declared as the common settings type, so fields kept in a derived class would have
  // been sliced off. As must still find them here.
  ASSERT_TRUE(copy.As<AudioDeviceInitSettingsEmulation>());
  EXPECT_EQ(copy.As<AudioDeviceInitSettingsEmulation>()->SinGen.Frequency, 440u);
  EXPECT_EQ(system_->GetConfig().SinGen.Frequency, 440u);
  // A driver type that has no settings yields null, so callers must check the result.
  EXPECT_FALSE(system_->CreateInitSettings(DT(7)));
}

TEST_F(AudioSystemTest, DevicesOfTheBuiltFamiliesAreCreated) {
  // These five types have a device class for both directions; the types in the next loop yield
  // null from both factories.
  for (DT type : {DT::Platform, DT::ASIO, DT::Dravlink, DT::Router, DT::Emulation}) {
    EXPECT_TRUE(system_->CreateCaptureDevice(type)) << int(type);
    EXPECT_TRUE(system_->CreatePlaybackDevice(type)) << int(type);
  }
  for (DT type : {DT::NullDevice, DT::Internet, DT(9)}) {
    EXPECT_FALSE(system_->CreateCaptureDevice(type)) << int(type);
    EXPECT_FALSE(system_->CreatePlaybackDevice(type)) << int(type);
  }
  // No unit was searched for and no router configured, so each of these lookups comes back empty.
  EXPECT_FALSE(system_->GetDravlinkDeviceInfo(L"unit"));
  EXPECT_FALSE(system_->AcquireDravlinkDevice(L"unit").first);
  EXPECT_FALSE(system_->GetRoutingDriver(L"bus"));
}

// Uses no fixture, because a reference held there would keep the system alive past the last
// release counted here.
TEST(AudioSystemRegistry, ConcurrentFirstUsersShareOneSystemAndTheLastReleaseDeletesIt) {
  testing_support::ScopedFakeWaveBackend fake;
  // Repeating the round shows that a system can be created again after the previous one was
  // deleted.
  for (int round = 0; round < 3; ++round) {
    constexpr int kUsers = 8;
    // Sized up front so that each thread writes only its own element and needs no lock.
    std::vector<IAudioSystemInternal*> seen(kUsers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kUsers; ++i)
      threads.emplace_back([&seen, i] {
        AcquireAudioSystem();
        seen[i] = GetAudioSystem();
      });
    // Joining makes the threads' writes visible before the vector is read.
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<IAudioSystemInternal*>(seen.begin(), seen.end()).size(), 1u);
    // Needed besides the size check, since eight null pointers would also collapse to one set
    // element.
    ASSERT_NE(seen[0], nullptr);
    // Each acquire is matched by one release, and these need not come from the thread that
    // acquired.
    for (int i = 0; i < kUsers; ++i) ReleaseAudioSystem();
    // Without a user there is no system to hand out.
    EXPECT_EQ(GetAudioSystem(), nullptr);
  }
}

}  // namespace
}  // namespace media

namespace media {
namespace {

// Device names are built from the router name, the mode and one-based channel numbers. Two
// channels therefore give mono(01), mono(02) and stereo(01:02).
TEST_F(AudioSystemTest, RouterAndEmulationDevicesAreListedAndFound) {
  AudioRoutingDriverSettings driver;
  driver.Channels = 2;
  driver.SampleRate = 48000;
  driver.PeriodFrames = 480;
  driver.BufferFrames = 960;
  driver.RouterName = L"Bus";
  // Options are set per direction: mono and bypass exist only for playback, stereo only for
  // capture.
  driver.PlaybackOptions.Mono = true;
  driver.PlaybackOptions.Bypass = true;
  driver.CaptureOptions.Stereo = true;
  ASSERT_TRUE(system_->ConfigureRouters({{driver}, {}}));

  std::vector<AudioDeviceRef> list;
  system_->GetPlaybackDevices(list, {DT::Router, DT::Emulation}, false);
  EXPECT_EQ(list, (std::vector<AudioDeviceRef>{{L"Bus:bypass", kPlay, DT::Router},
                                               {L"Bus:mono(01)", kPlay, DT::Router},
                                               {L"Bus:mono(02)", kPlay, DT::Router},
                                               {L"Null", kPlay, DT::Emulation}}));
  // Families are listed in the order asked for, so Sinus now comes before the router device.
  system_->GetCaptureDevices(list, {DT::Emulation, DT::Router}, false);
  EXPECT_EQ(list, (std::vector<AudioDeviceRef>{{L"Sinus", kCap, DT::Emulation},
                                               {L"Bus:stereo(01:02)", kCap, DT::Router}}));

  EXPECT_EQ(system_->FindDevice(L"Bus:mono(02)", kAny, {DT::Router}, false),
            (AudioDeviceRef{L"Bus:mono(02)", kPlay, DT::Router}));
  // Mono was enabled for playback only, so the same name misses for capture.
  EXPECT_EQ(system_->FindDevice(L"Bus:mono(02)", kCap, {DT::Router}, false).DriverType, DT::NullDevice);
  EXPECT_EQ(system_->FindDevice(L"Bus:stereo(01:02)", kCap, {DT::Platform, DT::Router}, true),
            (AudioDeviceRef{L"Bus:stereo(01:02)", kCap, DT::Router}));
  // The driver is found through any of its device names, whichever the direction, and both lookups
  // return the same object.
  const auto owner = system_->GetRoutingDriver(L"Bus:stereo(01:02)");
  ASSERT_TRUE(owner);
  EXPECT_EQ(system_->GetRoutingDriver(L"Bus:bypass"), owner);
  // Channel 3 does not exist on a two-channel router.
  EXPECT_FALSE(system_->GetRoutingDriver(L"Bus:mono(03)"));
}

}  // namespace
}  // namespace media
