#pragma once
// Servers A (127.0.0.1 main, 127.0.0.2 reserve) and B (127.0.0.3 main, no reserve) on loopback, a
// real server client behind a recording wrapper, and the server message controller on a base brain
// with an in-memory storage. Both sides build messages with the application's catalogue. The test
// plays the GUI bridge by posting events and records what the controller posts towards the GUI.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"
#include "core/memory_key_storage_filer.h"
#include "desktop/operator_view.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_records.h"
#include "desktop/desktop_server_message_controller.h"
#include "desktop_testing/recording_json_client.h"
#include "intercom/messages/core_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom/messages/setup_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "json/value.h"
#include "net/ipv4_adapter_table.h"
#include "net/net_manager_multi.h"
#include "net/openssl_contexts.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "platform/net_adapters.h"
#include "base/mutex.h"

namespace DesktopTest {

class ServerLinksFixture : public ::testing::Test {
 protected:
  using FakeJsonServer = CrvClient::testing::FakeJsonServer;
  static constexpr std::array<const wchar_t*, 3> kHosts = {L"127.0.0.1", L"127.0.0.2", L"127.0.0.3"};
  static constexpr size_t kA1 = 0, kA2 = 1, kB1 = 2;

  struct LinkStates {
    int32_t a1, a2, b1, b2;
    bool operator==(const LinkStates&) const = default;
  };

  // TLS with a certificate pinned in certs/json/ca.pem.
  virtual bool Secure() const { return false; }
  // False: another certificate is pinned, so the client refuses the servers' one.
  virtual bool Trusted() const { return true; }

  void SetUp() override {
    if (Secure()) {
      Network::tls_testing::CertSpec spec;
      spec.ipAddresses = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
      const auto cert = Network::tls_testing::MakeSelfSigned(spec);
      const std::string pinned = Trusted() ? cert.certPem : Network::tls_testing::MakeSelfSigned(spec).certPem;
      Network::tls_testing::InstallCerts(certFolder_.path(), cert.certPem, cert.keyPem, pinned);
      auto contexts = std::make_shared<Network::OpenSSLContexts>(certFolder_.wpath());
      contexts->InitializeOnce(netLog_);
      Network::OpenSSLContexts::SetProcess(contexts);
    }
    Network::NetManagerOptions options;
    options.log = netLog_;
    net_ = std::make_unique<Network::NetManagerMulti>(L"DesktopLinksTest", true, 2, false, options);
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
      const int port = Network::net_testing::FreeLoopbackPort();
      bool all = true;
      for (size_t i = 0; i < servers_.size(); ++i) {
        servers_[i] = std::make_unique<FakeJsonServer>(*net_, kHosts[i], factory_, serverLog_);
        ErrInfo started = servers_[i]->Start(port, Secure());
        all = all && started.IsOk();
        started.SetChecked();
      }
      if (all) port_ = port;
    }
    ASSERT_NE(port_, 0) << "no common free port on 127.0.0.1 to 127.0.0.3";
  }

  void TearDown() override {
    if (brain_) {
      if (started_) brain_->Stop();
      controller_.reset();
      brain_->Deinit();
    }
    client_.reset();
    brain_.reset();
    for (auto& s : servers_) s.reset();
    net_.reset();
    if (Secure()) Network::OpenSSLContexts::SetProcess(nullptr);
  }

  CrvDesktop::DesktopConfig Config() const {
    CrvDesktop::DesktopConfig c;
    c.ClientUniq = L"client-uniq";
    c.ClientName = L"Desk";
    c.AbonentUniq = L"abonent-uniq";
    c.AbonentName = L"Operator";
    c.ServerSecureTCP = Secure();
    c.ServerIpAddrA1 = kHosts[kA1];
    c.ServerIpAddrA2 = kHosts[kA2];
    c.ServerJsonPortA = uint32_t(port_);
    c.ServerIpAddrB1 = kHosts[kB1];
    c.ServerJsonPortB = uint32_t(port_);
    c.DesktopIpAddr1 = L"127.0.0.1";
    c.DesktopRtpPort = 5004;
    c.RtpAudioFormat = media::AudioFormat(media::PCM16Fixed, 16000, 2);
    c.RecordQueueSizeMs = c.PlaybackQueueSizeMs = 50;
    return c;
  }

