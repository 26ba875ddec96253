/*
 * Ties storage, controllers and timed events to one event queue, on whose thread the subscribed
 * handlers run. Init loads the storage and adds the brain's own subscriptions, Start starts the
 * queue and the second timer, and Stop and Deinit take this down again. Events are either posted
 * to the queue or sent, which waits for the handlers. Work from other threads reaches the queue
 * thread wrapped in an event. The subscription lists have no lock of their own; they rely on being
 * touched on the queue thread, or directly while it has no thread.
 */
#include "core/base_brain.h"

#include "base_log/environment.h"
#include "base/file_system.h"
#include "base/lock_line_limiter.h"
#include "base/mutex.h"
#include "base/string_utils.h"
#include "base/thread.h"
#include "base/utf8_locale.h"
#include "core/key_storage_proxy.h"
#include "core/key_storage_self_check.h"
#include "core/key_storage_filer.h"
#include "core_log.h"

#include <exception>

namespace Core {

namespace {

// A steady clock keeps handler durations right when the system time is changed.
int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Milliseconds until the next full second, but at least 10. For 12345 the result is 655; for 12995
// the remaining 5 is raised to 10; on a full second it is 1000.
uint32_t SecondTickDelayMs(int64_t msSince1970) {
  const int64_t delay = 1000 - msSince1970 % 1000;
  return uint32_t(delay < 10 ? 10 : delay);
}

BaseBrain::BaseBrain(const BrainParams& params)
    : _params(params),
      _hardware(HardwareComputation::Create()),
      _storage(Storage::KeyStorageSelfCheck::Create()) {
  _storageProxy = std::make_shared<Storage::KeyStorageProxy>(_storage, *this);
  _filer = _params.Filer ? _params.Filer : Storage::KeyStorageFiler::Create();
  _operationLog = std::make_unique<Storage::KeyStorageLogger>();

  _baseFolder = _params.BaseFolder;
  // The application folder is only asked for when no base folder is given.
  if (_baseFolder.empty()) {
    EnvironmentRef environment;
    _baseFolder = environment.Get()->GetAppFolderPath();
  }
  cmn::NormalizePath(_baseFolder);
  _storageFolder = cmn::CombinePaths(_baseFolder, _params.StorageFolderName);
  cmn::NormalizePath(_storageFolder);
}

BaseBrain::~BaseBrain() {
  _watchDog.reset();
  // The timer's callback posts into the queue, so the timer goes first.
  _tickTimer.Destroy();
  _queue.Stop(false).SetChecked();
  _operationLog.reset();
  detail::LogWrite(1, L"BaseBrain object deleted");
}

int64_t BaseBrain::NowMs() const {
  const cmn::Clock& clock = _params.Timing.Clock ? *_params.Timing.Clock : cmn::SystemClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.UtcNow().time_since_epoch()).count();
}

ErrInfo BaseBrain::Init() {
  ErrInfo res("Core::BaseBrain::Init", __FILE__, __LINE__);
  _tickTimer.SetCallback([this] { OnSecondTimer(); });
  // Steady nanoseconds printed as milliseconds.
  _eventStats.Init(1, 1e-6);

  std::string localeMessage;
  cmn::GetUtf8LocaleStatus(&localeMessage);
  detail::LogWriteAlways(cmn::Utf8ToWide(localeMessage));

  _queue.AddListener(this);
  // The thread start callback holds only a weak pointer, so the queue does not keep the storage
  // alive.
  std::weak_ptr<Storage::IKeyStorage> weakStorage = _storage;
  _queue.SetThreadStartCallback([this, weakStorage] {
    if (auto storage = weakStorage.lock())
      if (auto* checked = dynamic_cast<Storage::KeyStorageSelfCheck*>(storage.get()))
        checked->SetStorageQueueThreadId(_queue.GetThreadId());
  });

  const std::wstring backupFolder = cmn::CombinePaths(_storageFolder, L"backup");
  const std::wstring editFolder = cmn::CombinePaths(_baseFolder, _params.EditFolderName);
  fs::FSRef fs;
  // A folder that cannot be made is the cause a failed load reports, not corrupted files.
  uint32_t folderError = 0;
  std::wstring failedFolder;
  // The cast gives both list entries the same pointer type; without it the type of the list could
  // not be deduced. After the first failure the other folder is skipped, so the reported code and
  // folder belong together.
  for (const std::wstring* folder : {static_cast<const std::wstring*>(&_storageFolder), &backupFolder}) {
    if (folderError || fs->CreateDir(folder->c_str(), 0700) || fs->GetLastError() == fs::kErrAlreadyExists)
      continue;
    folderError = fs->GetLastError();
    failedFolder = *folder;
  }

  // Loading is tried even after a folder error, which is reported only if the load fails as well.
  // A negative handle counts as a failed load.
  _storageHandle = _filer->AddStorage(_storage, _storageFolder.c_str(), backupFolder.c_str(),
                                      editFolder.c_str(), _storageProxy);
  const bool loaded = _storageHandle >= 0 && _filer->ReloadStorage(uint64_t(_storageHandle));

  auto config = std::make_shared<Storage::Value<BaseBrainConfig>>();
  // Works on a copy of the stored configuration, with the defaults from the parameters put in. It
  // is read before the load result is judged, because the flag to ignore a failed load is part of
  // it.
  if (auto stored = _storage->GetValue<BaseBrainConfig>(BaseBrainConfigKey)) *config = *stored;
  config->Defaults = _params.ConfigDefaults;

  if (!loaded && !config->GetIgnoreStorageReadFailure()) {
    _subscriptions.clear();
    _controllers.clear();
    // Undoes the registration, and the handle of -1 keeps Deinit from removing the storage again.
    if (_storageHandle >= 0) _filer->RemoveStorage(uint64_t(_storageHandle));
    _storageHandle = -1;
    const std::wstring why = _filer->GetLoadFailure();
    // The most specific cause wins: the folder error, then the filer's own reason, then the
    // general text.
    if (folderError)
      res.SetError(folderError, L"CANNOT WRITE STORAGE FOLDER " + failedFolder);
    else if (!why.empty())
      res.SetErrorText(L"CANNOT READ STORAGE - " + why);
    else
      res.SetErrorText(L"CANNOT READ STORAGE - JSON FILE(S) CORRUPTED");
    return res;
  }

  // Stored back so that readers of the storage get the values with the defaults filled in.
  _storage->SetValue(BaseBrainConfigKey, config, nullptr);

  // Zero switches the watchdog off. Values from 1 to 10 all give 10 seconds, and 25 stays 25.
  const uint32_t timeout = config->GetWatchDogTimeoutSec();
  if (timeout == 0) {
    detail::LogWrite(1, L"CoreWatchDog: Disabled");
  } else if (!_params.SuppressTimeEvents) {
    // Kicks come only from the second events, so without them there is no watchdog.
    _watchDog = std::make_unique<WatchDog>(this, timeout <= 10 ? 10 : timeout, _params.Timing.WatchDog);
  }

  if (config->GetOperationLogEnabled()) {
    std::wstring logFolder = cmn::CombinePaths(_baseFolder, L"operation_log");
    cmn::NormalizePath(logFolder);
    fs->CreateDir(logFolder.c_str(), 0700);
    _operationLog->Start(_storage, logFolder, L"operation_log",
                         int32_t(config->GetOperationLogRetentionDays()),
                         config->GetOperationLogTotalBytesLimit());
  }

  // Wiping comes before the initial values, which it would otherwise delete.
  if (_params.WipeStorageOnInit) _storage->DeleteAllValues();
  if (!_params.InitialValues.empty()) _storage->SetValues(_params.InitialValues, nullptr);

  // Has to follow the creation of the watchdog, since the kick is only subscribed if one exists.
  SubscribeOwnHandlers();
  return res;
}

void BaseBrain::SubscribeOwnHandlers() {
  // This handler carries out the functions posted by DoVoidFuncSync and DoVoidFuncAsync. Without
  // it they would pass through the queue and do nothing.
  Subscribe(Sync::EventIdDoVoidFunc, [](const Sync::Event& e) {
    const auto& call = Sync::EventCast<Sync::DoVoidFuncEvent>(e);
    if (call.Func) call.Func();
  });
  if (_watchDog) {
    // The kick runs as a handler, so a blocked queue stops the kicks even though the timer still
    // ticks.
    Subscribe(Sync::EventIdNewSecond, [this](const Sync::Event&) { _watchDog->Kick(); });
  }
  // Reading with true starts a new period, so each line covers the events since the last report.
  Subscribe(Sync::EventIdNewMinute, [this](const Sync::Event&) { _eventStats.GetData(true).Log(); });
  Subscribe(Sync::EventIdNewSecond, [this](const Sync::Event&) { _hardware->UpdateCpuUsage(); });
  Subscribe(Sync::EventIdNewMinute, [this](const Sync::Event&) { OnMinuteStatistics(); });
}

void BaseBrain::OnMinuteStatistics() {
  detail::LogWriteStatistics(L"CPU", _hardware->GetCpuText());
  // Reset after the text is taken, so the next CPU line covers only the following period. Memory
  // and process data are refreshed just before they are printed.
  _hardware->ResetCpuStats();
  _hardware->UpdateMemoryUsage();
  _hardware->UpdateProcessInfo();
  detail::LogWriteStatistics(L"Memory", _hardware->GetMemoryText());
  detail::LogWriteStatistics(L"Process", _hardware->GetProcessText());
  // Slow locks counted a period ago are summed up now, not only with the next slow hold.
  if (const std::wstring slowLocks = cmn::ProcessLockLines().TakeDue(); !slowLocks.empty())
    detail::LogWriteAlways(slowLocks);
}

ErrInfo BaseBrain::Start() {
  ErrInfo res("Core::BaseBrain::Start", __FILE__, __LINE__);
  // The owners of the records have set their write checks in their Init.
  if (auto* checked = dynamic_cast<Storage::KeyStorageSelfCheck*>(_storage.get()))
    checked->LogUnfitLoadedItems();
  ErrInfo started = _queue.Start();  // an error is only logged
  // Posted before the timer is armed, so it is queued ahead of the first time event.
  PostEvent(Sync::MakeEvent(Sync::EventIdBrainStarted));
  // The first call only records the current time and arms the timer.
  OnSecondTimer();
  if (_watchDog) _watchDog->Start();
  return res;
}

void BaseBrain::Stop() {
  // Stopped first, because the kicks end with the timer and the queue.
  if (_watchDog) _watchDog->Stop();
  _tickTimer.Destroy();
  _queue.Stop(true).SetChecked();
  if (auto* checked = dynamic_cast<Storage::KeyStorageSelfCheck*>(_storage.get()))
    checked->SetStorageQueueThreadId(0);
  // Comes after the queue has stopped. While there is no queue thread id, SendEvent runs the
  // handlers on the calling thread.
  SendEvent(Sync::MakeEvent(Sync::EventIdBrainStopping));
}

void BaseBrain::Deinit() {
  // Handlers may refer to controllers, so they are dropped first, and the storage is released
  // after both.
  _subscriptions.clear();
  _retired.clear();
  _controllers.clear();
  if (_storageHandle >= 0) _filer->RemoveStorage(uint64_t(_storageHandle));
  _storageHandle = -1;
}

// Runs for each event taken from the queue and measures how long its handlers took. Handlers
// unsubscribed meanwhile are destroyed only afterwards, when none of them is running.
void BaseBrain::OnEvent(const Sync::EventPtr& event) {
  _eventStats.Start(SteadyNowNs());
  SendEvent(event);
  _retired.clear();
  _eventStats.Step(SteadyNowNs());
}

// Calls the handlers in order of subscription. A handler may send further events, so walks over
// the same list can be nested; the depth tells whether erasing is allowed. A handler subscribed
// during the walk is appended and is reached by the same walk.
void BaseBrain::DeliverHere(const Sync::Event& event) {
  auto found = _subscriptions.find(event.GetId());
  if (found == _subscriptions.end()) return;
  std::list<Subscription>& list = found->second;
  ++_sendDepth;
  try {
    for (auto it = list.begin(); it != list.end();) {
      if (it->number != 0) {
        it->handler(event);
        ++it;
      } else if (_sendDepth == 1) {
        it = list.erase(it);
      } else {
        // An outer walk may stand on this entry; the outermost one removes it.
        ++it;
      }
    }
  } catch (...) {
    // The depth is restored on an exception too; otherwise removed entries would not be erased any
    // more.
    --_sendDepth;
    throw;
  }
  --_sendDepth;
}

// Returns after the handlers have run, unless the wait fails. On the queue thread they are called
// at once, since waiting there for the queue would block it.
void BaseBrain::SendEvent(const Sync::EventPtr& event) {
  if (!event) return;
  if (_queue.GetThreadId() != 0 && !_queue.IsCurrent()) {
    // The event is captured by shared pointer, so it stays alive if the caller gives up waiting
    // before it is delivered.
    DoVoidFuncSync([this, event] { DeliverHere(*event); });
    return;
  }
  DeliverHere(*event);
}

void BaseBrain::PostEvent(const Sync::EventPtr& event) { _queue.OnEvent(event); }

Sync::SubscriptionHandle BaseBrain::Subscribe(int eventId, Sync::EventHandler handler) {
  // Shared because the queued call may still write to it after the wait has timed out. The caller
  // then gets a handle as default-constructed.
  auto result = std::make_shared<Sync::SubscriptionHandle>();
  DoVoidFuncSync([this, eventId, result, handler = std::move(handler)] {
    _subscriptions[eventId].push_back(Subscription{++_subscriptionCounter, handler});
    *result = Sync::SubscriptionHandle{eventId, _subscriptionCounter};
  });
  return *result;
}

// Returns true only if this call removed the subscription; a second call with the same handle
// returns false.
bool BaseBrain::Unsubscribe(const Sync::SubscriptionHandle& handle) {
  auto result = std::make_shared<bool>(false);
  DoVoidFuncSync([this, handle, result] {
    auto found = _subscriptions.find(handle.EventId);
    // Number 0 marks removed entries, so a handle with 0 would match one of them.
    if (found == _subscriptions.end() || handle.Number == 0) return;
    for (Subscription& s : found->second) {
      if (s.number == handle.Number) {
        // The entry is only marked, because a walk may be standing on it. DeliverHere erases it
        // later.
        s.number = 0;
        // Kept alive until the current dispatch ends: it may be the handler running now.
        _retired.push_back(std::move(s.handler));
        *result = true;
        return;
      }
    }
  });
  return *result;
}

// Runs the function on the queue thread and waits for it. True means that it ran, false that it
// was dropped or took too long; an exception from it is thrown again in the caller. After a
// timeout the function may still run, so what it captures must stay valid beyond this call.
bool BaseBrain::DoVoidFuncSync(const std::function<void()>& func) {
  if (_queue.GetThreadId() == 0 || _queue.IsCurrent()) {
    func();
    return true;
  }

  // Shared with the queued call, which may outlive this wait.
  struct WaitState {
    os::Mutex mutex;
    os::ConditionVariable cv;
    bool done GUARDED_BY(mutex) = false;
    bool ran GUARDED_BY(mutex) = false;
    std::exception_ptr error GUARDED_BY(mutex);
  };
  // Owned by the queued call only: it releases the waiter when the call is destroyed, whether it
  // ran or was discarded (a stopped or closed queue), so a caller never waits for a dropped call.
  struct Completion {
    explicit Completion(std::shared_ptr<WaitState> s) : state(std::move(s)) {}
    ~Completion() {
      os::MutexLock lock(state->mutex);
      state->done = true;
      state->cv.NotifyAll();
    }
    std::shared_ptr<WaitState> state;
  };
  auto state = std::make_shared<WaitState>();
  auto completion = std::make_shared<Completion>(state);
  PostEvent(std::make_shared<Sync::DoVoidFuncEvent>([completion, func] {
    std::exception_ptr error;
    try {
      func();
    } catch (...) {
      // The exception is carried over to the waiting caller instead of leaving through the queue
      // thread.
      error = std::current_exception();
    }
    os::MutexLock lock(completion->state->mutex);
    completion->state->error = error;
    completion->state->ran = true;
    completion->state->cv.NotifyAll();
  }));
  // Gives up this side's reference so that the queued call is the last owner. Otherwise a dropped
  // call would go unnoticed until the deadline.
  completion.reset();

  // One deadline for the whole wait, so early wake-ups do not lengthen it.
  const auto deadline = std::chrono::steady_clock::now() + _params.Timing.SyncCallLimit;
  os::MutexLock lock(state->mutex);
  while (!state->done && !state->ran) {
    // The flags are looked at again after a timeout, so a call that finished at the last moment
    // still counts.
    if (!state->cv.WaitUntil(state->mutex, deadline) && !state->done && !state->ran) {
      ErrInfo timeout("Core::BaseBrain::DoVoidFuncSync", __FILE__, __LINE__);
      timeout.SetErrorText(L"Reply timeout");
      return false;
    }
  }
  if (state->error) std::rethrow_exception(state->error);
  // If done is set but ran is not, the call was destroyed without being executed.
  return state->ran;
}

// Returns without waiting and gives no result. An empty function is skipped by the handler.
void BaseBrain::DoVoidFuncAsync(std::function<void()> func) {
  PostEvent(std::make_shared<Sync::DoVoidFuncEvent>(std::move(func)));
}

void BaseBrain::OnSecondTimer() {
  // The time is read once, so the fields and the delay agree. For 3725250 they are second 5,
  // minute 2 and hour 1, with a delay of 750.
  const int64_t ms = NowMs();
  const int64_t second = (ms / 1000) % 60;
  const int64_t minute = (ms / 60000) % 60;
  const int64_t hour = (ms / 3600000) % 24;
  if (!_tickInitialized) {
    _lastSecond = second;
    _lastMinute = minute;
    _lastHour = hour;
    _tickInitialized = true;
  } else {
    PostTimeEvents(second, minute, hour);
  }
  // Armed last: the next tick on the timer thread then sees this call's tick state.
  _tickTimer.Start(std::chrono::milliseconds(SecondTickDelayMs(ms)));
}

// Posts an event for each field that changed. From 12:59:59 to 13:00:00 that is second, minute and
// hour, in this order. A tick that comes early finds no change and posts nothing, and skipped
// seconds give one event rather than several.
void BaseBrain::PostTimeEvents(int64_t second, int64_t minute, int64_t hour) {
  const bool post = !_params.SuppressTimeEvents;
  if (second != _lastSecond) {
    // The last values are kept up to date even when posting is suppressed.
    _lastSecond = second;
    if (post) PostEvent(std::make_shared<Sync::NewSecondEvent>(int(minute), int(second)));
  }
  if (minute != _lastMinute) {
    _lastMinute = minute;
    if (post) PostEvent(std::make_shared<Sync::NewMinuteEvent>(int(minute)));
  }
  if (hour != _lastHour) {
    _lastHour = hour;
    if (post) PostEvent(std::make_shared<Sync::NewHourEvent>(int(hour)));
  }
}

void BaseBrain::AddController(std::unique_ptr<BaseController> controller) {
  if (controller) {
    const int id = controller->GetControllerId();
    // A controller with an id already in use replaces the earlier one, which is destroyed.
    _controllers[id] = std::move(controller);
  }
}

// The brain keeps ownership; the pointer is valid until the controller is replaced or Deinit
// clears them.
BaseController* BaseBrain::GetController(int controllerId) const {
  auto it = _controllers.find(controllerId);
  return it == _controllers.end() ? nullptr : it->second.get();
}

}  // namespace Core
