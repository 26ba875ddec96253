/*
 * Runs operator requests through the whole chain: an event posted on the brain, the server message
 * controller, a client with a recorder on it, and the fake servers that receive the message. The
 * tests compare what each server received with what was asked, and use the recorder to count how
 * often a message was handed to the client. Most start with Make and WaitLinksUp, because requests
 * that need a link are dropped while none is up; one test keeps the servers stopped to show just
 * that. The last fixture sends the logs to files as well and searches them for passwords.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base_log/debug_log.h"
#include "core/stored_value.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_records.h"
#include "desktop_testing/server_links_fixture.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/setup_messages.h"
#include "intercom/messages/sip_call_messages.h"
#include "intercom/messages/sip_status_messages.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"

namespace {

using namespace CrvDesktop;
using namespace Network::Corvane;
using CorvaneCommon::AbonentType;
using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::IntercomConnectionState;

// Equals the station the controller builds from the AbonentUniq of the stored config, so it has to
// agree with what Config() gives.
const IntercomAbonentRef kStation{AbonentType::Abonent, L"abonent-uniq"};

IntercomAbonentRef Abonent(const wchar_t* id) { return {AbonentType::Abonent, id}; }

// A slot of the plain type that holds the single number n.
CorvaneCommon::PageSlotInfo Slot(uint32_t n) {
  CorvaneCommon::PageSlotInfo slot;
  slot.Type = CorvaneCommon::SlotType::Slot;
  slot.Slots = {n};
  return slot;
}

class OperatorRequestsTest : public DesktopTest::ServerLinksFixture {
 protected:
  // The last message of one name that every server received, once all three have it.
  template <class M>
  std::vector<std::shared_ptr<const M>> ReceivedByAll(const std::wstring& name, size_t count = 1) {
    // One entry per server, in the servers' order. An entry is null when no such message came or
    // when its last one is of another class than M, so callers test it before use.
    std::vector<std::shared_ptr<const M>> out;
    for (size_t i = 0; i < servers_.size(); ++i) {
      EXPECT_TRUE(WaitNamed(i, name, count)) << cmn::WideToUtf8(name) << " on " << i;
      std::shared_ptr<const M> last;
      for (const auto& m : servers_[i]->Messages())
        if (m->GetName() == name) last = std::dynamic_pointer_cast<const M>(m);
      EXPECT_TRUE(last) << i;
      out.push_back(last);
    }
    return out;
  }
  // Counts messages handed to the client, not deliveries: one request that reaches all the servers
  // counts once. That is how a repeated send or an unwanted one shows up.
  size_t SentNamed(const std::wstring& name) {
    size_t n = 0;
    for (const auto& sent : recorder_->Sent()) n += sent == name ? 1 : 0;
    return n;
  }
  // Gives the controller a full list of conversations as a message from kA1.
  void ServerList(std::vector<CorvaneCommon::ConversationInfo> records) {
    auto list = std::make_shared<JsonMsgConversationsList>();
    list->Conversations = std::make_shared<JsonMsgConversationsList::List>(std::move(records));
    FromServer(kA1, list);
  }
  // The connect state is not set, so a conversation starts as Off; a test that needs another state
  // sets it on the result.
  static CorvaneCommon::ConversationInfo Conversation(const wchar_t* id, const wchar_t* partner,
                                                      uint32_t slot) {
    CorvaneCommon::ConversationInfo c;
    c.ConnectionId = id;
    c.PartnerInfo.Ref = Abonent(partner);
    c.PageSlot = Slot(slot);
    // A classic state in which both keys are accepted from Off.
    c.SelfIntercomState.OperationMode = CorvaneCommon::IntercomOperationMode::OffListenDialog;
    c.SelfIntercomState.StateControlMode = CorvaneCommon::IntercomStateControlMode::Classic;
    return c;
  }
};

TEST_F(OperatorRequestsTest, AListenKeyBecomesOneGuiActionAndOnlyTheServerAnswerChangesTheTable) {
  Make(Config());
  WaitLinksUp();
  ServerList({Conversation(L"c1", L"p1", 0)});

  // What the GUI bridge does for a listen key on slot 0.
  OnBrain([&] {
    // changeSlotListenState returns changed copies. Their new state goes into the request, while
    // the table still reads Off, as checked further down.
    std::vector<SelfIntercomStateChange> changes;
    for (const auto& copy : connections_.changeSlotListenState(0))
      changes.push_back(
          {copy.ConnectionId, copy.PartnerInfo.Ref, copy.SelfIntercomState.GetConnectState(), {}});
    brain_->PostEvent(std::make_shared<MultipleSelfIntercomStateChangeRequestedEvent>(std::move(changes)));
  });
  OnBrain([] {});
  for (const auto& m : ReceivedByAll<JsonMsgIntercomGuiActions>(L"intercom-gui-actions")) {
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Actions.size(), 1u);
    const IntercomGuiAction& a = m->Actions[0];
    EXPECT_EQ(a.ConnectionId, L"c1");
    EXPECT_EQ(a.Abonent, kStation);
    EXPECT_EQ(a.Partner, Abonent(L"p1"));
    EXPECT_EQ(a.SelfState, IntercomConnectionState::Listen);
    // A listen key asks for a state and nothing else, so the other optional fields must be absent
    // and not merely false or zero.
    EXPECT_FALSE(a.Slot || a.AbonentInGain || a.AbonentOutGain || a.SelfDialogMode || a.IgnoreConnection);
  }
  EXPECT_EQ(SentNamed(L"intercom-gui-actions"), 1u);
  // The message has reached the servers by now, and still the table holds the old state: sending a
  // request does not change it.
  OnBrain([&] { EXPECT_EQ(connections_.getConnectionSelfState(L"c1"), IntercomConnectionState::Off); });

  auto update = std::make_shared<JsonMsgConversationsListUpdate>();
  update->Conversations = std::make_shared<JsonMsgConversationsList::List>(1, Conversation(L"c1", L"p1", 0));
  (*update->Conversations)[0].SelfIntercomState.ConnectState = IntercomConnectionState::Listen;
  // The same connection comes back from the server as Listen, and only this moves the table from
  // Off.
  FromServer(kA1, update);
  OnBrain([&] { EXPECT_EQ(connections_.getConnectionSelfState(L"c1"), IntercomConnectionState::Listen); });
}

// The server placed "below" under the 4 x 3 grid (slot 14, row 3). A fifth column moves every slot to
// keep its row and column, that one too, in one message; the unshown slot does not refuse the move.
TEST_F(OperatorRequestsTest, AWiderGridMovesEverySlotToKeepItsRowAndColumn) {
  Make(Config());
  WaitLinksUp();
  ServerList({Conversation(L"shown", L"p1", 5), Conversation(L"below", L"p2", 14)});
  OnBrain([&] {
    auto stored = Storage::ValueCast<DesktopConfig>(brain_->GetStorage()->GetValue(L"DesktopConfig0"));
    ASSERT_TRUE(stored);
    // A copy with one field changed is written back. The storage write is the only trigger here;
    // no event is posted for the move.
    DesktopConfig wider = stored->Record();
    wider.AbonentsLayout.Columns = 5;
    brain_->GetStorage()->SetValue(L"DesktopConfig0", Storage::MakeValue(wider), Storage::MakeOperationInfo(L"test"));
  });
  for (const auto& m : ReceivedByAll<JsonMsgIntercomGuiActions>(L"intercom-gui-actions")) {
    ASSERT_TRUE(m);
    // Keyed by connection, so the check does not depend on the order of the actions.
    std::map<std::wstring, std::vector<uint32_t>> slots;
    for (const auto& a : m->Actions)
      if (a.Slot) slots[a.ConnectionId] = a.Slot->Slots;
    // A slot is row * columns + column. Slot 5 under 4 columns is row 1, column 1, and becomes 1 *
    // 5 + 1 = 6; slot 14 is row 3, column 2, and becomes 3 * 5 + 2 = 17.
    EXPECT_EQ(slots, (std::map<std::wstring, std::vector<uint32_t>>{{L"below", {17}}, {L"shown", {6}}}));
  }
  EXPECT_EQ(SentNamed(L"intercom-gui-actions"), 1u);
}

TEST_F(OperatorRequestsTest, StateRequestsCarryTheStationTheirEntriesAndSkipEmptyOnes) {
  Make(Config());
  WaitLinksUp();
  Post(std::make_shared<SelfIntercomStateChangeRequestedEvent>(L"c9", Abonent(L"p9"),
                                                               IntercomConnectionState::Dialog));
  for (const auto& m : ReceivedByAll<JsonMsgIntercomGuiAction>(L"intercom-gui-action")) {
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ConnectionId, L"c9");
    EXPECT_EQ(m->Abonent, kStation);
    EXPECT_EQ(m->Partner, Abonent(L"p9"));
    EXPECT_EQ(m->SelfState, IntercomConnectionState::Dialog);
    // The single request has no slot to give, so the field must stay unset.
    EXPECT_FALSE(m->Slot);
  }

  // Three entries, one with neither a state nor a slot; then one with only such an entry.
  Post(std::make_shared<MultipleSelfIntercomStateChangeRequestedEvent>(
      std::vector<SelfIntercomStateChange>{{L"a", Abonent(L"pa"), IntercomConnectionState::Speak, {}},
                                           {L"skip", Abonent(L"px"), {}, {}},
                                           {L"b", Abonent(L"pb"), {}, Slot(6)}}));
  // Its only entry is left out, yet the message is still sent. That is why two messages are waited
  // for below.
  Post(std::make_shared<MultipleSelfIntercomStateChangeRequestedEvent>(
      std::vector<SelfIntercomStateChange>{{L"skip", Abonent(L"px"), {}, {}}}));
  for (size_t i = 0; i < servers_.size(); ++i) {
    ASSERT_TRUE(WaitNamed(i, L"intercom-gui-actions", 2)) << i;
    const auto all = Of<JsonMsgIntercomGuiActions>(*servers_[i]);
    ASSERT_EQ(all.size(), 2u);
    // Two of the three entries remain, in the order they were given.
    ASSERT_EQ(all[0]->Actions.size(), 2u);
    EXPECT_EQ(all[0]->Actions[0].ConnectionId, L"a");
    EXPECT_EQ(all[0]->Actions[0].SelfState, IntercomConnectionState::Speak);
    EXPECT_FALSE(all[0]->Actions[0].Slot);
    EXPECT_EQ(all[0]->Actions[1].ConnectionId, L"b");
    EXPECT_FALSE(all[0]->Actions[1].SelfState);
    ASSERT_TRUE(all[0]->Actions[1].Slot);
    EXPECT_EQ(all[0]->Actions[1].Slot->Slots, std::vector<uint32_t>{6});
    EXPECT_EQ(all[0]->Actions[1].Abonent, kStation);
    EXPECT_TRUE(all[1]->Actions.empty());
  }
}

TEST_F(OperatorRequestsTest, SipRequestsCarryTheirKeys) {
  Make(Config());
  WaitLinksUp();
  Post(std::make_shared<MakeSipCallRequestedEvent>(L"c3", Abonent(L"sip-ab"), L"sip:200@pbx"));
  // A group reference, to show that the type goes through with the id.
  Post(std::make_shared<AbonentSipSessionInfoRequestedEvent>(IntercomAbonentRef{AbonentType::Group, L"g1"}));
  Post(std::make_shared<AbonentSipSessionInfoRequestedEvent>(IntercomAbonentRef{}));  // no id: nothing
  Post(std::make_shared<HangupSipCallsRequestedEvent>(IntercomAbonentRef{}));  // sent with the empty id

  for (const auto& m : ReceivedByAll<JsonMsgReqMakeSipCall>(L"req-make-sip-call")) {
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ConnectionId, L"c3");
    EXPECT_EQ(m->AskingAbonent, kStation);
    EXPECT_EQ(m->CrvAbonent, Abonent(L"sip-ab"));
    EXPECT_EQ(m->DestSipAddr, L"sip:200@pbx");
    // Comparing the fields shows only that writer and reader agree with each other; looking up the
    // keys in the JSON pins the names themselves.
    const JSON::Value v = Json(*m);
    for (const wchar_t* key : {L"ConnectionId", L"AskingAbonent", L"CrvAbonent", L"DestSipAddr"})
      EXPECT_NE(v.FindItem(key), nullptr) << cmn::WideToUtf8(key);
  }
  for (const auto& m : ReceivedByAll<JsonMsgReqAbonentSipSessionInfo>(L"req-abonent-sip-session-info")) {
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Abonent, (IntercomAbonentRef{AbonentType::Group, L"g1"}));
  }
  for (const auto& m : ReceivedByAll<JsonMsgReqSipAbonentHangup>(L"req-hangup-sip-calls")) {
    ASSERT_TRUE(m);
    EXPECT_EQ(m->AskingAbonent, kStation);
    EXPECT_EQ(m->CrvAbonent, IntercomAbonentRef{});
  }
  // Two requests were posted and one was sent. The hang-up posted after the one without an id has
  // arrived by now, so that one has had its turn.
  EXPECT_EQ(SentNamed(L"req-abonent-sip-session-info"), 1u);
}

TEST_F(OperatorRequestsTest, TheMasterGainGoesOutInASetupAndIsStoredUnlessItDidNotChange) {
  Make(Config());
  WaitLinksUp();
  // Starts from the stored record and sets known gains. The nominal level is given a value of its
  // own, to be found again in the setup.
  DesktopConnectionState state = *StoredState();
  state.InputGain = 1.0f;
  state.OutputGain = 1.0f;
  state.NominalLevel = -12.0f;
  StoreState(state);

  Post(std::make_shared<GainChangeEvent>(1.0f + 5e-8f, 1.0f));  // within 1e-7 of the stored gains
  EXPECT_EQ(SentNamed(L"setup"), 0u);

  // Off by 0.5 and by 1.0, far beyond the tolerance. Both numbers are exact floats, so the checks
  // can use plain equality.
  Post(std::make_shared<GainChangeEvent>(0.5f, 2.0f));
  for (const auto& m : ReceivedByAll<JsonMsgSetup>(L"setup")) {
    ASSERT_TRUE(m);
    // Stops here on an empty list, before its first entry is read.
    ASSERT_FALSE(m->GainIn.empty());
    EXPECT_EQ(m->GainIn[0], 0.5f);
    EXPECT_EQ(m->GainOut[0], 2.0f);
    EXPECT_EQ(m->NominalLevel, -12.0f);  // the rest as the stored records say
    EXPECT_EQ(m->DeviceName, L"Desk");
  }
  EXPECT_EQ(SentNamed(L"setup"), 1u);
  // No server has answered with new gains; the stored values come from the request itself.
  EXPECT_EQ(StoredState()->InputGain, 0.5f);
  EXPECT_EQ(StoredState()->OutputGain, 2.0f);
}

TEST_F(OperatorRequestsTest, ChannelGainsCarryTheHeldSelfStateAndOffPartnersNeedAList) {
  Make(Config());
  WaitLinksUp();
  auto held = Conversation(L"c1", L"p1", 2);
  // The table has to hold something other than Off, so that the state found in the gain message
  // can only have come from there.
  held.SelfIntercomState.ConnectState = IntercomConnectionState::Listen;
  ServerList({held});

  Post(std::make_shared<MultipleChannelGainChangeEvent>(std::vector<ChannelGainChange>{
      {L"c1", Abonent(L"p1"), 0.5f, 0.75f}, {L"unknown", Abonent(L"p2"), 1.5f, 1.25f}}));
  // The two empty lists differ: this one still sends a message without actions, the next one sends
  // nothing.
  Post(std::make_shared<MultipleChannelGainChangeEvent>(std::vector<ChannelGainChange>{}));
  Post(std::make_shared<MultipleOffPartnerEvent>(std::vector<OffPartner>{}));
  Post(std::make_shared<MultipleOffPartnerEvent>(std::vector<OffPartner>{
      {L"c1", Abonent(L"p1")}, {L"c2", IntercomAbonentRef{AbonentType::Group, L"g"}}}));

  for (size_t i = 0; i < servers_.size(); ++i) {
    ASSERT_TRUE(WaitNamed(i, L"intercom-gui-actions", 2)) << i;
    ASSERT_TRUE(WaitNamed(i, L"off-partners-request", 1)) << i;
    const auto gains = Of<JsonMsgIntercomGuiActions>(*servers_[i]);
    ASSERT_EQ(gains.size(), 2u);
    ASSERT_EQ(gains[0]->Actions.size(), 2u);
    const auto& known = gains[0]->Actions[0];
    EXPECT_EQ(known.ConnectionId, L"c1");
    EXPECT_EQ(known.Abonent, kStation);
    EXPECT_EQ(known.AbonentInGain, 0.5f);
    EXPECT_EQ(known.AbonentOutGain, 0.75f);
    // Not part of the posted change; the controller added it from the connection table.
    EXPECT_EQ(known.SelfState, IntercomConnectionState::Listen);
    EXPECT_EQ(gains[0]->Actions[1].ConnectionId, L"unknown");
    // The table does not know this connection, so its action goes out with the gains and without a
    // state.
    EXPECT_FALSE(gains[0]->Actions[1].SelfState);
    EXPECT_TRUE(gains[1]->Actions.empty());

    const auto off = Of<JsonMsgOffPartnersRequest>(*servers_[i]);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0]->SelfRef, kStation);
    EXPECT_EQ(off[0]->PartnerInfos,
              (std::vector<OffPartnerInfo>{{L"c1", Abonent(L"p1")},
                                           {L"c2", IntercomAbonentRef{AbonentType::Group, L"g"}}}));
  }
  // Two requests were posted, but only the one with partners became a message.
  EXPECT_EQ(SentNamed(L"off-partners-request"), 1u);
}

TEST_F(OperatorRequestsTest, AuthorizationRequestsSendTheKeysOfTheirKindOnly) {
  Make(Config());
  WaitLinksUp();
  // Every key that could wrongly go along is filled in, the new password and the change mark
  // included, so a leftover would show in the received message.
  UserAuthorizationFields login;
  login.Login = L"op";
  login.Password = L"pw";
  login.NewPassword = L"unused";
  login.NeedAuthorize = true;
  login.NeedChangePassword = true;  // a login request wins
  UserAuthorizationFields change;
  change.Login = L"op";
  change.Password = L"pw";
  change.NewPassword = L"pw2";
  change.NeedChangePassword = true;
  // Has a login name but no mark of either kind. It is posted between the other two, so a message
  // sent for it would arrive before the change and upset the counts and positions below.
  UserAuthorizationFields neither;
  neither.Login = L"op";
  Post(std::make_shared<UserAuthorizationDesktopRequestEvent>(login));
  Post(std::make_shared<UserAuthorizationDesktopRequestEvent>(neither));
  Post(std::make_shared<UserAuthorizationDesktopRequestEvent>(change));

  for (size_t i = 0; i < servers_.size(); ++i) {
    ASSERT_TRUE(WaitNamed(i, L"user-authorization", 2)) << i;
    const auto all = Of<JsonMsgUserAuthorization>(*servers_[i]);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->Login, L"op");
    EXPECT_EQ(all[0]->Password, L"pw");
    EXPECT_EQ(all[0]->NeedAuthorize, true);
    // The login wins although both marks were set, and the keys that belong only to a password
    // change stay out.
    EXPECT_FALSE(all[0]->NewPassword || all[0]->NeedChangePassword);
    EXPECT_EQ(all[1]->NewPassword, L"pw2");
    EXPECT_EQ(all[1]->NeedChangePassword, true);
    EXPECT_FALSE(all[1]->NeedAuthorize);
  }
  EXPECT_EQ(SentNamed(L"user-authorization"), 2u);
}

TEST_F(OperatorRequestsTest, WithNoLinkUpNothingIsSentOrStored) {
  // Stopped before the client is made, so no link can come up at any point in the test.
  for (auto& s : servers_) s->Stop();
  Make(Config());
  // Waits until the client has been given its list, so that the requests meet a client and it is
  // the missing link that stops them.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !recorder_->Lists().empty(); }));
  const DesktopConnectionState before = *StoredState();
  UserAuthorizationFields login;
  login.NeedAuthorize = true;
  login.Login = L"op";
  // The seven requests that check for a link. None may reach the client, and the gain change among
  // them may not touch the stored record either.
  const std::vector<Sync::EventPtr> requests = {
      std::make_shared<SelfIntercomStateChangeRequestedEvent>(L"c", Abonent(L"p"),
                                                              IntercomConnectionState::Listen),
      std::make_shared<MultipleSelfIntercomStateChangeRequestedEvent>(
          std::vector<SelfIntercomStateChange>{{L"c", Abonent(L"p"), IntercomConnectionState::Listen, {}}}),
      std::make_shared<MakeSipCallRequestedEvent>(L"c", Abonent(L"s"), L"sip:1@x"),
      std::make_shared<HangupSipCallsRequestedEvent>(Abonent(L"s")),
      std::make_shared<GainChangeEvent>(0.1f, 0.2f),
      std::make_shared<MultipleChannelGainChangeEvent>(
          std::vector<ChannelGainChange>{{L"c", Abonent(L"p"), 0.5f, 0.5f}}),
      std::make_shared<MultipleOffPartnerEvent>(std::vector<OffPartner>{{L"c", Abonent(L"p")}}),
  };
  for (const auto& event : requests) Post(event);
  EXPECT_TRUE(recorder_->Sent().empty());
  EXPECT_EQ(*StoredState(), before);

  // These two are handed to the client, which has no link to send them on.
  Post(std::make_shared<AbonentSipSessionInfoRequestedEvent>(Abonent(L"s")));
  Post(std::make_shared<UserAuthorizationDesktopRequestEvent>(login));
  // The recorder sees what was handed over, in order, even though no server gets it; the next
  // check looks at the servers' side.
  EXPECT_EQ(recorder_->Sent(),
            (std::vector<std::wstring>{L"req-abonent-sip-session-info", L"user-authorization"}));
  for (const auto& s : servers_) EXPECT_TRUE(s->Messages().empty());
}

// Forwards to the debug log and to the capture the fixture's waits read.
class TeeLog : public cmn::IProcessLog {
 public:
  // Shares ownership of both logs, so either may be let go elsewhere while this one is in use.
  TeeLog(std::shared_ptr<IDebugLog> first, std::shared_ptr<cmn::IProcessLog> second)
      : _first(std::move(first)), _second(std::move(second)) {}
  void WriteAlways(const std::wstring& text) override {
    _first->WriteAlways(text);
    _second->WriteAlways(text);
  }
  void Write(int level, const std::wstring& text) override {
    _first->Write(level, text);
    _second->Write(level, text);
  }
  // Separator and stream switches are asked of the first log alone. A caller that checks
  // IsLogEnabled before writing thus follows the file log's switches for both.
  std::wstring GetContinuationSeparator() const override { return _first->GetContinuationSeparator(); }
  bool IsLogEnabled(const std::wstring& id) override { return _first->IsLogEnabled(id); }

 private:
  std::shared_ptr<IDebugLog> _first;
  std::shared_ptr<cmn::IProcessLog> _second;
};

// Everyone on the road (controller, client, links, servers) writes to one file log at the highest
// level with every stream switched on.
class PasswordLoggingTest : public OperatorRequestsTest {
 protected:
  // The log is created and its streams are switched on before the base SetUp, so that what is
  // built there and later finds the log members already set.
  void SetUp() override {
    std::filesystem::create_directory(logFolder_.path() + "/logs");
    DebugLogParams params;
    params.logFolderPath = logFolder_.wpath() + L"/logs";
    params.debugLogName = L"desktop";
    params.loggingLevel = INT_MAX;
    params.entriesPerMinute = 0;
    params.logSegmentSize = 64 * 1048576;
    fileLog_ = CreateDebugLog(params, logFolder_.wpath().c_str());
    ASSERT_TRUE(fileLog_);
    fileLog_->SetLoggingLevel(INT_MAX);
    for (const wchar_t* id : {L"DesktopServerMessageController", L"AbonentJsonClient", L"JsonMsgFilter",
                              L"JsonMessageXchange", L"JsonTcpManager", L"NetManager", L"UdpSockAuto"})
      fileLog_->SetLogStreamState(id, true);
    // One log behind all three members, so whatever a server, the client or the network layer
    // writes ends up in the same files.
    serverLog_ = fileLog_;
    clientLog_ = fileLog_;
    netLog_ = fileLog_;
    OperatorRequestsTest::SetUp();
  }
  // Runs twice in the test below: once by hand before the files are read, once more from gtest.
  // The resets do nothing the second time.
  void TearDown() override {
    OperatorRequestsTest::TearDown();
    serverLog_.reset();
    clientLog_.reset();
    netLog_.reset();
    controllerLog_.reset();
  }

  // Shuts the log down before reading, so it is called once, after everything that writes has been
  // torn down. It reads every entry in the folder, since the log may have been split into
  // segments; their order does not matter for a search.
  std::string AllLogText() {
    fileLog_->Shutdown();
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder_.path() + "/logs")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    return all;
  }

  testing_support::TempFolder logFolder_;
  // A reference of its own, because TearDown clears the other log members and AllLogText still
  // needs the log after that.
  std::shared_ptr<IDebugLog> fileLog_;
};

TEST_F(PasswordLoggingTest, NoPasswordReachesTheLogFilesAtTheHighestLevel) {
  // The fixture's waits read log_, so the controller cannot write to the file log alone. It has to
  // be set before Make.
  controllerLog_ = std::make_shared<TeeLog>(fileLog_, log_);
  Make(Config(), true, {{L"UserPreferences0", Storage::MakeValue(UserPreferences())}});
  WaitLinksUp();
  // The passwords are all different and unlike any other text in the log, so a match is no
  // accident and tells which field it came from.
  UserAuthorizationFields login;
  login.Login = L"operator";
  login.Password = L"Pw-login-5123";
  login.NeedAuthorize = true;
  UserAuthorizationFields change;
  change.Login = L"operator";
  change.Password = L"Pw-old-8841";
  change.NewPassword = L"Pw-new-9902";
  change.NeedChangePassword = true;
  Post(std::make_shared<UserAuthorizationDesktopRequestEvent>(login));
  Post(std::make_shared<UserAuthorizationDesktopRequestEvent>(change));
  // Both requests have to be on the servers before the logs are judged, or a password might be
  // missing only because it was not sent yet.
  for (size_t i = 0; i < servers_.size(); ++i) ASSERT_TRUE(WaitNamed(i, L"user-authorization", 2)) << i;

  // The server's side of the exchange, with a password it should never send.
  auto ask = std::make_shared<JsonMsgUserAuthorization>();
  ask->NeedAuthorize = true;
  ask->Password = L"Pw-server-7310";
  FromServer(kA1, ask);
  auto result = std::make_shared<JsonMsgUserAuthorization>();
  result->AuthorizationalResult = true;
  result->Login = L"operator";
  FromServer(kA1, result);
  // One event for each of the two server messages: the controller has handled both, so its log
  // lines about them have been written.
  ASSERT_EQ(GuiEvents<UserAuthorizationServerRequestEvent>().size(), 2u);

  // Called by hand, so that nothing is still writing when the files are read.
  TearDown();
  const std::string text = AllLogText();
  // The exchange itself is in the files, with its secrets masked.
  EXPECT_NE(text.find("user-authorization"), std::string::npos);
  // Without these finds an empty log would pass the search below. The mask shows that the lines
  // with passwords were written and their values replaced.
  EXPECT_NE(text.find("***"), std::string::npos);
  EXPECT_NE(text.find("server has said: user-authorization"), std::string::npos);
  for (const char* secret : {"Pw-login-5123", "Pw-old-8841", "Pw-new-9902", "Pw-server-7310"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}  // namespace
