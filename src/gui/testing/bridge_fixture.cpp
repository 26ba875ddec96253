/*
 * Runs a real DesktopBrain and QmlBridge against a fake JSON server on the loopback interface. A
 * test calls StartServer first if it needs a server, since Config takes the port from it, then
 * Make, then WaitLoggedIn before it sends conversations with ServerList. Changes to the brain's
 * storage are logged by a listener and read back through Writes and WritesOf.
 */
#include "gui_testing/bridge_fixture.h"

#include "core/stored_value.h"
#include "intercom/abonent_json_client.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom/messages/setup_messages.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tls_test_support.h"
#include "platform/net_adapters.h"
#include "uicommon_testing/gui_test_app.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"

namespace GuiTest {

void BridgeFixture::SetUp() { testing_support::EnsureGuiApplication(); }

void BridgeFixture::TearDown() {
  // The bridge holds a reference to the brain and the server one to its net manager, so each user
  // goes before what it uses. The two flags cover a Make that was never called or stopped halfway.
  bridge_.reset();
  if (started_) brain_->Stop();
  if (initialised_) brain_->Deinit();
  brain_.reset();
  server_.reset();
  serverNet_.reset();
}

void BridgeFixture::StartServer() {
  Network::NetManagerOptions options;
  auto log = Network::net_testing::MakeLog(true, 0);
  options.log = log;
  serverNet_ = std::make_unique<Network::NetManagerMulti>(L"BridgeTestServer", true, 1, false, options);
  server_ = std::make_unique<FakeJsonServer>(*serverNet_, L"127.0.0.1",
                                             &Network::Corvane::JsonMsgFactory::Instance(), log);
  port_ = Network::net_testing::StartOnFreeLoopbackPort([&](int p) { return server_->Start(p); });
  // Port 0 means that no port could be opened; Config also reads it as having no server.
  ASSERT_NE(port_, 0);
}

CrvDesktop::DesktopConfig BridgeFixture::Config() const {
  CrvDesktop::DesktopConfig c;
  c.InitNew(L"host", L"user@host");
  c.AbonentUniq = L"abonent-uniq";
  c.ServerSecureTCP = false;
  // Without a started server the address stays empty, so the configuration names no server A.
  c.ServerIpAddrA1 = port_ ? L"127.0.0.1" : L"";
  c.ServerJsonPortA = uint32_t(port_);
  c.ServerJsonPortB = uint32_t(port_);
  c.DesktopIpAddr1 = L"127.0.0.1";
  return c;
}

void BridgeFixture::Make(const CrvDesktop::DesktopConfig& config, bool start) {
  Core::BrainParams params;
  params.BaseFolder = folder_.wpath();
  params.SuppressTimeEvents = true;
  params.InitialValues = {{CrvDesktop::DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue(config)}};
  brain_ = std::make_unique<CrvDesktop::DesktopBrain>(params);
  brain_->SetRtpAudioClientFactory(DesktopTest::RecordingRtpAudioClient::Factory(engine_));
  brain_->SetAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
  // Added before Init so that writes made during it are logged too. A change without Info is
  // logged with an empty operation.
  brain_->GetStorage()->AddChangeListener([this](const Storage::NotifyBatch& batch) {
    os::MutexLock lock(writesMutex_);
    for (const auto& n : batch) writes_.emplace_back(n.Key, n.Info ? n.Info->Operation : L"");
  });
  ASSERT_TRUE(brain_->Init().IsOk());
  // Set at once, so that TearDown calls Deinit even if Start fails below.
  initialised_ = true;
  bridge_ = std::make_unique<CrvDesktop::QmlBridge>(*brain_);
  if (start) {
    ASSERT_TRUE(brain_->Start().IsOk());
    started_ = true;
  }
}

void BridgeFixture::WaitLoggedIn() {
  ASSERT_TRUE(WaitReceived<Network::Corvane::JsonMsgLogin>(1));
  // The login reaching the server does not mean the client has noted the connection, so the
  // client's own state is polled as well.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    bool up = false;
    EXPECT_TRUE(brain_->DoVoidFuncSync([&] { up = brain_->GetServerClient()->GetClientStates(nullptr) > 0; }));
    return up;
  }));
}

void BridgeFixture::ServerList(std::vector<CorvaneCommon::ConversationInfo> records) {
  // Taken before the records are moved into the message. Once the controller holds this last
  // conversation, the list counts as processed.
  const std::wstring last = records.empty() ? L"" : records.back().ConnectionId;
  auto list = std::make_shared<Network::Corvane::JsonMsgConversationsList>();
  list->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(std::move(records));
  ASSERT_TRUE(server_->PostToLinks(list));
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    bool held = false;
    EXPECT_TRUE(brain_->DoVoidFuncSync(
        [&] { held = brain_->GetConnectionsController()->getConnectionSelfState(last).has_value(); }));
    return held;
  }));
}

CorvaneCommon::ConversationInfo BridgeFixture::Conversation(const wchar_t* id, const wchar_t* partner,
                                                            uint32_t slot) {
  CorvaneCommon::ConversationInfo c;
  c.ConnectionId = id;
  c.PartnerInfo.Ref = {CorvaneCommon::AbonentType::Abonent, partner};
  CorvaneCommon::PageSlotInfo page;
  page.Type = CorvaneCommon::SlotType::Slot;
  page.Slots = {slot};
  c.PageSlot = page;
  // A classic state in which both keys are accepted from Off.
  c.SelfIntercomState.OperationMode = CorvaneCommon::IntercomOperationMode::OffListenDialog;
  c.SelfIntercomState.StateControlMode = CorvaneCommon::IntercomStateControlMode::Classic;
  return c;
}

// Keeps Qt events running while it waits, for conditions that depend on them.
bool BridgeFixture::GuiUntil(const std::function<bool()>& pred) { return testing_support::ProcessEventsUntil(pred); }

std::vector<std::pair<std::wstring, std::wstring>> BridgeFixture::Writes() {
  // Returns a copy made under the lock, so callers can walk it while the listener goes on adding.
  os::MutexLock lock(writesMutex_);
  return writes_;
}

size_t BridgeFixture::WritesOf(const std::wstring& key, const std::wstring& operation) {
  size_t n = 0;
  for (const auto& w : Writes()) n += w.first == key && w.second == operation;
  return n;
}

}  // namespace GuiTest