  // Builds the brain, the client and the controller; starts the brain unless told not to. Further
  // records to store at start go in extra.
  void Make(const CrvDesktop::DesktopConfig& config, bool start = true,
            std::vector<Storage::KeyValuePair> extra = {}) {
    Core::BrainParams params;
    params.BaseFolder = folder_.wpath();
    params.Filer = Storage::MemoryKeyStorageFiler::Create();
    params.SuppressTimeEvents = true;
    CrvDesktop::DeviceState device;
    device.guid = L"device-guid";
    params.InitialValues = {{L"DesktopConfig0", Storage::MakeValue(config)},
                            {L"DeviceState0", Storage::MakeValue(device)}};
    for (auto& pair : extra) params.InitialValues.push_back(std::move(pair));
    brain_ = std::make_unique<Core::BaseBrain>(params);
    ASSERT_TRUE(brain_->Init().IsOk());
    for (int id :
         {CrvDesktop::EventIdAbonentListReset, CrvDesktop::EventIdAbonentListUpdated,
          CrvDesktop::EventIdAbonentSipSessionInfoUpdated, CrvDesktop::EventIdUserAuthorizationServerRequest})
      brain_->Subscribe(id, [this](const Sync::Event& e) { RecordGuiEvent(e); });

    CrvClient::AbonentJsonClientSettings settings;
    settings.log = clientLog_;
    settings.factory = factory_;
    settings.reconnectPeriod = std::chrono::milliseconds(50);
    settings.clock = clientClock_;
    // The fixture owns the manager and outlives the client.
    std::shared_ptr<Network::INetManager> net(std::shared_ptr<void>(), net_.get());
    recorder_ = new RecordingJsonClient(std::unique_ptr<CrvClient::IAbonentJsonClient>(
        CrvClient::CreateAbonentJsonClient(brain_.get(), net, nullptr, settings)));
    client_.reset(recorder_);

    CrvDesktop::ServerMessageControllerSettings own;
    own.log = controllerLog_ ? controllerLog_ : std::shared_ptr<cmn::IProcessLog>(log_);
    own.clock = &clock_;
    own.adapters = adapters_;
    own.findMac = [](const std::wstring& ip) -> std::optional<std::vector<uint8_t>> {
      if (ip == L"127.0.0.1") return std::vector<uint8_t>{0x02, 0, 0, 0, 0, 0x01};
      return std::nullopt;
    };
    controller_ =
        std::make_unique<CrvDesktop::DesktopServerMessageController>(*brain_, &view_, client_, own);
    // Subscribed after the controller, so the count follows its handling.
    brain_->Subscribe(CrvClient::EventIdServerTcpMessage, [this](const Sync::Event&) {
      os::MutexLock lock(eventsMutex_);
      ++handledMessages_;
    });
    if (start) {
      ASSERT_TRUE(brain_->Start().IsOk());
      started_ = true;
    }
  }

  static JSON::Value Json(const Network::JsonMsg& msg) {
    JSON::Value v;
    EXPECT_TRUE(msg.Serialize(v).IsOk());
    return v;
  }

