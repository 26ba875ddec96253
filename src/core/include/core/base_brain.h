#pragma once
// The application core's base: owns the event queue and its thread (the brain thread), the
// handlers by event id, synchronous and asynchronous calls on that thread, the key storage, the
// second/minute/hour events, the watchdog and the controllers.

#include "base/clock.h"
#include "base/err_info.h"
#include "base_log/hardware_computation.h"
#include "base_log/duration_statistics.h"
#include "core/brain_config.h"
#include "core/event.h"
#include "core/event_queue.h"
#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "core/key_storage_logger.h"
#include "core/metrics_registry.h"
#include "core/simple_timer.h"
#include "core/watchdog.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class BaseController {
 public:
  explicit BaseController(int controllerId) : _controllerId(controllerId) {}
  virtual ~BaseController() = default;
  BaseController(const BaseController&) = delete;
  BaseController& operator=(const BaseController&) = delete;

  int GetControllerId() const { return _controllerId; }

 private:
  const int _controllerId;
};

// Clocks and limits; tests shorten them.
struct BrainTiming {
  // UTC time of the second tick; null means the system clock. Must outlive the brain.
  cmn::Clock* Clock = nullptr;
  // How long DoVoidFuncSync waits for the brain thread.
  std::chrono::milliseconds SyncCallLimit{std::chrono::seconds(1000)};
  WatchDogTiming WatchDog;
};

struct BrainParams {
  BaseBrainConfigDefaults ConfigDefaults;
  std::wstring BaseFolder;  // empty: the environment's application folder
  std::wstring StorageFolderName = L"storage";
  std::wstring EditFolderName = L"storage-edit";
  bool SuppressTimeEvents = false;
  bool WipeStorageOnInit = false;
  std::vector<Storage::KeyValuePair> InitialValues;
  // Empty: the file-backed Storage::KeyStorageFiler.
  Storage::KeyStorageFilerPtr Filer;
  BrainTiming Timing;
};

// Delay that re-arms the second tick towards the next whole UTC second, never below 10 ms.
uint32_t SecondTickDelayMs(int64_t msSince1970);

class BaseBrain : public Sync::IEventListener, public Sync::IEventSubscribe, public Sync::IEventSender {
 public:
  explicit BaseBrain(const BrainParams& params);
  // Brain thread: every event from the queue.
  void OnEvent(const Sync::EventPtr& event) override;
  ~BaseBrain() override;
  // Owner's thread, once, before Start.
  virtual ErrInfo Init();
  virtual void Deinit();
  virtual ErrInfo Start();
  virtual void Stop();

  Sync::SubscriptionHandle Subscribe(int eventId, Sync::EventHandler handler) override;
  bool Unsubscribe(const Sync::SubscriptionHandle& handle) override;
  // Delivers to the subscribers before returning (on the brain thread while it runs).
  void SendEvent(const Sync::EventPtr& event) override;
  void PostEvent(const Sync::EventPtr& event) override;

  // Runs func on the brain thread and waits; inline before Start, after Stop and on the brain
  // thread. An exception of func is thrown again here. False when the wait limit ran out; the
  // queued call may still run later, so func must own what it uses.
  bool DoVoidFuncSync(const std::function<void()>& func);
  void DoVoidFuncAsync(std::function<void()> func);
  // Timer thread: the second tick.
  void OnSecondTimer();

  const std::shared_ptr<Storage::IKeyStorage>& GetStorage() const { return _storage; }
  const std::shared_ptr<Storage::IKeyStorage>& GetStorageProxy() const { return _storageProxy; }
  const Storage::KeyStorageFilerPtr& GetFiler() const { return _filer; }
  // The storage's slot in the filer; -1 outside Init..Deinit.
  int64_t GetStorageHandle() const { return _storageHandle; }
  const std::wstring& GetBaseFolder() const { return _baseFolder; }
  const std::wstring& GetStorageFolder() const { return _storageFolder; }
  uint32_t GetBrainThreadId() const { return _queue.GetThreadId(); }
  const WatchDog* GetWatchDog() const { return _watchDog.get(); }
  // For the application's components; the brain registers no family of its own.
  metrics::Registry& GetMetricsRegistry() { return _metrics; }

 protected:
  void AddController(std::unique_ptr<BaseController> controller);
  BaseController* GetController(int controllerId) const;
  // Deletes the registered controllers now, for an owner whose members they use (Deinit does it too).
  void ClearControllers() { _controllers.clear(); }

  BrainParams _params;

 private:
  struct Subscription {
    uint64_t number;  // 0: retired, removed by the next delivery of its id
    Sync::EventHandler handler;
  };

  int64_t NowMs() const;
  void DeliverHere(const Sync::Event& event);
  void SubscribeOwnHandlers();
  void OnMinuteStatistics();
  void PostTimeEvents(int64_t second, int64_t minute, int64_t hour);

  metrics::Registry _metrics;
  std::wstring _baseFolder;
  std::wstring _storageFolder;
  Sync::EventQueue _queue;
  DurationStatistics _eventStats{L"STATISTICS: BrainEvents (ms)"};
  std::shared_ptr<IHardwareComputation> _hardware;
  std::unique_ptr<WatchDog> _watchDog;

  cmn::SimpleTimerCb _tickTimer;
  bool _tickInitialized = false;
  int64_t _lastSecond = 0;
  int64_t _lastMinute = 0;
  int64_t _lastHour = 0;

  std::shared_ptr<Storage::IKeyStorage> _storage;
  std::shared_ptr<Storage::IKeyStorage> _storageProxy;
  Storage::KeyStorageFilerPtr _filer;
  std::unique_ptr<Storage::KeyStorageLogger> _operationLog;
  int64_t _storageHandle = -1;

  uint64_t _subscriptionCounter = 0;
  std::map<int, std::list<Subscription>> _subscriptions;
  // A list: a retired handler may be running while more handlers are retired.
  std::list<Sync::EventHandler> _retired;
  int _sendDepth = 0;

  std::map<int, std::unique_ptr<BaseController>> _controllers;
};

}  // namespace Core
