/*
 * Keeps the process-wide registry of audio devices and creates device objects by driver type. It
 * stores lists for the Platform, ASIO and Dravlink families, tables of the virtual devices offered
 * by routing drivers, and a table of Dravlink units with use counts. Queries read these under
 * devicesLock_ or dravlinkLock_, and a refresh rebuilds a list first. Locks are taken in the order
 * discoveryMutex_, dravlinkLock_, devicesLock_. The registry is built by the first GetAudioSystem
 * call made while a user reference is held, and is deleted with the last reference.
 */
#include "audiodev/audio_system.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "audio_capture_device_dravlink.h"
#include "audio_capture_device_emulation.h"
#include "audio_device_dravlink.h"
#include "audio_playback_device_dravlink.h"
#include "audio_playback_device_emulation.h"
#include "audiodev/audio_routing_device.h"
#include "audiodev/audio_routing_driver.h"
#include "audiodev/platform_devices.h"
#include "base/mutex.h"
#include "base/ref_counted_mutex_holder.h"
#include "media/library_init.h"
#include "net/net_manager.h"

namespace media {

namespace {

// The registry.
class AudioSystem final : public IAudioSystemInternal {
 public:
  // Dravlink units are not searched for here, so their table stays empty until a caller asks for a
  // refresh.
  AudioSystem() {
    RebuildPlatform(AudioDeviceType::Playback);
    RebuildPlatform(AudioDeviceType::Capture);
    RebuildPlatform(AudioDeviceType::Playback, AudioDeviceDriverType::ASIO);
    RebuildPlatform(AudioDeviceType::Capture, AudioDeviceDriverType::ASIO);
  }

  // Adds to what earlier calls configured: old drivers stay in drivers_, while config_ is
  // replaced. If a name is used again, it leads to the newer driver. Call it before devices are in
  // use, since config_ and drivers_ have no lock.
  bool ConfigureRouters(const AudioSystemConfig& config) override {
    config_ = config;
    for (const AudioRoutingDriverSettings& settings : config.RoutingDrivers) {
      // The driver keeps the clock that is current now; a later SetClock does not reach it.
      auto driver = std::make_shared<AudioRoutingDriver>(settings, GetClock());
      os::MutexLock lock(devicesLock_);
      // One driver may offer the same name for playback and capture, such as a bypass device, so
      // each direction has its own table.
      driver->GetPlaybackRouter().ForEachDeviceRef([&](const AudioDeviceRef& ref) REQUIRES(devicesLock_) {
        routerPlayback_.insert_or_assign(ref.Name, RoutingDeviceEntry{driver, ref});
      });
      driver->GetCaptureRouter().ForEachDeviceRef([&](const AudioDeviceRef& ref) REQUIRES(devicesLock_) {
        routerCapture_.insert_or_assign(ref.Name, RoutingDeviceEntry{driver, ref});
      });
      // Moved last, because the two loops above copy the pointer into their entries.
      drivers_.push_back(std::move(driver));
    }
    return true;
  }

  void GetCaptureDevices(std::vector<AudioDeviceRef>& list, const std::vector<AudioDeviceDriverType>& types,
                         bool refresh) override {
    GetDevices(AudioDeviceType::Capture, list, types, refresh);
  }
  void GetPlaybackDevices(std::vector<AudioDeviceRef>& list, const std::vector<AudioDeviceDriverType>& types,
                          bool refresh) override {
    GetDevices(AudioDeviceType::Playback, list, types, refresh);
  }

  // The default is looked up among Platform devices whatever other families are present.
  AudioDeviceRef GetDefaultDevice(AudioDeviceType type) override {
    return {GetDefaultDeviceName(type), type, AudioDeviceDriverType::Platform};
  }
  AudioDeviceRef GetNullDevice(AudioDeviceType type) override {
    return {L"null", type, AudioDeviceDriverType::NullDevice};
  }

