/*
 * Finds units by sending a broadcast "dev_find" from each IPv4 interface address and collecting
 * the answers for a fixed time. FindActiveDevices opens one BroadcastReceiver per address, sleeps
 * until a shared deadline, then closes the receivers and merges their records. Answers arrive in
 * OnMsgReceived while the caller sleeps, so each receiver guards its records with its own mutex.
 * An interface that fails adds its error text to the result without stopping the others.
 */
#include "audiodev/dravlink_discovery.h"

#include "audiodev/json_msg_asio_driver.h"
#include "base/mutex.h"
#include "base/string_utils.h"
#include "base/thread_annotations.h"
#include "dravlink_link_params.h"
#include "json_transport/json_udp_connect.h"
#include "net/ipv4_adapter_table.h"
#include "net/net_manager.h"

namespace Dravlink {

namespace {

// One interface address's part of a run: its connection and the answers it collected.
class BroadcastReceiver : public Network::IJsonUdpReceiver {
 public:
  BroadcastReceiver(const Network::SockAddr& local, const Network::SockAddr& broadcast,
                    const std::function<void(const DeviceInfoEx&)>& onRecord)
      : local_(local), broadcast_(broadcast), onRecord_(onRecord) {}
  ~BroadcastReceiver() override { Close(); }

  // Opens the connection and sends one "dev_find" (a single datagram, no ack awaited).
  ErrInfo Open(Network::INetManager& net, cmn::Clock& clock) {
    ErrInfo result = ERR_INFO_HERE("Dravlink::BroadcastReceiver::FindActiveDevices");
    connection_ = Network::JsonUdpConnect::Create({L"BroadcastReceiver.JsonUdpConnect"}, net);
    if (!connection_) return result.SetErrorText(L"Can not create JsonUdpConnect");
    Network::JsonUdpConnectParams params = LinkParams(this, &clock);
    params.localAddr = local_;
    params.broadcast = true;
    ErrInfo step = connection_->Init(params);
    // Each step runs only if the one before it succeeded, so the first error is the one returned.
    if (step.IsOk()) step = connection_->Start();
    if (step.IsOk()) step = connection_->SendDirect(std::make_shared<Network::JsonMsgDevFind>(), broadcast_);
    return step.IsOk() ? result : step;
  }

  // After it returns no answer is taken any more.
  void Close() {
    // Makes a second call harmless: FindActiveDevices closes each receiver itself, and the
    // destructor closes again.
    if (!connection_) return;
    connection_->Stop();
    connection_.reset();
  }

  std::vector<DeviceInfoEx> Records() {
    os::MutexLock lock(mutex_);
    return records_;
  }

  void OnMsgSent(Network::IJsonUdpManager*, const std::shared_ptr<Network::JsonMsg>&) override {}
  void OnMsgReceived(Network::IJsonUdpManager*, const std::shared_ptr<Network::JsonMsg>& msg,
                     const Network::SockAddr& from) override {
    // Messages other than device info are ignored.
    const auto* devInfo = dynamic_cast<const Network::JsonMsgDevInfo*>(msg.get());
    if (!devInfo) return;
    DeviceInfoEx record;
    record.FromDevInfo(*devInfo);
    record.InterfaceAddress = local_;
    record.DeviceAddress = from;
    {
      os::MutexLock lock(mutex_);
      // Once the list is full, an answer is dropped entirely: it is neither stored nor passed to
      // onRecord_.
      if (records_.size() >= DiscoveryParams::kMaxRecords) return;
      records_.push_back(record);
    }
    // Called without mutex_ held, so a slow callback does not block Records, and a callback that
    // takes its own lock cannot deadlock with this one.
    if (onRecord_) onRecord_(record);
  }
  // Dropped unchecked: the error writes itself to the log.
  void OnError(Network::IJsonUdpManager*, ErrInfo err) override {}

 private:
  const Network::SockAddr local_;
  const Network::SockAddr broadcast_;
  // Only a reference, so the function must outlive the receiver. FindActiveDevices passes the one
  // in its params and destroys the receivers before it returns.
  const std::function<void(const DeviceInfoEx&)>& onRecord_;
  std::shared_ptr<Network::JsonUdpConnect> connection_;
  os::Mutex mutex_;
  std::vector<DeviceInfoEx> records_ GUARDED_BY(mutex_);
};

// Sleeps until the clock reaches the deadline; a test clock wakes it when it moves.
class ClockSleep : public cmn::Clock::Listener {
 public:
  explicit ClockSleep(cmn::Clock& clock) : clock_(clock) {
    if (!clock_.IsRealTime()) clock_.AddListener(this);
  }
  ~ClockSleep() {
    if (!clock_.IsRealTime()) clock_.RemoveListener(this);
  }
  void Until(cmn::Clock::SteadyTime deadline) {
    os::MutexLock lock(mutex_);
    // The time is checked again after each wake-up, because a wait can end early and a test clock
    // may have moved only part of the way.
    while (clock_.SteadyNow() < deadline) {
      if (clock_.IsRealTime())
        wake_.WaitUntil(mutex_, deadline);
      else
        wake_.Wait(mutex_);
    }
  }

