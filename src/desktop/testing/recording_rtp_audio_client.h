/*
 * Turns the engine calls of a core into texts that a test can compare in order. The records live
 * in Shared, not in the client, so a test that holds the pointer can still read them after the
 * core has destroyed its engine. Record, Keep and ResetRtp write under Shared's mutex, and the
 * stored callbacks let the test report device states, levels and input events back to the core.
 */
#pragma once
// An audio engine that records each call as a short text, in order, and keeps the last RTP
// parameters and the installed callbacks so a test can play the engine's side.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "rtp_client/rtp_audio_client_interface.h"
#include "base/mutex.h"

namespace DesktopTest {

class RecordingRtpAudioClient : public Media::IRtpAudioClient {
 public:
  struct Shared {
    // Calls() and Clear() lock this themselves; code that reads the other fields directly must
    // hold it if the core may be calling the engine on another thread.
    os::Mutex mutex;
    std::vector<std::string> calls;
    // Empty until the first ResetRtp.
    std::optional<Network::RtpIoInfo> lastRtp;
    std::vector<Network::RtpIoInfo> rtpResets;
    DeviceStateCallback captureState, playbackState;
    LevelCallback captureLevel, playbackLevel;
    InputEventCallback inputEvent;
    bool destroyed = false;

    std::vector<std::string> Calls() {
      os::MutexLock lock(mutex);
      return calls;
    }
    // Leaves lastRtp, the callbacks and destroyed alone, so a test can clear the start-up calls
    // and still play the engine's side.
    void Clear() {
      os::MutexLock lock(mutex);
      calls.clear();
      rtpResets.clear();
    }
  };

  explicit RecordingRtpAudioClient(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) {}
  // The flag stays set: with several engines on one Shared it tells that at least one is gone.
  ~RecordingRtpAudioClient() override {
    os::MutexLock lock(_shared->mutex);
    _shared->destroyed = true;
  }

  // A factory for the brain whose engines all record into shared.
  static Media::RtpAudioClientFactory Factory(std::shared_ptr<Shared> shared) {
    // The lambda keeps its own reference to shared, so the factory can be called repeatedly and
    // keeps the records alive.
    return [shared](metrics::Registry&) -> std::unique_ptr<Media::IRtpAudioClient> {
      return std::make_unique<RecordingRtpAudioClient>(shared);
    };
  }

  void SetCaptureStateCallback(DeviceStateCallback cb) override {
    Keep(_shared->captureState, cb, "SetCaptureStateCallback");
  }
  void SetPlaybackStateCallback(DeviceStateCallback cb) override {
    Keep(_shared->playbackState, cb, "SetPlaybackStateCallback");
  }
  void SetCaptureLevelCallback(LevelCallback cb) override {
    Keep(_shared->captureLevel, cb, "SetCaptureLevelCallback");
  }
  void SetPlaybackLevelCallback(LevelCallback cb) override {
    Keep(_shared->playbackLevel, cb, "SetPlaybackLevelCallback");
  }
  void SetRtpInputEventCallback(InputEventCallback cb) override {
    Keep(_shared->inputEvent, cb, "SetRtpInputEventCallback");
  }

  void SetLoopBackAudio(bool on) override { Record(StringFormat("SetLoopBackAudio(%d)", int(on))); }
  void SetInputMuted(bool muted) override { Record(StringFormat("SetInputMuted(%d)", int(muted))); }
  void SetOutputMuted(bool muted) override { Record(StringFormat("SetOutputMuted(%d)", int(muted))); }
  // With in true, out false, folder "logs" and format 2 the text is "SetAudioLogging(1,0,logs,2)".
  void SetAudioLogging(bool in, bool out, const std::wstring& folder, uint32_t format) override {
    Record(StringFormat("SetAudioLogging(%d,%d,%s,%u)", int(in), int(out), cmn::WideToUtf8(folder).c_str(),
                        format));
  }
  // Of info only its presence is recorded, not its settings: 20, 40, 1, a null info and 0 give
  // "SetAudioConfig(20,40,1,null,0)".
  void SetAudioConfig(uint32_t recordMs, uint32_t playbackMs, uint32_t engine,
                      const Media::AudioProcessing::AudioProcessorInfo* info, uint32_t mode) override {
    Record(StringFormat("SetAudioConfig(%u,%u,%u,%s,%u)", recordMs, playbackMs, engine,
                        info ? "info" : "null", mode));
  }
  ErrInfo SetCaptureDevice(const media::AudioDeviceRef& device) override {
    Record("SetCaptureDevice(" + cmn::WideToUtf8(device.Name) + ")");
    return ErrInfo();
  }
  ErrInfo SetPlaybackDevice(const media::AudioDeviceRef& device) override {
    Record("SetPlaybackDevice(" + cmn::WideToUtf8(device.Name) + ")");
    return ErrInfo();
  }
  void SetPacketPipeManager(std::shared_ptr<Network::PacketPipeManager> pipes) override {
    Record(pipes ? "SetPacketPipeManager(set)" : "SetPacketPipeManager(null)");
  }
  // Locks once for the text and both copies of the parameters, so a reader under the mutex sees
  // them change together. The text carries no parameters; those are in lastRtp and rtpResets.
  ErrInfo ResetRtp(const Network::RtpIoInfo& params) override {
    os::MutexLock lock(_shared->mutex);
    _shared->calls.push_back("ResetRtp");
    _shared->lastRtp = params;
    _shared->rtpResets.push_back(params);
    return ErrInfo();
  }
  void SetCaptureChannelGains(const std::vector<float>& gains, bool linear) override {
    Record("SetCaptureChannelGains(" + Gains(gains) + (linear ? ",linear)" : ",dB)"));
  }
  void SetPlaybackChannelGains(const std::vector<float>& gains, bool linear) override {
    Record("SetPlaybackChannelGains(" + Gains(gains) + (linear ? ",linear)" : ",dB)"));
  }
  void Stop(bool logItems) override { Record(StringFormat("Stop(%d)", int(logItems))); }
  void Deinit(bool logItems) override { Record(StringFormat("Deinit(%d)", int(logItems))); }
  void LogIoErrorStatistics() override { Record("LogIoErrorStatistics"); }

 private:
  // Joins the gains with single spaces: {1, 0.5} becomes "1 0.5", and an empty list leaves nothing
  // before the comma, as in "SetCaptureChannelGains(,dB)".
  static std::string Gains(const std::vector<float>& gains) {
    std::string out;
    for (float g : gains) out += (out.empty() ? "" : " ") + StringFormat("%g", double(g));
    return out;
  }
  // Stores the callback and its call name under one lock. An empty callback replaces the earlier
  // one and is recorded by the same name.
  template <typename F>
  void Keep(F& slot, const F& cb, const char* name) {
    os::MutexLock lock(_shared->mutex);
    slot = cb;
    _shared->calls.push_back(name);
  }
  // Takes the mutex itself, so it must not be called with the mutex held.
  void Record(std::string call) {
    os::MutexLock lock(_shared->mutex);
    _shared->calls.push_back(std::move(call));
  }

  std::shared_ptr<Shared> _shared;
};

}  // namespace DesktopTest