  // Returns null for NullDevice and Internet, which have no device class here, so callers must
  // test the result. The new device still has to be initialised.
  std::unique_ptr<IAudioCaptureDevice> CreateCaptureDevice(AudioDeviceDriverType type) override {
    if (type == AudioDeviceDriverType::Platform || type == AudioDeviceDriverType::ASIO)
      return CreatePlatformCaptureDevice(type);
    if (type == AudioDeviceDriverType::Dravlink) return std::make_unique<AudioCaptureDeviceDravlink>(this);
    if (type == AudioDeviceDriverType::Router) return std::make_unique<AudioCaptureRoutingDevice>(this);
    if (type == AudioDeviceDriverType::Emulation) return std::make_unique<AudioCaptureDeviceEmulation>(this, GetClock());
    return nullptr;
  }
  std::unique_ptr<IAudioPlaybackDevice> CreatePlaybackDevice(AudioDeviceDriverType type) override {
    if (type == AudioDeviceDriverType::Platform || type == AudioDeviceDriverType::ASIO)
      return CreatePlatformPlaybackDevice(type);
    if (type == AudioDeviceDriverType::Dravlink) return std::make_unique<AudioPlaybackDeviceDravlink>(this);
    if (type == AudioDeviceDriverType::Router) return std::make_unique<AudioPlaybackRoutingDevice>(this);
    if (type == AudioDeviceDriverType::Emulation) return std::make_unique<AudioPlaybackDeviceEmulation>(GetClock());
    return nullptr;
  }

  // Tries the driver types in the caller's order and returns the first device with this name. A
  // type that is neither Playback nor Capture searches both directions, playback first. Failure is
  // a reference with an empty name and the NullDevice driver, not an error.
  AudioDeviceRef FindDevice(const std::wstring& name, AudioDeviceType type,
                            const std::vector<AudioDeviceDriverType>& types, bool refresh) override {
    const AudioDeviceRef none{L"", type, AudioDeviceDriverType::NullDevice};
    if (name.empty() || types.empty()) return none;
    for (AudioDeviceDriverType driver : Unique(types)) {
      if (driver == AudioDeviceDriverType::Router || driver == AudioDeviceDriverType::Emulation) {
        os::MutexLock lock(devicesLock_);
        if (std::optional<AudioDeviceRef> found = FindFixedLocked(driver, name, type)) return *found;
        continue;
      }
      // NullDevice and Internet have no stored list to search.
      if (!Listed(driver)) continue;
      // Rebuild takes the locks itself, so it has to finish before devicesLock_ is taken below.
      // Without a refresh, a Dravlink search uses the list as it was last rebuilt, unlike
      // GetDevices.
      if (refresh) {
        if (type != AudioDeviceType::Capture) Rebuild(AudioDeviceType::Playback, driver, true);
        if (type != AudioDeviceType::Playback) Rebuild(AudioDeviceType::Capture, driver, true);
      }
      os::MutexLock lock(devicesLock_);
      if (type != AudioDeviceType::Capture)
        for (const AudioDeviceRef& ref : ListLocked(AudioDeviceType::Playback, driver))
          if (ref.Name == name) return ref;
      if (type != AudioDeviceType::Playback)
        for (const AudioDeviceRef& ref : ListLocked(AudioDeviceType::Capture, driver))
          if (ref.Name == name) return ref;
    }
    return none;
  }

  // Returns an index into candidates, so their order is the caller's order of preference. For a
  // Router device, a list of PCM16Fixed then PCM32Float gives 1.
  uint32_t CheckFormat(const std::vector<AudioFormat>& candidates, const AudioDeviceRef& ref) override {
    auto first = [&](auto accept) -> uint32_t {
      for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].IsValid() && accept(candidates[i].GetCodecType())) return static_cast<uint32_t>(i);
      return kAudioFormatNotFound;
    };
    switch (ref.DriverType) {
      case AudioDeviceDriverType::Platform:
        return ProbeWinmmFormat(ref, candidates);
      case AudioDeviceDriverType::ASIO:
        return first([](AudioCodecType t) { return IsPcmAudioCodecType(t); });
      case AudioDeviceDriverType::Dravlink: {
        os::MutexLock lock(dravlinkLock_);
        auto it = dravlink_.find(ref.Name);
        if (it != dravlink_.end() && it->second.Info) {
          // A negative index means no match and must be caught before the cast, which would turn
          // -1 into 4294967295.
          const int32_t index = FindDravlinkFormat(candidates, *it->second.Info, ref.Type);
          return index < 0 ? kAudioFormatNotFound : static_cast<uint32_t>(index);
        }
        [[fallthrough]];  // not in the table: as Router
      }
      case AudioDeviceDriverType::Router:
        return first([](AudioCodecType t) { return t == PCM32Float; });
      case AudioDeviceDriverType::Emulation:
        return first([](AudioCodecType t) { return IsInterleavedAudioCodecType(t); });
      case AudioDeviceDriverType::NullDevice:
      case AudioDeviceDriverType::Internet:
        // These two types take the first candidate without looking at it.
        return 0;
    }
    return kAudioFormatNotFound;
  }