 private:
  void OnClockAdvanced() override {
    // Taken so that a sleeper between its time check and its wait cannot miss the wake-up.
    os::MutexLock lock(mutex_);
    wake_.NotifyAll();
  }
  cmn::Clock& clock_;
  os::Mutex mutex_;
  os::ConditionVariable wake_;
};

}  // namespace

std::vector<InterfaceAddressRecord> InterfaceAddressesOf(const Ipv4AdapterTable& table) {
  std::vector<InterfaceAddressRecord> out;
  for (const auto& [name, entry] : table) {
    if (entry.loopback) continue;
    for (const Ipv4AddrMask& am : entry.addresses) {
      InterfaceAddressRecord record;
      record.address = cmn::WideToUtf8(am.AddrToString());
      record.mask = cmn::WideToUtf8(am.MaskToString());
      out.push_back(record);
    }
  }
  return out;
}

bool ListInterfaceAddresses(std::vector<InterfaceAddressRecord>& out) {
  out = InterfaceAddressesOf(Ipv4AdapterTable());
  return true;
}

ErrInfo FindActiveDevices(std::vector<DeviceInfoEx>& out, const DiscoveryParams& params) {
  ErrInfo result = ERR_INFO_HERE("Dravlink::FindActiveDevices");
  out.clear();
  std::vector<InterfaceAddressRecord> interfaces;
  // A list given by the caller replaces the enumeration. If it is empty, nothing is opened and the
  // function returns without waiting.
  if (params.interfaces)
    interfaces = *params.interfaces;
  else if (!ListInterfaceAddresses(interfaces))
    return result.SetErrorText(L"Error enumerating network interfaces (sensing Dravlink devices)");
  std::shared_ptr<Network::INetManager> net = params.netManager;
  if (!net) net = Network::CreateNetManager(L"BroadcastReceiver NetManager", true, 0, false);
  if (!net) return result.SetErrorText(L"Can not create UdpNetMan");
  cmn::Clock& clock = params.clock ? *params.clock : cmn::SystemClock();

  struct Job {
    std::unique_ptr<BroadcastReceiver> receiver;
    ErrInfo result;
  };
  std::vector<Job> jobs;
  jobs.reserve(interfaces.size());
  ClockSleep sleep(clock);
  // Fixed before the connections are opened, so the time spent opening them counts towards the
  // wait, and all interfaces share one deadline.
  const cmn::Clock::SteadyTime end = clock.SteadyNow() + params.wait;
  for (const InterfaceAddressRecord& record : interfaces) {
    Network::SockAddr local(cmn::Utf8ToWide(record.address), params.port),
        broadcast(cmn::Utf8ToWide(record.mask), params.port);
    // The directed broadcast of the address's subnet: its host bits all set.
    broadcast.In().sin_addr.s_addr = local.In().sin_addr.s_addr | ~broadcast.In().sin_addr.s_addr;
    Job job;
    job.receiver = std::make_unique<BroadcastReceiver>(local, broadcast, params.onRecord);
    job.result = job.receiver->Open(*net, clock);
    jobs.push_back(std::move(job));
  }
  bool anyOpen = false;
  for (const Job& job : jobs) anyOpen = anyOpen || job.result.IsOk();
  // With no connection open no answer can come, so the wait is skipped.
  if (anyOpen) sleep.Until(end);

  for (Job& job : jobs) {
    // Closing comes before the records are read, so no answer can be added after the copy is
    // taken.
    job.receiver->Close();
    if (!job.result.IsOk()) {
      // The text moves into the combined result, so this error is marked as checked and does not
      // also log itself when destroyed.
      job.result.SetChecked();
      result.AddErrorText(job.result.GetText());
      continue;
    }
    // The limit applies again to the merged list, since several receivers together can hold more
    // than one may. A unit that answers on two interfaces appears once for each.
    for (DeviceInfoEx& record : job.receiver->Records())
      if (out.size() < DiscoveryParams::kMaxRecords) out.push_back(std::move(record));
  }
  jobs.clear();
  return result;
}

}  // namespace Dravlink
