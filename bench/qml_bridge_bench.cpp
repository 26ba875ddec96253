// QML bridge costs: the GUI thread's time for a listen press with the brain idle and while it applies
// a 1000-connection list, and the press-to-server latency beside the raw loopback round trip of the
// same bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base_testing/temp_folder.h"
#include "core/stored_value.h"
#include "desktop/connections_controller.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_events.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "gui/qml_bridge.h"
#include "intercom/abonent_json_client.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom_testing/fake_json_server.h"
#include "net/net_manager_multi.h"
#include "net_testing/free_port.h"
#include "platform/net_adapters.h"
#include "support/bench_support.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using namespace std::chrono_literals;

// Everything that identifies the entry derives from n: 7 gives connection-7, partner-7 and slot 7.
// Other code can therefore name an entry of the list by its number alone.
CorvaneCommon::ConversationInfo Conversation(int n) {
  CorvaneCommon::ConversationInfo c;
  c.ConnectionId = L"connection-" + std::to_wstring(n);
  c.PartnerInfo.Ref = {CorvaneCommon::AbonentType::Abonent, L"partner-" + std::to_wstring(n)};
  CorvaneCommon::PageSlotInfo page;
  page.Type = CorvaneCommon::SlotType::Slot;
  page.Slots = {static_cast<uint32_t>(n)};
  c.PageSlot = page;
  c.SelfIntercomState.OperationMode = CorvaneCommon::IntercomOperationMode::OffListenDialog;
  c.SelfIntercomState.StateControlMode = CorvaneCommon::IntercomStateControlMode::Classic;
  return c;
}

// Entries run from 0 to size - 1, so List(1000) ends with connection-999.
std::shared_ptr<Network::Corvane::JsonMsgConversationsList> List(int size) {
  auto list = std::make_shared<Network::Corvane::JsonMsgConversationsList>();
  list->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>();
  for (int i = 0; i < size; ++i) list->Conversations->push_back(Conversation(i));
  return list;
}

// The desktop brain logged in on one loopback server, and the bridge on this (the GUI) thread.
struct BridgeRig {
  // Each early return leaves ready false, and the benches then skip. The initialised and started
  // flags record how far the brain got, so that the destructor undoes only that much.
  BridgeRig() {
    testing_support::EnsureGuiApplication();
    log = std::make_shared<bench::StderrLog>();
    net = std::make_unique<Network::NetManagerMulti>(L"BenchBridge", true, 1, false);
    const int port = Network::net_testing::FreeLoopbackPort();
    server = std::make_unique<CrvClient::testing::FakeJsonServer>(
        *net, L"127.0.0.1", &Network::Corvane::JsonMsgFactory::Instance(), log);
    // Only the request under test is counted; whatever else the brain sends, such as during login,
    // must not satisfy a bench's wait.
    server->onMessage = [this](const std::shared_ptr<Network::IJsonTcpConnect>&,
                               const std::shared_ptr<Network::JsonMsg>& msg) {
      if (msg->GetName() == L"intercom-gui-actions") arrivals.Add();
    };
    ErrInfo listening = server->Start(port);
    // A failed start is only remembered here; it stops the rig at the check after the wait for the
    // client.
    const bool serverUp = listening.IsOk();
    listening.SetChecked();

    CrvDesktop::DesktopConfig config;
    config.InitNew(L"bench", L"bench@host");
    config.AbonentUniq = L"bench-abonent";
    config.ServerJsonPortB = uint32_t(port);
    config.ServerSecureTCP = false;
    config.ServerIpAddrA1 = L"127.0.0.1";
    config.ServerJsonPortA = uint32_t(port);
    config.DesktopIpAddr1 = L"127.0.0.1";
    Core::BrainParams params;
    params.BaseFolder = folder.wpath();
    params.SuppressTimeEvents = true;
    params.InitialValues = {{CrvDesktop::DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue(config)}};
    brain = std::make_unique<CrvDesktop::DesktopBrain>(params);
    brain->SetRtpAudioClientFactory(DesktopTest::RecordingRtpAudioClient::Factory(
        std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>()));
    // An empty table keeps the machine's own adapters out of the run.
    brain->SetAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
    if (!brain->Init().IsOk()) return;
    initialised = true;
    bridge = std::make_unique<CrvDesktop::QmlBridge>(*brain);
    if (!brain->Start().IsOk()) return;
    started = true;
    // Polls for at least ten seconds in 1 ms sleeps. The loop also ends when time runs out, so the
    // state is asked again below.
    for (int i = 0; i < 10000 && brain->GetServerClient()->GetClientStates(nullptr) < 1; ++i)
      std::this_thread::sleep_for(1ms);
    if (!serverUp || brain->GetServerClient()->GetClientStates(nullptr) < 1) return;
    // The table: connection-0 alone on slot 0, the rest on their own slots.
    server->PostToLinks(List(1000));
    // The list is applied some time after the post, so its last entry, number 999, is polled for;
    // without it ready stays false.
    for (int i = 0; i < 10000 && !Held(999); ++i) std::this_thread::sleep_for(1ms);
    ready = Held(999);
  }
  // The order matters: the bridge refers to the brain and goes first, and the server was built on
  // the net manager, which goes last. Resetting the server here also ends its handler's use of
  // arrivals before that member is destroyed.
  ~BridgeRig() {
    bridge.reset();
    if (started) brain->Stop();
    if (initialised) brain->Deinit();
    brain.reset();
    server.reset();
    net.reset();
  }
  // The lookup goes through the brain's synchronous call, so the captured local is written before
  // it is returned.
  bool Held(int n) {
    bool held = false;
    brain->DoVoidFuncSync([&] {
      held = brain->GetConnectionsController()->getConnectionSelfState(L"connection-" + std::to_wstring(n)).has_value();
    });
    return held;
  }