  // The shared pointer keeps the record alive for the caller even if a rediscovery replaces it in
  // the table meanwhile. Unknown names give null.
  std::shared_ptr<Dravlink::DeviceInfoEx> GetDravlinkDeviceInfo(const std::wstring& name) override {
    os::MutexLock lock(dravlinkLock_);
    auto it = dravlink_.find(name);
    return it == dravlink_.end() ? nullptr : it->second.Info;
  }

  // The type of Extra tells which driver the settings are for; the last group of cases has no
  // extra settings. Null comes back just for a value outside the cases.
  std::unique_ptr<AudioDeviceInitSettings> CreateInitSettings(AudioDeviceDriverType type) override {
    auto settings = std::make_unique<AudioDeviceInitSettings>();
    switch (type) {
      case AudioDeviceDriverType::ASIO:
        settings->Extra = AudioDeviceInitSettingsASIO{};
        return settings;
      case AudioDeviceDriverType::Dravlink:
        settings->Extra = AudioDeviceInitSettingsDravlink{};
        return settings;
      case AudioDeviceDriverType::Emulation:
        settings->Extra = AudioDeviceInitSettingsEmulation{config_.SinGen};
        return settings;
      case AudioDeviceDriverType::Platform:
      case AudioDeviceDriverType::Router:
      case AudioDeviceDriverType::NullDevice:
      case AudioDeviceDriverType::Internet:
        return settings;
    }
    return nullptr;
  }

  // Each successful call must be matched by one ReleaseDravlinkDevice. The first user of a unit
  // creates its device, and the first unit in use creates the two network managers. A unit that is
  // unknown or was not found by the last rediscovery gives an empty pair and leaves the counts
  // alone.
  std::pair<std::shared_ptr<AudioDeviceDravlink>, std::shared_ptr<Dravlink::DeviceInfoEx>>
  AcquireDravlinkDevice(const std::wstring& name) override {
    std::shared_ptr<AudioDeviceDravlink> dropped;  // destroyed after the lock
    os::MutexLock lock(dravlinkLock_);
    auto it = dravlink_.find(name);
    if (it == dravlink_.end() || !it->second.Present) return {};
    DravlinkDeviceEntry& entry = it->second;
    if (entry.UseCount++ == 0) {
      // This counts units in use, not users: two users of one unit and one of another make 2.
      if (dravlinkInUse_++ == 0) {
        dravlinkJsonNet_ = Network::CreateNetManager(L"Dravlink/JSON NetManager", true, 0, false);
        dravlinkRtpNet_ = Network::CreateNetManager(L"Dravlink/RTP NetManager", true, 0, false);
      }
      dropped = std::move(entry.Device);
      // The control port is read at this moment, so changed options apply to devices created
      // later.
      entry.Device = std::make_shared<AudioDeviceDravlink>(dravlinkJsonNet_, dravlinkRtpNet_, DravlinkClockLocked(),
                                                           dravlinkOptions_.controlPort);
    }
    return {entry.Device, entry.Info};
  }

