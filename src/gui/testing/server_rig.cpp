/*
 * Runs a fake server and a real client brain in one process, so that QML tests exercise the whole
 * path from JSON message to grid. The constructor starts the server, points the configuration at
 * its port, builds the GUI objects and starts the brain last. Events from the brain are queued to
 * the bridge's thread, so the test has to run its event loop to see them. The probe reads the
 * server's message log directly, but reaches the brain's client and storage through synchronous
 * calls on the brain thread. Check ready before use, since the constructor returns early on
 * failure.
 */
#include "gui_testing/server_rig.h"

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include "base_testing/wait_until.h"
#include "core/stored_value.h"
#include "desktop/connections_controller.h"
#include "desktop/desktop_events.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "gui/qml_instances.h"
#include "intercom/abonent_json_client.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "json/parsing_builder.h"
#include "net_testing/free_port.h"
#include "net_testing/net_test_log.h"
#include "platform/net_adapters.h"
#include "uicommon/qstring_convert.h"

namespace GuiTest {

using Network::Corvane::JsonMsgFactory;

// Looks through the whole message log, whatever mark has set, and asks the brain for the link only
// once a login has arrived. Both are needed: the link may have dropped since the login message
// came.
bool ServerProbe::loggedIn() const {
  bool login = false;
  for (const auto& m : server_.Messages()) login = login || m->GetName() == L"login";
  if (!login) return false;
  bool up = false;
  brain_.DoVoidFuncSync([&] { up = brain_.GetServerClient()->GetClientStates(nullptr) > 0; });
  return up;
}

// Also false when the server could not post the message to its links.
bool ServerProbe::send(const QString& text) {
  JSON::Value value;
  if (!JSON::ParseUtf8Text(text.toStdString(), value)) return false;
  std::shared_ptr<Network::JsonMsg> msg(
      Network::JsonMsg::CreateFromValue(value, &JsonMsgFactory::Instance(), nullptr).release());
  return msg && server_.PostToLinks(msg);
}

// Nothing is deleted; only the start index for received moves. After a mark at 3 messages, a log
// of 5 is searched at indexes 3 and 4, while names still lists all 5.
void ServerProbe::mark() { base_ = server_.Messages().size(); }

QStringList ServerProbe::received(const QString& name) const {
  QStringList out;
  const auto all = server_.Messages();
  for (size_t i = base_; i < all.size(); ++i) {
    if (QtCommon::WStringToQString(all[i]->GetName()) != name) continue;
    std::wstring text;
    all[i]->ToString(text);
    out.append(QtCommon::WStringToQString(text));
  }
  return out;
}

QStringList ServerProbe::names() const {
  QStringList out;
  for (const auto& m : server_.Messages()) out.append(QtCommon::WStringToQString(m->GetName()));
  return out;
}

// Read, change and write happen in one function on the brain thread, so no other work of that
// thread can come between and be overwritten. The settings besides the layout are kept.
void ServerProbe::setLayout(int columns, int rows) {
  brain_.DoVoidFuncSync([&] {
    const auto key = CrvDesktop::DesktopBrain::GetDesktopConfigKey();
    auto stored = Storage::ValueCast<CrvDesktop::DesktopConfig>(brain_.GetStorage()->GetValue(key));
    CrvDesktop::DesktopConfig config = stored ? stored->Record() : CrvDesktop::DesktopConfig();
    config.AbonentsLayout.Columns = uint32_t(columns);
    config.AbonentsLayout.Rows = uint32_t(rows);
    brain_.GetStorage()->SetValue(key, Storage::MakeValue(config), Storage::MakeOperationInfo(L"test"));
  });
}

// The state passed is false for either device; only the text varies.
void ServerProbe::setDeviceError(bool capture, const QString& text) {
  if (capture)
    bridge_.setCaptureDeviceErrState(false, text);
  else
    bridge_.setPlaybackDeviceErrState(false, text);
}

ServerRig::ServerRig(const std::function<void(CrvDesktop::DesktopConfig&)>& configure) {
  Network::NetManagerOptions options;
  auto log = Network::net_testing::MakeLog(true, 0);
  options.log = log;
  serverNet = std::make_unique<Network::NetManagerMulti>(L"ServerRig", true, 1, false, options);
  server = std::make_unique<CrvClient::testing::FakeJsonServer>(*serverNet, L"127.0.0.1",
                                                                 &JsonMsgFactory::Instance(), log);
  const int port = Network::net_testing::StartOnFreeLoopbackPort([&](int p) { return server->Start(p); });
  // Port 0 means the server did not start. The brain and GUI objects stay null and ready stays
  // false, which the destructor allows for.
  if (port == 0) return;

  CrvDesktop::DesktopConfig config;
  config.InitNew(L"host", L"user@host");
  config.AbonentUniq = L"abonent-uniq";
  config.ServerSecureTCP = false;
  config.ServerIpAddrA1 = L"127.0.0.1";
  config.ServerJsonPortA = uint32_t(port);
  config.ServerJsonPortB = uint32_t(port);
  config.DesktopIpAddr1 = L"127.0.0.1";
  // Runs after the defaults above and before the configuration is stored, so a test can override
  // any of them, even the server address and ports.
  if (configure) configure(config);
  Core::BrainParams params;
  params.BaseFolder = folder.wpath();
  params.SuppressTimeEvents = true;
  params.InitialValues = {{CrvDesktop::DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue(config)}};
  brain = std::make_unique<CrvDesktop::DesktopBrain>(params);
  brain->SetRtpAudioClientFactory(DesktopTest::RecordingRtpAudioClient::Factory(
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>()));
  brain->SetAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
  initialised = brain->Init().IsOk();
  if (!initialised) return;
  bridge = std::make_unique<CrvDesktop::QmlBridge>(*brain);
  bridge->setDesktopConfig(brain->GetStorageProxy()->GetValue<CrvDesktop::DesktopConfig>(
      CrvDesktop::DesktopBrain::GetDesktopConfigKey()));
  manager = std::make_unique<CrvDesktop::ConnectionsManager>(*brain, *bridge);
  // As the GUI controller does: the server's authorisation messages reach the bridge on its thread.
  CrvDesktop::QmlBridge* b = bridge.get();
  // The event is only borrowed during the call, so the fields and both flags are copied into the
  // queued function. With the bridge as context object, Qt drops calls still pending when the
  // bridge is destroyed.
  handles.push_back(brain->Subscribe(CrvDesktop::EventIdUserAuthorizationServerRequest, [b](const Sync::Event& e) {
    const auto& request = Sync::EventCast<CrvDesktop::UserAuthorizationServerRequestEvent>(e);
    CrvDesktop::UserAuthorizationFields fields = request;
    QMetaObject::invokeMethod(
        b, [b, fields, show = request.ShowLastLiteral, hide = request.HideLiterals] {
          b->applyUserAuthorizationRequest(fields, show, hide);
        }, Qt::QueuedConnection);
  }));
  // And the connection state, whose "connected" the server's "connect" sets.
  connectionListener = brain->GetStorage()->AddKeyChangeListener(
      CrvDesktop::DesktopBrain::GetDesktopConnectionStateKey(), [b](const Storage::NotifyBatch& batch) {
        // Just the first change of a batch is read. An empty batch, or a new value that is not a
        // connection state, leaves the bridge as it was.
        if (batch.empty()) return;
        const auto state = Storage::ValueCast<CrvDesktop::DesktopConnectionState>(batch.front().NewValue);
        if (!state) return;
        QMetaObject::invokeMethod(
            b, [b, up = state->Record().ConnectedToServer] { b->setConnectedToServer(up); },
            Qt::QueuedConnection);
      });
  probe = std::make_unique<ServerProbe>(*server, *brain, *bridge);
  cells = std::make_unique<ServerCells>(*this);
  // Comes after the subscription and the listener, so that no login or connection event can pass
  // before they are in place.
  ready = brain->Start().IsOk();
}

// The brain is null if the server got no port. The listener is removed on the brain thread, where
// its storage is used, and before the bridge it points to goes. The brain is destroyed before the
// server it talks to, and the server before the net manager it was built on.
ServerRig::~ServerRig() {
  if (brain) {
    for (const auto& h : handles) brain->Unsubscribe(h);
    if (connectionListener)
      brain->DoVoidFuncSync([this] { brain->GetStorage()->RemoveChangeListener(connectionListener); });
  }
  cells.reset();
  probe.reset();
  manager.reset();
  bridge.reset();
  if (ready) brain->Stop();
  if (initialised) brain->Deinit();
  brain.reset();
  server.reset();
  serverNet.reset();
}

// The last id is copied first because the records are then moved into the message. Posting only
// sends the list, so the wait polls the brain until that id has a self state; the list therefore
// needs at least one record. A false result means that posting failed or the wait ran out.
bool ServerRig::ServerList(std::vector<CorvaneCommon::ConversationInfo> records) {
  const std::wstring last = records.empty() ? L"" : records.back().ConnectionId;
  auto list = std::make_shared<Network::Corvane::JsonMsgConversationsList>();
  list->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(std::move(records));
  if (!server->PostToLinks(list)) return false;
  return testing_support::WaitUntil([&] {
    bool held = false;
    brain->DoVoidFuncSync([&] { held = brain->GetConnectionsController()->getConnectionSelfState(last).has_value(); });
    return held;
  });
}

// Needs a rig whose Init succeeded, as the manager is dereferenced. Context properties do not take
// ownership, so the rig must outlive the QML that uses them.
void ServerRig::ExposeTo(QQmlEngine& engine) {
  QQmlContext* context = engine.rootContext();
  CrvDesktop::ProvideQmlInstance(engine, "QmlBridge", bridge.get());
  CrvDesktop::ProvideQmlInstance(engine, "AbonentsTableModel", manager->Model());
  context->setContextProperty(QStringLiteral("server"), probe.get());
  context->setContextProperty(QStringLiteral("cells"), cells.get());
}

}  // namespace GuiTest
