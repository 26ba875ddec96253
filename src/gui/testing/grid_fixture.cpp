/*
 * Feeds conversation lists to a real brain and records how the grid model reports the result.
 * Build wires the brain, manager and model together and has to come first; Reset and Update then
 * turn short Conv records into JSON text, have the message factory parse it and apply the lists to
 * the operator view on the brain thread. Both end with Settle, so a test can read cells, log_ and
 * changes_ straight after the call. model_ is a raw pointer obtained from manager_, usable only
 * until TearDown.
 */
#include "gui_testing/grid_fixture.h"

#include "core/stored_value.h"
#include "desktop/operator_view.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/json_msg_factory.h"
#include "json/parsing_builder.h"

namespace GuiTest {

using namespace CrvDesktop;

// The event handler holds a raw pointer to the manager and the tester watches its model, so both
// go before the manager. The manager in turn refers to the brain and bridge, so it goes before the
// base teardown.
void GridFixture::TearDown() {
  for (const auto& h : handles_) brain_->Unsubscribe(h);
  tester_.reset();
  manager_.reset();
  BridgeFixture::TearDown();
}

void GridFixture::Build(uint32_t columns, uint32_t rows, bool openDialer, bool withServer) {
  if (withServer) StartServer();
  DesktopConfig config = Config();
  config.AbonentsLayout.Columns = columns;
  config.AbonentsLayout.Rows = rows;
  config.FreeChannelInactivityTimeoutSec = 1;
  Make(config);
  // Set before the manager is constructed, so that its constructor already finds the setting in
  // place.
  if (openDialer) bridge_->settings()->rows()->setValue(QStringLiteral("openDialerOnStartup"), true);
  manager_ = std::make_unique<ConnectionsManager>(*brain_, *bridge_, &clock_);
  model_ = manager_->Model();
  tester_ = std::make_unique<QAbstractItemModelTester>(model_,
                                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
  // A change of one cell, as from (1,2) to (1,2), logs "data" and keeps its roles; a range, as
  // from (0,0) to (2,3), logs just "clear" and leaves changes_ alone. In a grid of one cell a full
  // clear would therefore count as "data".
  QObject::connect(model_, &QAbstractItemModel::dataChanged,
                   [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                     const bool whole = from != to;
                     log_.push_back(whole ? "clear" : "data");
                     if (!whole) changes_.push_back({from.row(), from.column(), roles});
                   });
  QObject::connect(model_, &QAbstractItemModel::modelReset, [this] { log_.push_back("reset"); });
  ConnectionsManager* m = manager_.get();
  handles_.push_back(brain_->Subscribe(EventIdAbonentSipSessionInfoUpdated, [m](const Sync::Event& e) {
    m->OnSipSessionInfoUpdated(static_cast<const AbonentSipSessionInfoUpdatedEvent&>(e).SessionInfo);
  }));
}

// Values are pasted in without escaping, so they must not contain quotes or backslashes. With
// pageSlots {0, 2} the text gets "Slots":[0,2].
std::string GridFixture::Json(const Conv& c) {
  std::string s = R"({"ConnectionId":")" + c.id + R"(","PartnerInfo":{"Ref":{"Type":")" + c.refType +
                  R"(","Id":")" + c.partner + R"("},"Name":")" + c.name +
                  R"("},"SelfIntercomState":{"ConnectState":")" + c.self + R"(","OperationMode":")" +
                  c.selfMode + R"("},"PartnerIntercomState":{"ConnectState":")" + c.partnerState +
                  R"(","OperationMode":"Any"})";
  if (!c.pageSlots.empty()) {
    s += R"(,"PageSlot":{"SlotType":"Slot","Slots":[)";
    for (size_t i = 0; i < c.pageSlots.size(); ++i) s += (i ? "," : "") + std::to_string(c.pageSlots[i]);
    s += "]}";
  }
  return s + c.extra + "}";
}

std::string GridFixture::Array(const std::vector<Conv>& list) {
  std::string s = "[";
  for (size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + Json(list[i]);
  return s + "]";
}

namespace {

// The EXPECT checks record a failure without leaving the function, so the result can be null, also
// when the factory's message is not an M; callers assert on it.
template <class M>
std::shared_ptr<M> Parse(const std::wstring& name, const std::string& text) {
  JSON::Value value;
  EXPECT_TRUE(JSON::ParseUtf8Text(text, value)) << text;
  std::shared_ptr<Network::JsonMsg> msg = Network::Corvane::JsonMsgFactory::Instance().Create(name);
  EXPECT_TRUE(msg && msg->Deserialize(value).IsOk()) << text;
  return std::dynamic_pointer_cast<M>(msg);
}

}  // namespace

void GridFixture::Reset(const std::vector<Conv>& list) {
  auto msg = Parse<Network::Corvane::JsonMsgConversationsList>(
      L"conversations-list",
      R"({"msg":"conversations-list","msg_id":1,"Conversations":)" + Array(list) + "}");
  ASSERT_TRUE(msg);
  OnBrain([&] { brain_->GetOperatorView()->Reset(msg->Conversations); });
  Settle();
}

// Removed ids are those of partners, sent as references of type Abonent, not connection ids.
void GridFixture::Update(const std::vector<Conv>& changed, const std::vector<std::string>& removed) {
  std::string deleted = "[";
  for (size_t i = 0; i < removed.size(); ++i)
    deleted += (i ? "," : "") + std::string(R"({"Type":"Abonent","Id":")") + removed[i] + "\"}";
  auto msg = Parse<Network::Corvane::JsonMsgConversationsListUpdate>(
      L"conversations-list-update", R"({"msg":"conversations-list-update","msg_id":2,"Conversations":)" +
                                        Array(changed) + R"(,"DeletedConversations":)" + deleted + "]}");
  ASSERT_TRUE(msg);
  OnBrain([&] { brain_->GetOperatorView()->Update(msg->Conversations, msg->DeletedConversations); });
  Settle();
}

// The empty function returns once the brain has run what was queued before it; only then does the
// GUI queue hold the resulting work. Brain work posted by that GUI pass is not waited for.
void GridFixture::Settle() {
  OnBrain([] {});
  bridge_->guiQueue().runPending();
}

void GridFixture::WriteConfig(const DesktopConfig& config) {
  OnBrain([&] {
    brain_->GetStorage()->SetValue(DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue(config),
                                   Storage::MakeOperationInfo(L"test"));
  });
  Settle();
}

// Falls back to a default configuration when the cast yields none, so a test sees defaults, not a
// null.
DesktopConfig GridFixture::StoredConfig() {
  auto v = Storage::ValueCast<DesktopConfig>(
      brain_->GetStorageProxy()->GetValue(DesktopBrain::GetDesktopConfigKey()));
  return v ? v->Record() : DesktopConfig();
}

int GridFixture::InitializedCells() const {
  int n = 0;
  for (int r = 0; r < model_->rowCount(); ++r)
    for (int c = 0; c < model_->columnCount(); ++c)
      n += At(r, c, AbonentsTableModel::InitializedRole).toBool();
  return n;
}

std::vector<GridFixture::Change> GridFixture::ChangesAt(int row, int column) const {
  std::vector<Change> out;
  for (const auto& c : changes_)
    if (c.row == row && c.column == column) out.push_back(c);
  return out;
}

}  // namespace GuiTest