  // Undoes one acquire. While other users of the unit remain, only its count falls; the last one
  // drops the device, and the last unit in use drops the managers too. The table entry itself
  // stays until a rediscovery.
  void ReleaseDravlinkDevice(const std::wstring& name) override {
    // Dropped after the lock: the last reference may release a session or join a manager's thread.
    std::shared_ptr<AudioDeviceDravlink> device;
    std::shared_ptr<Network::INetManager> jsonNet, rtpNet;
    os::MutexLock lock(dravlinkLock_);
    auto it = dravlink_.find(name);
    if (it == dravlink_.end()) return;
    DravlinkDeviceEntry& entry = it->second;
    // Returning here keeps the count from going below zero and leaves dravlinkInUse_ alone.
    if (entry.UseCount == 0) {
      device = std::move(entry.Device);
      return;
    }
    if (--entry.UseCount != 0) return;
    device = std::move(entry.Device);
    if (dravlinkInUse_ > 0) --dravlinkInUse_;
    if (dravlinkInUse_ == 0) {
      rtpNet = std::move(dravlinkRtpNet_);
      jsonNet = std::move(dravlinkJsonNet_);
    }
  }

  // The next rediscovery and the next device created pick these up; a run in progress works on its
  // own copy.
  void SetDravlinkOptions(const DravlinkOptions& options) override {
    os::MutexLock lock(dravlinkLock_);
    dravlinkOptions_ = options;
  }
  // Either table will do, since entries of both directions point to the driver that offers the
  // name. Null means that no router has it.
  std::shared_ptr<AudioRoutingDriver> GetRoutingDriver(const std::wstring& name) override {
    os::MutexLock lock(devicesLock_);
    if (auto it = routerPlayback_.find(name); it != routerPlayback_.end()) return it->second.Driver;
    if (auto it = routerCapture_.find(name); it != routerCapture_.end()) return it->second.Driver;
    return nullptr;
  }
  const AudioSystemConfig& GetConfig() override { return config_; }
  // The clock is not owned: it must outlive the drivers and devices that received it. Null brings
  // back the system clock.
  void SetClock(cmn::Clock* clock) override { clock_.store(clock); }
  cmn::Clock& GetClock() override {
    cmn::Clock* clock = clock_.load();
    return clock ? *clock : cmn::SystemClock();
  }

 private:
  // Several names usually share one Driver, which the shared pointer allows.
  struct RoutingDeviceEntry {
    std::shared_ptr<AudioRoutingDriver> Driver;
    AudioDeviceRef Ref;
  };

  // Router: the playback table unless the type is Capture, then the capture table unless it is
  // Playback; Emulation: its two fixed entries in the same order.
  std::optional<AudioDeviceRef> FindFixedLocked(AudioDeviceDriverType driver, const std::wstring& name,
                                                AudioDeviceType type) REQUIRES(devicesLock_) {
    if (driver == AudioDeviceDriverType::Router) {
      if (type != AudioDeviceType::Capture)
        if (auto it = routerPlayback_.find(name); it != routerPlayback_.end()) return it->second.Ref;
      if (type != AudioDeviceType::Playback)
        if (auto it = routerCapture_.find(name); it != routerCapture_.end()) return it->second.Ref;
      return std::nullopt;
    }
    if (type != AudioDeviceType::Capture && emulationPlayback_.Name == name) return emulationPlayback_;
    if (type != AudioDeviceType::Playback && emulationCapture_.Name == name) return emulationCapture_;
    return std::nullopt;
  }

  // Keeps the first place of each type: ASIO, Platform, ASIO becomes ASIO, Platform. Without it a
  // repeated type would list its devices twice.
  static std::vector<AudioDeviceDriverType> Unique(const std::vector<AudioDeviceDriverType>& types) {
    std::vector<AudioDeviceDriverType> out;
    for (AudioDeviceDriverType t : types)
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    return out;
  }

