/*
 * Runs a capture and a playback device against a fake unit on loopback and lets the caller drive
 * the session tick by hand. Open gives the audio system a fake clock and private ports, runs
 * discovery on a second thread while moving that clock, then starts both devices and fetches the
 * session's tick target. Tick calls that target directly, so it needs an Open that succeeded. The
 * audio system outlives the rig, so the destructor takes back what Open gave it.
 */
#include "audiodev_testing/dravlink_tick_rig.h"

#include <chrono>
#include <future>

#include "audio_device_dravlink.h"
#include "audiodev/audio_system.h"
#include "audiodev_testing/fake_dravlink_unit.h"
#include "base/mutex.h"
#include "base_testing/fake_clock.h"
#include "net/sock_addr.h"
#include "net_testing/udp_peer.h"
#include "rtp/sync_source.h"

namespace audiodev_testing {

using namespace std::chrono_literals;

struct DravlinkTickRig::State {
  // Declared before unit, whose initialiser reads it. Open uses the same number for discovery and
  // for control, so both reach the socket the unit listens on.
  const uint16_t port = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  testing_support::FakeClock clock;
  FakeDravlinkUnit unit{Network::SockAddr(L"127.0.0.3", port)};
  media::AudioSystemReference reference;
  media::IAudioSystemInternal* system = media::GetAudioSystem();
  std::unique_ptr<media::IAudioCaptureDevice> capture;
  std::unique_ptr<media::IAudioPlaybackDevice> playback;
  Network::ISyncTarget* tick = nullptr;
  int64_t position = 0;
  uint64_t heard = 0;
};

DravlinkTickRig::DravlinkTickRig() : state_(std::make_unique<State>()) {}

DravlinkTickRig::~DravlinkTickRig() {
  // The devices close while the options and the clock they were opened with are still in place.
  // The clock is part of State, so the system must drop its pointer before state_ is destroyed.
  if (state_->playback) state_->playback->Deinit();
  if (state_->capture) state_->capture->Deinit();
  state_->playback.reset();
  state_->capture.reset();
  state_->system->SetDravlinkOptions({});
  state_->system->SetClock(nullptr);
}

ErrInfo DravlinkTickRig::Open() {
  State& s = *state_;
  ErrInfo result = ERR_INFO_HERE("audiodev_testing::DravlinkTickRig::Open");
  s.system->SetClock(&s.clock);
  media::DravlinkOptions options;
  options.discovery.port = s.port;
  options.discovery.interfaces = std::vector<Dravlink::InterfaceAddressRecord>{{"127.0.0.2", "255.255.255.252"}};
  options.controlPort = s.port;
  s.system->SetDravlinkOptions(options);
  std::vector<media::AudioDeviceRef> list;
  // The call blocks on the fake clock, so it needs its own thread while the loop below moves that
  // clock.
  auto run = std::async(std::launch::async, [&] {
    s.system->GetCaptureDevices(list, {media::AudioDeviceDriverType::Dravlink}, true);
  });
  // Moves the discovery's wait on once the unit answered (bounded by the real time).
  const auto bound = std::chrono::steady_clock::now() + 30s;
  while (run.wait_for(2ms) != std::future_status::ready) {
    if (s.unit.Count(L"dev_find") > 0 || std::chrono::steady_clock::now() > bound) s.clock.Advance(500ms);
  }
  run.get();
  if (list.empty()) return result.SetErrorText(L"unit not found");

  auto settings = s.system->CreateInitSettings(media::AudioDeviceDriverType::Dravlink);
  settings->Name = L"unit-1";
  settings->Format = media::AudioFormat(media::PCM32Float, 48000, 2);
  s.capture = s.system->CreateCaptureDevice(media::AudioDeviceDriverType::Dravlink);
  s.playback = s.system->CreatePlaybackDevice(media::AudioDeviceDriverType::Dravlink);
  s.capture->SetDataCallback([&s](const uint8_t*, uint32_t bytes) { s.heard += bytes; });
  s.playback->SetDataCallback([](uint8_t* data, uint32_t bytes) {
    auto* samples = reinterpret_cast<float*>(data);
    for (uint32_t i = 0; i < bytes / sizeof(float); ++i) samples[i] = 0.25f;
    return bytes;
  });
  ErrInfo step = s.capture->Init(*settings);
  if (step.IsOk()) step = s.playback->Init(*settings);
  if (step.IsOk()) step = s.capture->Start();
  if (step.IsOk()) step = s.playback->Start();
  if (!step.IsOk()) return step;

  // The reference taken here is given back at once, so tick is a borrowed pointer and must not be
  // used once the devices are closed.
  auto shared = s.system->AcquireDravlinkDevice(L"unit-1").first;
  s.tick = shared ? shared->SessionTickForTesting() : nullptr;
  s.system->ReleaseDravlinkDevice(L"unit-1");
  if (!s.tick) return result.SetErrorText(L"no session");
  return result;
}

void DravlinkTickRig::Tick() {
  // The position counts frames: successive ticks pass 0, 192, 384, which are 4 ms apart at 48000
  // Hz.
  state_->tick->Sync(nullptr, state_->position, 48000);
  state_->position += 192;
}

uint64_t DravlinkTickRig::CapturedFrames() const { return state_->capture ? state_->capture->GetCapturedFrames() : 0; }
uint64_t DravlinkTickRig::PlayedFrames() const { return state_->playback ? state_->playback->GetPlayedFrames() : 0; }

}  // namespace audiodev_testing
