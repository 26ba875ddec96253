// Operator request latency: time from a request event posted on the brain's queue to the message
// received by a loopback server, through the server message controller and the server client,
// beside the raw loopback round trip of the same number of bytes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base_testing/temp_folder.h"
#include "core/base_brain.h"
#include "core/memory_key_storage_filer.h"
#include "desktop/operator_view.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_server_message_controller.h"
#include "intercom/abonent_json_client.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom_testing/fake_json_server.h"
#include "net/net_manager_multi.h"
#include "net_testing/free_port.h"
#include "support/bench_support.h"

namespace {

using namespace std::chrono_literals;

// A brain with the controller and a real client linked to one loopback server.
struct ControllerRig {
  // Sets up the server first, then the brain, the client and the controller, and starts the brain
  // last. A failed Init or Start returns early and leaves ready false, so users must check ready
  // before touching the rig.
  ControllerRig() {
    log = std::make_shared<bench::StderrLog>();
    net = std::make_unique<Network::NetManagerMulti>(L"BenchOperator", true, 2, false);
    auto* factory = &Network::Corvane::JsonMsgFactory::Instance();
    const int port = Network::net_testing::FreeLoopbackPort();
    server = std::make_unique<CrvClient::testing::FakeJsonServer>(*net, L"127.0.0.1", factory, log);
    // Other messages, such as those of the login, are not counted, so the benchmark's count starts
    // at zero requests. The handler captures this and therefore relies on the rig staying at one
    // address.
    server->onMessage = [this](const std::shared_ptr<Network::IJsonTcpConnect>&,
                               const std::shared_ptr<Network::JsonMsg>& msg) {
      if (msg->GetName() == L"intercom-gui-action") arrivals.Add();
    };
    ErrInfo listening = server->Start(port);
    // Kept for the final ready check; a failed listen does not stop the construction here.
    const bool serverUp = listening.IsOk();
    listening.SetChecked();

    CrvDesktop::DesktopConfig config;
    config.ClientUniq = L"bench-client";
    config.AbonentUniq = L"bench-abonent";
    config.ServerSecureTCP = false;
    config.ServerIpAddrA1 = L"127.0.0.1";
    config.ServerJsonPortA = uint32_t(port);
    config.RtpAudioFormat.SetNumChans(1);  // a login without channels is refused by the server's reader
    Core::BrainParams params;
    params.BaseFolder = folder.wpath();
    params.Filer = Storage::MemoryKeyStorageFiler::Create();
    params.SuppressTimeEvents = true;
    // The configuration is handed over with the brain's parameters, so it is in place before the
    // client and the controller are created.
    params.InitialValues = {{L"DesktopConfig0", Storage::MakeValue(config)}};
    brain = std::make_unique<Core::BaseBrain>(params);
    if (!brain->Init().IsOk()) return;

    CrvClient::AbonentJsonClientSettings settings;
    settings.log = log;
    settings.factory = factory;
    client.reset(CrvClient::CreateAbonentJsonClient(
        brain.get(), std::shared_ptr<Network::INetManager>(std::shared_ptr<void>(), net.get()), nullptr,
        settings));
    CrvDesktop::ServerMessageControllerSettings own;
    own.log = log;
    controller =
        std::make_unique<CrvDesktop::DesktopServerMessageController>(*brain, &view, client, own);
    if (!brain->Start().IsOk()) return;
    started = true;
    // Polls every millisecond, for at least ten seconds before giving up, until the client reports
    // a state.
    for (int i = 0; i < 10000 && client->GetClientStates(nullptr) < 1; ++i) std::this_thread::sleep_for(1ms);
    ready = serverUp && client->GetClientStates(nullptr) == 1;
  }
  // Also handles a rig whose construction stopped halfway: Stop runs only after a successful
  // Start. The controller goes between Stop and Deinit, as it was made between Init and Start. The
  // client was given a raw pointer to the brain and goes before it; the network manager, used by
  // both client and server, goes last.
  ~ControllerRig() {
    if (brain) {
      if (started) brain->Stop();
      controller.reset();
      brain->Deinit();
    }
    client.reset();
    brain.reset();
    server.reset();
    net.reset();
  }

  testing_support::TempFolder folder;
  std::shared_ptr<cmn::IProcessLog> log;
  std::unique_ptr<Network::NetManagerMulti> net;
  std::unique_ptr<CrvClient::testing::FakeJsonServer> server;
  // Counts the listen requests that reach the server.
  bench::Arrivals arrivals;
  std::unique_ptr<Core::BaseBrain> brain;
  CrvDesktop::OperatorView view;
  std::shared_ptr<CrvClient::IAbonentJsonClient> client;
  std::unique_ptr<CrvDesktop::DesktopServerMessageController> controller;
  // Tells the destructor whether the brain needs a Stop; it can be true while ready is false, when
  // the client did not connect in time.
  bool started = false;
  bool ready = false;
};

std::shared_ptr<CrvDesktop::SelfIntercomStateChangeRequestedEvent> ListenRequest() {
  return std::make_shared<CrvDesktop::SelfIntercomStateChangeRequestedEvent>(
      L"connection-0001",
      CorvaneCommon::IntercomAbonentRef{CorvaneCommon::AbonentType::Abonent, L"partner-0001"},
      CorvaneCommon::IntercomConnectionState::Listen);
}

void BM_OperatorRequestToServer(benchmark::State& state) {
  ControllerRig rig;
  if (!rig.ready) {
    state.SkipWithError("the client did not connect");
    return;
  }
  // Arrivals are counted over the whole run, so the third iteration waits for a total of 3. The
  // next event is posted only after the previous request has arrived, so one request is under way
  // at a time.
  uint64_t expected = 0;
  for (auto _ : state) {
    rig.brain->PostEvent(ListenRequest());
    if (!rig.arrivals.Wait(++expected)) {
      state.SkipWithError("the request did not arrive");
      return;
    }
  }
  state.SetLabel("event 22 -> \"intercom-gui-action\" at the server");
}
BENCHMARK(BM_OperatorRequestToServer)->UseRealTime();

// The size of the request on the wire: its compact text and the terminating NUL.
size_t RequestBytes() {
  // Filled with the same connection, partner and state as ListenRequest, and with the abonent name
  // from the rig's configuration, so that the baseline carries a message of matching size.
  Network::Corvane::JsonMsgIntercomGuiAction action;
  action.ConnectionId = L"connection-0001";
  action.Abonent = {CorvaneCommon::AbonentType::Abonent, L"bench-abonent"};
  action.Partner = {CorvaneCommon::AbonentType::Abonent, L"partner-0001"};
  action.SelfState = CorvaneCommon::IntercomConnectionState::Listen;
  std::wstring text;
  ErrInfo rendered = action.ToString(text);
  rendered.SetChecked();
  // The length counts wide characters, which equals the bytes on the wire as long as the text is
  // ASCII, as these ids are.
  return text.size() + 1;
}

void BM_RawLoopbackRoundTripOfARequest(benchmark::State& state) {
  // The size is worked out once, before the helper is entered, so rendering the text is not
  // measured.
  bench::RawLoopbackRoundTrips(state, RequestBytes());
}
BENCHMARK(BM_RawLoopbackRoundTripOfARequest)->UseRealTime();

}  // namespace