  struct DravlinkDeviceEntry {
    // Acquires not yet released. A count above zero keeps the entry through a rediscovery that
    // does not find the unit.
    int32_t UseCount = 0;
    // Set by the first acquire and dropped by the last release.
    std::shared_ptr<AudioDeviceDravlink> Device;
    // A new copy for each discovery that finds the unit; pointers handed out earlier keep the old
    // one.
    std::shared_ptr<Dravlink::DeviceInfoEx> Info;
    bool Present = false;  // found by the last rediscovery
  };
  using DravlinkTable = std::map<std::wstring, DravlinkDeviceEntry>;
  // Measured from the end of the previous discovery, not from its start.
  static constexpr std::chrono::milliseconds kRediscoveryPause{1000};

  // The families with stored lists.
  static bool Listed(AudioDeviceDriverType driver) {
    return driver == AudioDeviceDriverType::Platform || driver == AudioDeviceDriverType::ASIO ||
           driver == AudioDeviceDriverType::Dravlink;
  }

  // The Platform, ASIO or Dravlink list of one direction.
  std::vector<AudioDeviceRef>& ListLocked(AudioDeviceType type, AudioDeviceDriverType driver)
      REQUIRES(devicesLock_) {
    // The reference is good while devicesLock_ is held. Types other than ASIO and Dravlink fall
    // through to the Platform list, which is why callers test Listed first.
    const bool capture = type == AudioDeviceType::Capture;
    if (driver == AudioDeviceDriverType::ASIO) return capture ? asioCapture_ : asioPlayback_;
    if (driver == AudioDeviceDriverType::Dravlink) return capture ? dravlinkCapture_ : dravlinkPlayback_;
    return capture ? platformCapture_ : platformPlayback_;
  }

  // The rediscover flag matters to Dravlink alone; the other families are enumerated again on each
  // call. The Dravlink list of one direction is derived from the table.
  void Rebuild(AudioDeviceType type, AudioDeviceDriverType driver, bool rediscover) {
    if (driver != AudioDeviceDriverType::Dravlink) return RebuildPlatform(type, driver);
    // Must come before the two locks, because it takes dravlinkLock_ itself.
    if (rediscover) RefreshDravlinkDevices();
    const bool capture = type == AudioDeviceType::Capture;
    os::MutexLock dravlink(dravlinkLock_);
    os::MutexLock lock(devicesLock_);
    std::vector<AudioDeviceRef>& list = ListLocked(type, driver);
    list.clear();
    // A unit with both inputs and outputs appears in both lists. One that is kept because it is
    // still in use is listed as well.
    for (const auto& [name, entry] : dravlink_)
      if (entry.Info && (capture ? entry.Info->Inputs : entry.Info->Outputs) != 0)
        list.push_back({entry.Info->UnitId, type, AudioDeviceDriverType::Dravlink});
  }

  cmn::Clock& DravlinkClockLocked() REQUIRES(dravlinkLock_) {
    // A clock set in the discovery options wins over the registry's own.
    return dravlinkOptions_.discovery.clock ? *dravlinkOptions_.discovery.clock : GetClock();
  }

