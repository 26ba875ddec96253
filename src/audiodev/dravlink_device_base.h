#pragma once
// The client's control session with one network audio unit: the JSON-over-UDP connection, the
// unit's identity and rate, and, once started, the RTP audio exchange on every tick.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audiodev/dravlink_device.h"
#include "audiodev/json_msg_asio_driver.h"
#include "base/clock.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/thread_annotations.h"
#include "json_transport/json_udp_connect.h"
#include "net/net_manager.h"
#include "rtp/rtp_audio_manager.h"

namespace Dravlink {

// Threads: the caller's (Init, Start, Stop, Deinit and the model operations, which block), the
// connection's worker queue (the receiver calls) and the RTP manager's network thread (Sync).
class DeviceBase : public Network::IJsonUdpReceiver, public IDevice, public Network::ISyncTarget {
 public:
  static constexpr uint32_t kChunkFrames = 192;
  // Each wait for an ack or a reply, on the session's clock.
  static constexpr std::chrono::milliseconds kResponseWait{2000};

  // The clock times the waits and the connection's resends; it must outlive the object.
  DeviceBase(Network::INetManager& jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
             cmn::Clock& clock = cmn::SystemClock());
  ~DeviceBase() override;
  DeviceBase(const DeviceBase&) = delete;
  DeviceBase& operator=(const DeviceBase&) = delete;

  // IDevice
  ErrInfo Init(const DeviceInitParams& params) override;
  void Deinit() override;
  ErrInfo Start(const DeviceStartParams& params) override;
  void Stop() override;
  DeviceState GetState() const override { return state_.load(); }
  std::wstring GetUnitId() const override;
  DeviceInfo GetDeviceInfo() const override;
  int32_t GetInputCount() const override;
  int32_t GetOutputCount() const override;
  uint32_t GetChunkFrames() const override { return kChunkFrames; }
  uint32_t GetSampleRate() const override;
  IDeviceVq262* GetVq262() override { return nullptr; }
  IDeviceVq415* GetVq415() override { return nullptr; }
  IDeviceVq4* GetVq4() override { return nullptr; }

  // IJsonUdpReceiver: the connection's worker queue.
  void OnMsgSent(Network::IJsonUdpManager* sender, const std::shared_ptr<Network::JsonMsg>& msg) override;
  void OnMsgReceived(Network::IJsonUdpManager* sender, const std::shared_ptr<Network::JsonMsg>& msg,
                     const Network::SockAddr& from) override;
  void OnError(Network::IJsonUdpManager* sender, ErrInfo err) override;

  // ISyncTarget: the RTP manager's ticks.
  void Sync(Network::ISyncSource* source, int64_t position, uint32_t rate) override;

  // The control connection's statistics (empty without one).
  Network::JsonUdpConnectStats GetConnectionStatistics() const;

 protected:
  // Model hooks: after a successful Init (caller's thread), at the end of Deinit.
  virtual void OnConnected() = 0;
  virtual void OnDisconnected() = 0;

  // The one way control messages leave: to the unit's control port; with waitAck, blocks until
  // the unit's transport acknowledged this very message.
  ErrInfo SendMessageToDevice(const std::shared_ptr<Network::JsonMsg>& msg, bool waitAck);
  ErrInfo SendGetDevInfo(bool waitAck);
  ErrInfo SendGetState(bool waitAck);
  ErrInfo SendGetInputs(bool waitAck);
  // Waits under the state lock until the predicate holds or the wait ran out; the predicate's value.
  bool WaitForDevice(const std::function<bool()>& predicate) EXCLUDES(stateMutex_);

  virtual void OnDevInfo(const Network::JsonMsgDevInfo& msg, const Network::SockAddr& from);
  virtual void OnState(const Network::JsonMsgState& msg, const Network::SockAddr& from);
  virtual void OnInputs(const Network::JsonMsgInputs& msg);
  virtual void OnGetTime();

  // A model's request with its reply: sends `request` (waiting for the ack) and, with waitReply,
  // waits until lastReplyId (read under the state lock) differs from its value before the send.
  ErrInfo RequestReply(const std::shared_ptr<Network::JsonMsg>& request,
                       const std::function<uint32_t()>& lastReplyId,
                       const wchar_t* replyName, bool waitReply) EXCLUDES(stateMutex_);

  void Log(const std::wstring& text) const;
  cmn::Clock& GetClock() const { return clock_; }

  // Guards DeviceInfo, the "inputs" reply and the models' reply fields.
  mutable os::Mutex stateMutex_;
  DeviceInfo info_ GUARDED_BY(stateMutex_);

 private:
  class ClockWaker;

  ErrInfo FailInit(ErrInfo err);
  ErrInfo SendSetInputs();
  void SendInputsOff();
  void StopRtp();
  void Disconnect();
  void AllocateBuffers(int32_t inputs, int32_t outputs);
  void FreeBuffers();
  std::shared_ptr<Network::JsonUdpConnect> Connection() const;
  // Blocks until the deadline or a notification; false when the deadline passed.
  bool WaitOnce(os::ConditionVariable& cv, os::Mutex& mutex, cmn::Clock::SteadyTime deadline) REQUIRES(mutex);

  Network::INetManager& jsonNet_;
  const std::shared_ptr<Network::INetManager> rtpNet_;
  cmn::Clock& clock_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  const std::unique_ptr<ClockWaker> waker_;

  // Acks of the messages waited for: msg_id -> acknowledged.
  os::Mutex ackMutex_;
  os::ConditionVariable ackCv_;
  std::map<uint32_t, bool> acks_ GUARDED_BY(ackMutex_);

  os::ConditionVariable stateCv_;
  std::vector<Network::SockAddr> inputsReply_ GUARDED_BY(stateMutex_);

  mutable os::Mutex connMutex_;
  std::shared_ptr<Network::JsonUdpConnect> connection_ GUARDED_BY(connMutex_);

  std::atomic<DeviceState> state_{Disconnected};
  // Written by Init and Disconnect while no receive callback runs; read by the callbacks.
  DeviceInitParams initParams_;
  Network::SockAddr remote_;

  // The audio side: written by Start and StopRtp while no tick does work (state not RtpActive),
  // read by the ticks.
  std::unique_ptr<Network::IRtpAudioManager> rtp_;
  DeviceStartParams startParams_;
  BufferList capture_;
  BufferList playback_;
  std::vector<std::vector<float>> ownBuffers_;
  bool hasProcess_ = false;
  bool hasCapture_ = false;
  bool playbackPerTick_ = false;
};

// Characters below 0x20 and 0x7F as \xNN: texts a unit sent, before they enter a log line.
std::wstring EscapeControl(const std::wstring& text);

}  // namespace Dravlink