  template <class M>
  static std::vector<std::shared_ptr<const M>> Of(const FakeJsonServer& server) {
    std::vector<std::shared_ptr<const M>> out;
    for (const auto& m : server.Messages())
      if (auto typed = std::dynamic_pointer_cast<const M>(m)) out.push_back(typed);
    return out;
  }
  // Messages of one exact name (several classes share a base).
  static size_t CountNamed(const FakeJsonServer& server, const std::wstring& name) {
    size_t n = 0;
    for (const auto& m : server.Messages()) n += m->GetName() == name ? 1 : 0;
    return n;
  }
  static std::optional<LinkStates> LastLinkStates(const FakeJsonServer& server) {
    auto all = Of<Network::Corvane::Core::JsonMsgConnectState>(server);
    if (all.empty()) return std::nullopt;
    const auto& m = *all.back();
    return LinkStates{m.ConnectionStateA1, m.ConnectionStateA2, m.ConnectionStateB1, m.ConnectionStateB2};
  }
  bool WaitLinkStates(size_t server, LinkStates expected) {
    return servers_[server]->WaitUntil([&] { return LastLinkStates(*servers_[server]) == expected; });
  }
  template <class M>
  bool WaitCount(size_t server, size_t count) {
    return servers_[server]->WaitUntil([&] { return Of<M>(*servers_[server]).size() >= count; });
  }
  bool WaitNamed(size_t server, const std::wstring& name, size_t count) {
    return servers_[server]->WaitUntil([&] { return CountNamed(*servers_[server], name) >= count; });
  }
  // Waits until every link has its login and the controller has reported all three up. One link
  // event can report all three, while the other links' events are still queued.
  void WaitAllUp() {
    for (size_t i = 0; i < servers_.size(); ++i) {
      ASSERT_TRUE(WaitLinkStates(i, {1, 1, 1, 2})) << i << "\n" << Dumps();
      ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgLogin>(i, 1)) << i;
    }
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return log_->Count(L"TCP notification: JSON/TCP connected. id=") == 3; }));
  }
  // The controller's, the client's and the servers' lines, for a failure message.
  std::string Dumps() const {
    std::string out = cmn::WideToUtf8(log_->Dump());
    for (const auto& log : {clientLog_, serverLog_})
      if (auto capture = std::dynamic_pointer_cast<testing_support::FakeProcessLog>(log)) out += cmn::WideToUtf8(capture->Dump());
    return out;
  }
  // Every link up, logged in and its connect event handled, whatever the link-state reports said.
  void WaitLinksUp() {
    for (size_t i = 0; i < servers_.size(); ++i)
      ASSERT_TRUE(WaitCount<Network::Corvane::JsonMsgLogin>(i, 1)) << i << "\n" << Dumps();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return client_->GetClientStates(nullptr) == 3; }));
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return log_->Count(L"TCP notification: JSON/TCP connected. id=") == 3; }));
  }
  // Starts a brain made without starting it, its servers refusing, and lets `minutes` minutes of the
  // controller's clock pass, each once every link (three) has been dropped again. The client retries
  // every 50 ms of real time.
  void StartAndRefuseFor(int minutes) {
    brain_->Subscribe(CrvClient::EventIdServerTcpDisconnect, [this](const Sync::Event&) { drops_.fetch_add(1); });
    ASSERT_TRUE(brain_->Start().IsOk());
    started_ = true;
    for (int minute = 0; minute <= minutes; ++minute) {
      const size_t before = drops_.load();
      ASSERT_TRUE(testing_support::WaitUntil([&] { return drops_.load() >= before + 3; })) << Dumps();
      if (minute < minutes) clock_.Advance(std::chrono::minutes(1));
    }
  }
  // Runs fn on the brain thread and returns when it and everything queued before it have run.
  void OnBrain(const std::function<void()>& fn) { ASSERT_TRUE(brain_->DoVoidFuncSync(fn)); }
  // Posts as the GUI bridge does, then waits until the brain has handled it.
  void Post(Sync::EventPtr event) {
    brain_->PostEvent(std::move(event));
    OnBrain([] {});
  }
  // One server sends msg on its links; waits until the controller has handled it.
  void FromServer(size_t server, const std::shared_ptr<Network::JsonMsg>& msg) {
    const size_t before = HandledMessages();
    ASSERT_TRUE(servers_[server]->PostToLinks(msg)) << Dumps();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return HandledMessages() > before; })) << Dumps();
    OnBrain([] {});
  }
  // Server messages the brain has delivered so far (counted by a subscriber after the controller).
  size_t HandledMessages() {
    os::MutexLock lock(eventsMutex_);
    return handledMessages_;
  }
  void StoreConfig(const CrvDesktop::DesktopConfig& config) {
    OnBrain([&] {
      brain_->GetStorage()->SetTypedValue(L"DesktopConfig0", Storage::MakeValue(config),
                                          Storage::MakeOperationInfo(L"test"));
    });
  }
  void StoreState(const CrvDesktop::DesktopConnectionState& state) {
    OnBrain([&] {
      brain_->GetStorage()->SetTypedValue(L"DesktopConnectionState0", Storage::MakeValue(state),
                                          Storage::MakeOperationInfo(L"test"));
    });
  }
  template <class T>
  std::optional<T> Stored(const std::wstring& key) {
    std::optional<T> out;
    OnBrain([&] {
      if (auto v = brain_->GetStorage()->GetValue<T>(key)) out = v->Record();
    });
    return out;
  }
  std::optional<CrvDesktop::DesktopConnectionState> StoredState() {
    return Stored<CrvDesktop::DesktopConnectionState>(L"DesktopConnectionState0");
  }
  std::optional<CrvDesktop::DesktopConfig> StoredConfig() {
    return Stored<CrvDesktop::DesktopConfig>(L"DesktopConfig0");
  }
  // Events the controller posted towards the GUI, of one class, in order.
  template <class E>
  std::vector<std::shared_ptr<const E>> GuiEvents() {
    os::MutexLock lock(eventsMutex_);
    std::vector<std::shared_ptr<const E>> out;
    for (const auto& e : guiEvents_)
      if (auto typed = std::dynamic_pointer_cast<const E>(e)) out.push_back(typed);
    return out;
  }

  testing_support::TempFolder folder_;
  testing_support::TempFolder certFolder_;
  // The machine's adapters as the controller sees them: none unless a test names some.
  std::function<Ipv4AdapterTable()> adapters_ = [] {
    return Ipv4AdapterTable(std::vector<platform::NetAdapter>{});
  };
  testing_support::FakeClock clock_{testing_support::FakeClock::UtcTime(std::chrono::seconds(1765000000))};
  std::shared_ptr<cmn::IProcessLog> serverLog_ = Network::net_testing::MakeLog(true, 0);
  std::shared_ptr<testing_support::FakeProcessLog> log_ = Network::net_testing::MakeLog(true, 2);
  std::shared_ptr<cmn::IProcessLog> clientLog_ = Network::net_testing::MakeLog(true, 1);
  std::shared_ptr<cmn::IProcessLog> netLog_ = Network::net_testing::MakeLog(true, 0);
  // Null: the controller writes to log_.
  std::shared_ptr<cmn::IProcessLog> controllerLog_;
  // The server client's clock, which spaces its connect attempts; null: the system clock.
  cmn::Clock* clientClock_ = nullptr;
  Network::IJsonMsgFactory* factory_ = &Network::Corvane::JsonMsgFactory::Instance();
  std::unique_ptr<Network::NetManagerMulti> net_;
  std::array<std::unique_ptr<FakeJsonServer>, 3> servers_;
  int port_ = 0;
  std::unique_ptr<Core::BaseBrain> brain_;
  CrvDesktop::OperatorView view_;
  // The view's table, which the tests read.
  const CrvDesktop::ConnectionsController& connections_ = view_.Table();
  RecordingJsonClient* recorder_ = nullptr;
  std::shared_ptr<CrvClient::IAbonentJsonClient> client_;
  std::unique_ptr<CrvDesktop::DesktopServerMessageController> controller_;
  bool started_ = false;
  // Links dropped, as the brain announced them; a member, as the brain runs until TearDown.
  std::atomic<size_t> drops_{0};

 private:
  void RecordGuiEvent(const Sync::Event& event) {
    os::MutexLock lock(eventsMutex_);
    guiEvents_.push_back(Rebuild(event));
  }
  // Handlers see the event by reference and events do not copy: a new one over the same payload.
  static Sync::EventPtr Rebuild(const Sync::Event& event) {
    using namespace CrvDesktop;
    if (auto* e = dynamic_cast<const AbonentListResetEvent*>(&event))
      return std::make_shared<AbonentListResetEvent>(e->Conversations);
    if (auto* e = dynamic_cast<const AbonentListUpdatedEvent*>(&event))
      return std::make_shared<AbonentListUpdatedEvent>(e->Conversations, e->DeletedConversations);
    if (auto* e = dynamic_cast<const AbonentSipSessionInfoUpdatedEvent*>(&event)) {
      auto copy = std::make_shared<AbonentSipSessionInfoUpdatedEvent>(CorvaneCommon::SipAbonentSessionInfo());
      copy->SessionInfo = e->SessionInfo;
      return copy;
    }
    if (auto* e = dynamic_cast<const UserAuthorizationServerRequestEvent*>(&event)) {
      auto copy = std::make_shared<UserAuthorizationServerRequestEvent>();
      static_cast<UserAuthorizationFields&>(*copy) = *e;
      copy->ShowLastLiteral = e->ShowLastLiteral;
      copy->HideLiterals = e->HideLiterals;
      return copy;
    }
    return Sync::MakeEvent(event.GetId());
  }

  os::Mutex eventsMutex_;
  std::vector<Sync::EventPtr> guiEvents_;
  size_t handledMessages_ = 0;
};

}  // namespace DesktopTest