  // At most once per pause and one at a time: a caller that waited for a run uses its table. The
  // discovery itself runs without the registry's locks.
  void RefreshDravlinkDevices() EXCLUDES(dravlinkLock_, devicesLock_) {
    os::MutexLock run(discoveryMutex_);
    Dravlink::DiscoveryParams params;
    {
      os::MutexLock lock(dravlinkLock_);
      // Working on a copy lets the search run without dravlinkLock_, so acquires and releases need
      // not wait for it.
      params = dravlinkOptions_.discovery;
      // Filled in even when the options name no clock, so the dereferences below hold.
      params.clock = &DravlinkClockLocked();
    }
    // If the last run ended at 5.0 s, a call at 5.9 s keeps the table and one at 6.0 s searches
    // again.
    if (lastDiscovery_ && params.clock->SteadyNow() - *lastDiscovery_ < kRediscoveryPause) return;
    std::vector<Dravlink::DeviceInfoEx> records;
    ErrInfo found = Dravlink::FindActiveDevices(records, params);
    // A failed interface adds its text to the error (dropped, which logs it); the records of the
    // others are kept.
    lastDiscovery_ = params.clock->SteadyNow();

    // Suppose the table has A with 2 users and B with none, and the search finds just C. The new
    // table holds A, not present but with its 2 users, and C with none; B is dropped.
    DravlinkTable fresh;
    for (const Dravlink::DeviceInfoEx& record : records) {
      // Records that repeat a UnitId share one entry, and the last one supplies the Info.
      DravlinkDeviceEntry& entry = fresh[record.UnitId];
      entry.Present = true;
      entry.UseCount = 0;
      entry.Info = std::make_shared<Dravlink::DeviceInfoEx>(record);
    }
    DravlinkTable old;  // destroyed after the lock
    os::MutexLock lock(dravlinkLock_);
    for (auto& [name, entry] : fresh) {
      auto it = dravlink_.find(name);
      if (it == dravlink_.end()) continue;
      // A unit found again keeps its users and its live device; only its Info is new.
      entry.UseCount = it->second.UseCount;
      entry.Device = std::move(it->second.Device);
      // Erasing leaves in dravlink_ just the units that were not found, which the next loop sorts
      // out.
      dravlink_.erase(it);
    }
    for (auto& [name, entry] : dravlink_) {
      if (entry.UseCount == 0) continue;
      // Current users keep their device, but AcquireDravlinkDevice turns new ones away until the
      // unit is found again.
      entry.Present = false;
      fresh.emplace(name, std::move(entry));
    }
    // The leftovers go to old first, which empties dravlink_ for the new table.
    old.swap(dravlink_);
    dravlink_.swap(fresh);
  }

  void RebuildPlatform(AudioDeviceType type, AudioDeviceDriverType driver = AudioDeviceDriverType::Platform) {
    // Enumerate outside the lock, then swap the list in.
    std::vector<AudioDeviceRef> fresh;
    const bool capture = type == AudioDeviceType::Capture;
    if (driver == AudioDeviceDriverType::ASIO)
      capture ? ListAsioCaptureDevices(fresh) : ListAsioPlaybackDevices(fresh);
    else
      capture ? ListWinmmCaptureDevices(fresh) : ListWinmmPlaybackDevices(fresh);
    os::MutexLock lock(devicesLock_);
    // The replaced list ends up in fresh, which was declared before the lock and so is destroyed
    // after it is released.
    ListLocked(type, driver).swap(fresh);
  }

  // Replaces the contents of list, with the families in the order of types.
  void GetDevices(AudioDeviceType type, std::vector<AudioDeviceRef>& list,
                  const std::vector<AudioDeviceDriverType>& types, bool refresh) {
    list.clear();
    const bool capture = type == AudioDeviceType::Capture;
    for (AudioDeviceDriverType driver : Unique(types)) {
      if (driver == AudioDeviceDriverType::Router) {
        os::MutexLock lock(devicesLock_);
        // The map iterates by key, so router devices come out sorted by name.
        for (const auto& [name, entry] : capture ? routerCapture_ : routerPlayback_) list.push_back(entry.Ref);
        continue;
      }
      if (driver == AudioDeviceDriverType::Emulation) {
        list.push_back(capture ? emulationCapture_ : emulationPlayback_);
        continue;
      }
      if (!Listed(driver)) continue;
      // Dravlink lists are rebuilt from the table every time, with a rediscovery when refreshing.
      if (refresh || driver == AudioDeviceDriverType::Dravlink) Rebuild(type, driver, refresh);
      // Taken after Rebuild has returned, since Rebuild locks devicesLock_ itself.
      os::MutexLock lock(devicesLock_);
      const auto& source = ListLocked(type, driver);
      list.insert(list.end(), source.begin(), source.end());
    }
  }