  // Declared first and so destroyed last, after the brain that has its base folder here.
  testing_support::TempFolder folder;
  std::shared_ptr<cmn::IProcessLog> log;
  std::unique_ptr<Network::NetManagerMulti> net;
  std::unique_ptr<CrvClient::testing::FakeJsonServer> server;
  bench::Arrivals arrivals;
  std::unique_ptr<CrvDesktop::DesktopBrain> brain;
  std::unique_ptr<CrvDesktop::QmlBridge> bridge;
  bool initialised = false, started = false, ready = false;
};

// GUI-thread time of one press; with busy set the server keeps resending the 1000-connection list.
void BM_ListenPressGuiThread(benchmark::State& state) {
  BridgeRig rig;
  if (!rig.ready) {
    state.SkipWithError("the brain did not get its table");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread resender;
  if (state.range(0) != 0)
    resender = std::thread([&] {
      // Built once and posted again and again, so the load is the sending and applying of the
      // list, not its construction.
      const auto list = List(1000);
      while (!stop) {
        rig.server->PostToLinks(list);
        std::this_thread::sleep_for(5ms);
      }
    });
  // Counting on from the present total keeps earlier arrivals from passing for the first press:
  // with 2 already counted, the first wait is for 3.
  uint64_t expected = rig.arrivals.Count();
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rig.bridge->changeSlotListenState(0);
    // The clock stops when the call returns. The wait below is left out of the reported time, but
    // it keeps presses from piling up.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    if (!rig.arrivals.Wait(++expected)) {
      state.SkipWithError("the request did not arrive");
      // Leaves the loop instead of the function, because the resender must still be joined:
      // destroying a joinable thread ends the process.
      break;
    }
  }
  stop = true;
  if (resender.joinable()) resender.join();
  // Seconds to microseconds: 0.00025 becomes 250. The worst press is kept because an average would
  // hide a single long stall.
  state.counters["worst_us"] = worst * 1e6;
}
BENCHMARK(BM_ListenPressGuiThread)->Arg(0)->Arg(1)->ArgName("brain_busy")->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ListenPressToServer(benchmark::State& state) {
  BridgeRig rig;
  if (!rig.ready) {
    state.SkipWithError("the brain did not get its table");
    return;
  }
  uint64_t expected = rig.arrivals.Count();
  for (auto _ : state) {
    rig.bridge->changeSlotListenState(0);
    if (!rig.arrivals.Wait(++expected)) {
      state.SkipWithError("the request did not arrive");
      return;
    }
  }
  state.SetLabel("press -> \"intercom-gui-actions\" at the server");
}
// Most of the path runs on other threads, which this thread's CPU time would miss, so wall time
// decides.
BENCHMARK(BM_ListenPressToServer)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same request posted straight to the brain as its event: what the path below the bridge costs.
void BM_RequestEventToServer(benchmark::State& state) {
  BridgeRig rig;
  if (!rig.ready) {
    state.SkipWithError("the brain did not get its table");
    return;
  }
  // The same entry that the rig's list puts on slot 0, so the brain already holds this connection.
  const CorvaneCommon::ConversationInfo c = Conversation(0);
  uint64_t expected = rig.arrivals.Count();
  for (auto _ : state) {
    // Rebuilt on each pass because the event takes the vector by move; this small cost is inside
    // the measured time.
    std::vector<CrvDesktop::SelfIntercomStateChange> changes{
        {c.ConnectionId, c.PartnerInfo.Ref, CorvaneCommon::IntercomConnectionState::Listen, std::nullopt}};
    rig.brain->PostEvent(std::make_shared<CrvDesktop::MultipleSelfIntercomStateChangeRequestedEvent>(std::move(changes)));
    if (!rig.arrivals.Wait(++expected)) {
      state.SkipWithError("the request did not arrive");
      return;
    }
  }
  state.SetLabel("event 23 -> \"intercom-gui-actions\" at the server");
}
BENCHMARK(BM_RequestEventToServer)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Fills in the ids the rig uses and renders the message, because the length of the ids decides the
// length of the text.
size_t RequestBytes() {
  Network::Corvane::JsonMsgIntercomGuiActions message;
  Network::Corvane::IntercomGuiAction action;
  action.ConnectionId = L"connection-0";
  action.Abonent = {CorvaneCommon::AbonentType::Abonent, L"bench-abonent"};
  action.Partner = {CorvaneCommon::AbonentType::Abonent, L"partner-0"};
  action.SelfState = CorvaneCommon::IntercomConnectionState::Listen;
  message.Actions.push_back(action);
  std::wstring text;
  ErrInfo rendered = message.ToString(text);
  rendered.SetChecked();
  return text.size() + 1;
}

// The size is worked out once, as an argument, before the round trips begin.
void BM_RawLoopbackRoundTrip(benchmark::State& state) { bench::RawLoopbackRoundTrips(state, RequestBytes()); }
BENCHMARK(BM_RawLoopbackRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