  // The first member, so it is constructed before the constructor enumerates devices and destroyed
  // after the other members.
  const impl::LibraryInitTerm library_;
  // The innermost lock: code that needs both takes dravlinkLock_ before it.
  os::Mutex devicesLock_;
  std::vector<AudioDeviceRef> platformCapture_ GUARDED_BY(devicesLock_);
  std::vector<AudioDeviceRef> platformPlayback_ GUARDED_BY(devicesLock_);
  std::vector<AudioDeviceRef> asioCapture_ GUARDED_BY(devicesLock_);
  std::vector<AudioDeviceRef> asioPlayback_ GUARDED_BY(devicesLock_);
  // The emulation entries are const and so are read without a lock.
  const AudioDeviceRef emulationCapture_{L"Sinus", AudioDeviceType::Capture, AudioDeviceDriverType::Emulation};
  const AudioDeviceRef emulationPlayback_{L"Null", AudioDeviceType::Playback, AudioDeviceDriverType::Emulation};
  std::map<std::wstring, RoutingDeviceEntry> routerPlayback_ GUARDED_BY(devicesLock_);
  std::map<std::wstring, RoutingDeviceEntry> routerCapture_ GUARDED_BY(devicesLock_);
  std::vector<AudioDeviceRef> dravlinkCapture_ GUARDED_BY(devicesLock_);
  std::vector<AudioDeviceRef> dravlinkPlayback_ GUARDED_BY(devicesLock_);
  // Taken before devicesLock_.
  os::Mutex dravlinkLock_ ACQUIRED_BEFORE(devicesLock_);
  // Keyed by UnitId.
  DravlinkTable dravlink_ GUARDED_BY(dravlinkLock_);
  // The two managers are shared by the Dravlink devices and exist while dravlinkInUse_ is above
  // zero.
  std::shared_ptr<Network::INetManager> dravlinkJsonNet_ GUARDED_BY(dravlinkLock_);
  std::shared_ptr<Network::INetManager> dravlinkRtpNet_ GUARDED_BY(dravlinkLock_);
  int32_t dravlinkInUse_ GUARDED_BY(dravlinkLock_) = 0;
  DravlinkOptions dravlinkOptions_ GUARDED_BY(dravlinkLock_);
  // Held for a whole rediscovery, before the other locks.
  os::Mutex discoveryMutex_ ACQUIRED_BEFORE(dravlinkLock_);
  // Empty until the first run, which therefore does not have to wait for the pause.
  std::optional<cmn::Clock::SteadyTime> lastDiscovery_ GUARDED_BY(discoveryMutex_);
  std::vector<std::shared_ptr<AudioRoutingDriver>> drivers_;  // ConfigureRouters' (no lock, as config_)
  std::atomic<cmn::Clock*> clock_{nullptr};
  // Set by ConfigureRouters before the devices are used (GetConfig hands out a reference).
  AudioSystemConfig config_;
};

// constinit makes the holder ready before dynamic initialisation starts, so a static object
// elsewhere may already take a reference.
constinit cmn::RefCountedMutexHolder g_holder;
// Read without a lock once set; creation is serialised by the holder's mutex.
std::atomic<AudioSystem*> g_system{nullptr};

}  // namespace

// Only counts the user; the registry is built later, by the first GetAudioSystem.
void AcquireAudioSystem() { g_holder.AddRef(false); }

// Pointers obtained from GetAudioSystem are dead once the last reference has gone. If nobody ever
// asked for the registry, the exchange yields null and the delete does nothing.
void ReleaseAudioSystem() {
  if (!g_holder.Release()) return;
  delete g_system.exchange(nullptr, std::memory_order_acq_rel);
}

// The pointer carries no reference, so the caller must hold one for as long as it uses the
// registry. Once the registry exists, the acquire load here is enough and no mutex is taken.
IAudioSystemInternal* GetAudioSystem() {
  if (AudioSystem* system = g_system.load(std::memory_order_acquire)) return system;
  // The holder's own mutex (base's reference-counted primitive) serialises the creation.
  auto* mutex = g_holder.mutex.load(std::memory_order_acquire);
  if (!mutex) return nullptr;  // no user reference is held
  std::lock_guard lock(*mutex);
  // Looked at again under the mutex, because another thread may have created the registry since
  // the first load.
  AudioSystem* system = g_system.load(std::memory_order_acquire);
  if (!system) {
    system = new AudioSystem();
    // Published after the constructor has finished; the release store pairs with the acquire load
    // above, so a reader without the mutex sees a complete object.
    g_system.store(system, std::memory_order_release);
  }
  return system;
}

}  // namespace media
