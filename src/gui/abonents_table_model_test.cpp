/*
 * Checks a table model that lays connections out in a grid, feeding it server data through the
 * fixture and reading back cell roles and recorded change signals. Reset gives a whole list,
 * Update a package of changed and removed connections. Slots count along rows, so in the usual 4 x
 * 3 grid slot 5 is row 1, column 1. changes_ collects signals across steps, so tests clear it just
 * before the step they measure. Expiry tests move clock_ by hand and then post a second event.
 */
#include "gui/abonents_table_model.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtTest/QSignalSpy>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "core/event.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/sip_status_messages.h"
#include "uicommon/core_ui_enum_maps.h"
#include "gui_testing/grid_fixture.h"
#include "uicommon/ui_enums.h"

namespace GuiTest {
namespace {

using CrvDesktop::AbonentsTableModel;
using M = AbonentsTableModel;
namespace Ui = CorvaneCommon::Ui;

int Int(const QVariant& v) { return v.toInt(); }

// Walks the enum, so a role added between SlotNameRole and ChannelOutGainRole is expected at once,
// while one outside that range must be listed by hand. Order matters, as the tests compare lists
// by equality.
QList<int> AllCellRoles() {
  QList<int> roles = {M::InitializedRole, M::SlotRole, M::ConnectionIdRole};
  for (int r = M::SlotNameRole; r <= M::ChannelOutGainRole; ++r) roles.append(r);
  return roles;
}

class AbonentsTableModelTest : public GridFixture {};

// Two connections share slot 0: type, partner id, SIP status and intercom state describe the pair,
// while connection id, name and gains come from c1.
TEST_F(AbonentsTableModelTest, ResetFillsCellsAndMergesSeveralConnections) {
  Build();
  // Conv takes connection id, slots, partner id, name, the operator's state, the partner's state,
  // then extra JSON. c4 has no slot, so four connections fill only slots 0 and 2.
  Reset({{"c1", {0}, "p1", "Alpha", "Listen", "Off", R"(,"InGain":0.5,"OutGain":0.25)"},
         {"c2", {0}, "p2", "Beta", "Speak", "Off", R"(,"InGain":0.75)"},
         {"c3", {2}, "p3", "Gamma"},
         {"c4", {}, "p4", "Nowhere"}});
  EXPECT_EQ(InitializedCells(), 2);
  EXPECT_EQ(At(0, 0, M::PartnerTypeRole).value<Ui::AbonentType>(), Ui::AbonentType::Group);
  EXPECT_EQ(At(0, 0, M::PartnerAbonentId).toString(), QString());
  EXPECT_EQ(Int(At(0, 0, M::SipStatusRole)), int(Ui::SipStatus::None));
  // c1 gives 0.5 and c2 gives 0.75; the cell keeps c1's value and neither averages nor takes the
  // larger.
  EXPECT_EQ(At(0, 0, M::ChannelInGainRole).toFloat(), 0.5f);
  EXPECT_EQ(At(0, 0, M::ChannelOutGainRole).toFloat(), 0.25f);
  EXPECT_EQ(At(0, 0, M::ConnectionIdRole).toString(), QStringLiteral("c1"));
  EXPECT_EQ(At(0, 0, M::SlotNameRole).toString(), QStringLiteral("Alpha"));
  EXPECT_EQ(At(0, 0, M::SelfIntercomConnectionStateRole).value<Ui::IntercomConnectionState>(),
            Ui::IntercomConnectionState::Dialog);
  EXPECT_EQ(At(0, 2, M::PartnerAbonentId).toString(), QStringLiteral("p3"));
  EXPECT_EQ(Int(At(0, 2, M::SlotRole)), 2);
  EXPECT_FALSE(At(0, 1, M::InitializedRole).toBool());
  EXPECT_EQ(Int(At(0, 1, M::SelfIntercomConnectionStateRole)), int(Ui::IntercomConnectionState::Off));
  // Each newly filled cell reports every cell role.
  ASSERT_EQ(ChangesAt(0, 0).size(), 1u);
  EXPECT_EQ(ChangesAt(0, 0)[0].roles, AllCellRoles());
}

// A new server's list replaces the whole grid, and the view hears only how it differs from what it
// shows: a cell filled before and after never reads empty, so the view keeps the cell's content
// instead of building it anew for every cell at once.
TEST_F(AbonentsTableModelTest, AResetTellsTheViewOnlyHowTheNewListDiffers) {
  Build();  // 4 x 3
  // Names slots 0 to 10; slots below keep get the prefix and the rest stay "A", so list("B", 10)
  // yields B0 to B9 and A10.
  auto list = [](const char* prefix, int keep) {
    std::vector<Conv> l;
    for (int slot = 0; slot < 11; ++slot) {
      const std::string n = std::to_string(slot);
      l.push_back({"c" + n, {slot}, "p" + n, (slot < keep ? prefix : "A") + n});
    }
    return l;
  };
  std::vector<Conv> first = list("A", 11);
  first.push_back({"c11", {11}, "p11", "A11"});
  Reset(first);
  ASSERT_EQ(InitializedCells(), 12);
  changes_.clear();
  log_.clear();
  std::vector<QString> seen;  // every filled cell the view reads empty while told of a change
  // Reads the model from inside the signal, which catches a clear followed by a refill even though
  // the final cells would look right. The limit of 11 leaves out slot 11, which does become empty.
  QObject::connect(model_, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
    for (int r = from.row(); r <= to.row(); ++r)
      for (int c = from.column(); c <= to.column(); ++c)
        if (r * 4 + c < 11 && !At(r, c, M::InitializedRole).toBool()) seen.push_back(QString("%1,%2").arg(r).arg(c));
  });

  // Slots 0-9 renamed, slot 10 as it was, slot 11 gone.
  Reset(list("B", 10));
  EXPECT_TRUE(seen.empty()) << seen.front().toStdString();
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "clear"), 0);
  for (int slot = 0; slot < 12; ++slot) {
    const auto changes = ChangesAt(slot / 4, slot % 4);
    // Slot 3 goes from A3 to B3 and reports one role, slot 10 keeps A10 and reports nothing, and
    // slot 11 loses its connection and reports every role.
    const QList<int> expected = slot < 10 ? QList<int>{M::SlotNameRole} : slot == 11 ? AllCellRoles() : QList<int>{};
    ASSERT_EQ(changes.size(), expected.isEmpty() ? 0u : 1u) << "slot " << slot;
    if (!changes.empty()) EXPECT_EQ(changes[0].roles, expected) << "slot " << slot;
  }
  EXPECT_EQ(At(0, 0, M::SlotNameRole).toString(), QStringLiteral("B0"));
  EXPECT_EQ(At(2, 2, M::SlotNameRole).toString(), QStringLiteral("A10"));
  EXPECT_FALSE(At(2, 3, M::InitializedRole).toBool());
}

TEST_F(AbonentsTableModelTest, NamesFallBackToTheIdAndGroupPartnersShowNoId) {
  Build();
  // c1 has no name and shows its id; the second entry has neither and gets a fixed text; c3 is a
  // group, so its id grp is hidden.
  Reset({{"c1", {0}, "p1", ""}, {"", {1}, "p2", ""}, {"c3", {2}, "grp", "G", "Off", "Off", "", "Group"}});
  EXPECT_EQ(At(0, 0, M::SlotNameRole).toString(), QStringLiteral("c1"));
  EXPECT_EQ(At(0, 1, M::SlotNameRole).toString(), QStringLiteral("Unnamed connection"));
  EXPECT_EQ(At(0, 2, M::PartnerTypeRole).value<Ui::AbonentType>(), Ui::AbonentType::Group);
  EXPECT_EQ(At(0, 2, M::PartnerAbonentId).toString(), QString());
}

TEST_F(AbonentsTableModelTest, GainUpdateSignalsOnlyTheGainRolesWhereTheConnectionIsFirst) {
  Build();
  // c0 is first in slot 1 although the list names it after c1, so c1 decides the displayed gains
  // in slot 0 only.
  Reset({{"c1", {0, 1}, "p1", "A"}, {"c0", {1}, "p0", "Z"}});
  changes_.clear();
  int checks = 0;
  QObject::connect(bridge_.get(), &CrvDesktop::QmlBridge::settingsCheckPendingChanged, [&] { ++checks; });
  QObject::connect(bridge_.get(), &CrvDesktop::QmlBridge::isSettingsValidChanged, [&] { ++checks; });
  // The slots stay {0, 1}, so this is a pure gain change: it must neither touch slot 1 nor trigger
  // the settings check, which the later move to slot 2 does.
  Update({{"c1", {0, 1}, "p1", "A", "Off", "Off", R"(,"InGain":0.5,"OutGain":0.5)"}});
  EXPECT_EQ(checks, 0) << "the settings check looks only at placements";
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].row, 0);
  EXPECT_EQ(changes_[0].column, 0);
  EXPECT_EQ(changes_[0].roles, (QList<int>{M::ChannelInGainRole, M::ChannelOutGainRole}));
  EXPECT_EQ(At(0, 0, M::ChannelInGainRole).toFloat(), 0.5f);
  Update({{"c1", {2}, "p1", "A"}});
  EXPECT_GT(checks, 0);
}

TEST_F(AbonentsTableModelTest, RemovalMoveAndSlotsOutsideTheGrid) {
  Build();  // 4 x 3: slots 0..11
  // Slot 12 is one past the last cell, so c3 is shown nowhere; slots 1, 3 and 4 make the three
  // filled cells.
  Reset({{"c1", {1, 4}, "p1", "A"}, {"c2", {3}, "p2", "B"}, {"c3", {12}, "p3", "C"}});
  EXPECT_EQ(InitializedCells(), 3);
  changes_.clear();
  // One package: c1 removed from both slots, c2 moved from 3 to 5.
  Update({{"c2", {5}, "p2", "B"}}, {"c1"});
  EXPECT_FALSE(At(0, 1, M::InitializedRole).toBool());
  EXPECT_FALSE(At(1, 0, M::InitializedRole).toBool());
  EXPECT_FALSE(At(0, 3, M::InitializedRole).toBool());
  EXPECT_EQ(At(1, 1, M::ConnectionIdRole).toString(), QStringLiteral("c2"));
  EXPECT_EQ(changes_.size(), 4u);
  EXPECT_EQ(InitializedCells(), 1);
}

TEST_F(AbonentsTableModelTest, FirstConnectionIdChangeIsSignalled) {
  Build();
  Reset({{"c5", {0}, "p", "Same"}});
  changes_.clear();
  // c1 takes slot 0 in the same package in which c5 leaves it. Partner and name are equal, so the
  // id is the sole visible difference.
  Update({{"c1", {0}, "p", "Same"}, {"c5", {}, "p", "Same"}});
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].roles, QList<int>{M::ConnectionIdRole});
  EXPECT_EQ(At(0, 0, M::ConnectionIdRole).toString(), QStringLiteral("c1"));
}

TEST_F(AbonentsTableModelTest, SessionInfoFillsEveryCellOfTheSipAbonent) {
  Build();
  const std::string sip = R"(,"SipAbonent":{"DeviceId":"d","AbonentId":"s1","Title":"t","Status":"Online"})";
  // c1 sits in slots 0 and 2 with SIP id s1, so one session update must reach both cells and skip
  // c2 between them.
  Reset({{"c1", {0, 2}, "p1", "A", "Off", "Off", sip}, {"c2", {1}, "p2", "B"}});
  changes_.clear();
  CorvaneCommon::SipAbonentSessionInfo info;
  info.Self.Id = L"s1";
  info.LastAbonentStatus.StartTime = L"10:00";
  info.LastAbonentStatus.EndTime = L"10:05";
  info.LastCallStatus.CallState = CorvaneCommon::SipCallState::CONFIRMED;
  info.LastCallStatus.Direction = L"outgoing";
  info.LastCallStatus.RemoteUri = L"sip:x@y";
  info.LastAccountStatus.AccountUri = L"sip:me@y";
  brain_->PostEvent(std::make_shared<CrvDesktop::AbonentSipSessionInfoUpdatedEvent>(info));
  Settle();
  for (int column : {0, 2}) {
    EXPECT_EQ(At(0, column, M::SipStartTimeRole).toString(), QStringLiteral("10:00"));
    EXPECT_EQ(At(0, column, M::SipEndTimeRole).toString(), QStringLiteral("10:05"));
    EXPECT_EQ(Int(At(0, column, M::SipCallStateRole)), int(Ui::SipCallState::Confirmed));
    EXPECT_EQ(Int(At(0, column, M::SipCallDirectionRole)), int(Ui::SipCallDirection::Undefined));
    EXPECT_EQ(At(0, column, M::SipCallRemoteUriRole).toString(), QStringLiteral("sip:x@y"));
    EXPECT_EQ(At(0, column, M::SipAccountUriRole).toString(), QStringLiteral("sip:me@y"));
    ASSERT_EQ(ChangesAt(0, column).size(), 1u);
    EXPECT_EQ(ChangesAt(0, column)[0].roles,
              (QList<int>{M::SipStartTimeRole, M::SipEndTimeRole, M::SipCallStateRole,
                          M::SipCallDirectionRole, M::SipCallRemoteUriRole, M::SipAccountUriRole}));
  }
  EXPECT_TRUE(ChangesAt(0, 1).empty());
  // An empty id names no abonent: the empty cells stay untouched.
  changes_.clear();
  // c2 carries no SIP abonent, so it has no SIP id either; comparing ids alone could match it and
  // write call data into its cell.
  info.Self.Id.clear();
  brain_->PostEvent(std::make_shared<CrvDesktop::AbonentSipSessionInfoUpdatedEvent>(info));
  Settle();
  EXPECT_TRUE(changes_.empty());
}

// The leading comma lets the fragment be appended to the fields of a conversation's JSON. The two
// constants differ in AbonentId alone, which makes them two distinct SIP abonents.
const char kOnlineSip[] = R"(,"SipAbonent":{"DeviceId":"d","AbonentId":"s1","Title":"t","Status":"Online"})";
const char kOnlineSip2[] = R"(,"SipAbonent":{"DeviceId":"d","AbonentId":"s2","Title":"t","Status":"Online"})";

TEST_F(AbonentsTableModelTest, OneSipConnectionAtTheFirstListOpensTheDialer) {
  Build(4, 3, /*openDialer=*/true);
  QSignalSpy dialers(model_, &AbonentsTableModel::dialerRequested);
  Reset({{"c1", {0}, "p1", "A", "Off", "Off", kOnlineSip}, {"c2", {1}, "p2", "B"}});
  EXPECT_TRUE(At(0, 0, M::OpenSipDialer).toBool());
  EXPECT_FALSE(At(0, 1, M::OpenSipDialer).toBool());
  EXPECT_TRUE(ChangesAt(0, 0)[0].roles.contains(M::OpenSipDialer));
  ASSERT_EQ(dialers.count(), 1);
  EXPECT_EQ(dialers[0][0].toInt(), 0);
  // reopenDialerWindows gives a falling then a rising edge.
  changes_.clear();
  model_->reopenDialerWindows();
  // The flag is already true, so it must drop before it can rise again and be seen as a change;
  // that makes two signals, and it ends true.
  ASSERT_EQ(changes_.size(), 2u);
  EXPECT_EQ(changes_[0].roles, QList<int>{M::OpenSipDialer});
  EXPECT_TRUE(At(0, 0, M::OpenSipDialer).toBool());
  ASSERT_EQ(dialers.count(), 2);
  EXPECT_EQ(dialers[1][0].toInt(), 0);
  // Only the first update checks.
  Reset({{"c1", {0}, "p1", "A", "Off", "Off", kOnlineSip}});
  // c1 is again the lone SIP connection, yet a later list lowers the flag instead of asking for
  // the dialer anew.
  EXPECT_FALSE(At(0, 0, M::OpenSipDialer).toBool());
}

TEST_F(AbonentsTableModelTest, TwoSipConnectionsAtTheFirstListOpenNoDialer) {
  Build(4, 3, /*openDialer=*/true);
  Reset(
      {{"c1", {0}, "p1", "A", "Off", "Off", kOnlineSip}, {"c2", {1}, "p2", "B", "Off", "Off", kOnlineSip2}});
  EXPECT_FALSE(At(0, 0, M::OpenSipDialer).toBool());
  EXPECT_FALSE(At(0, 1, M::OpenSipDialer).toBool());
}

// Calls begun and ended, and whether anything flashes, are told for every slot, whether a view shows
// its cell or not: each step of the server gives the calls it starts and ends.
TEST_F(AbonentsTableModelTest, CallsAndFlashingAreToldForEverySlot) {
  Build();
  // A plus marks a call begun and a minus one ended; the list keeps their order, so the end of p2
  // must be told before p3 begins.
  QStringList calls;
  QObject::connect(model_, &AbonentsTableModel::callingChanged, [&](const QString& partner, bool calling) {
    calls.append((calling ? "+" : "-") + partner);
  });
  // Steps build on one another and cannot be reordered. A call is a partner speaking, as Speak or
  // Dialog, while the operator does not: answering with Dialog ends the call, yet the flashing
  // goes on until the partner stops too.
  const struct Step {
    const char* what;
    std::function<void()> apply;
    QStringList calls;
    bool flashing;
  } steps[] = {
      {"a list with a caller and a listener",
       [&] { Reset({{"c1", {0}, "p1", "A", "Off", "Speak"}, {"c2", {11}, "p2", "B", "Listen"}}); }, {"+p1"}, true},
      {"the operator answers", [&] { Update({{"c1", {0}, "p1", "A", "Dialog", "Speak"}}); }, {"-p1"}, true},
      {"both stop", [&] { Update({{"c1", {0}, "p1", "A", "Off", "Off"}}); }, {}, false},
      {"the last slot's partner calls", [&] { Update({{"c2", {11}, "p2", "B", "Listen", "Dialog"}}); }, {"+p2"},
       true},
      {"another caller replaces it", [&] { Update({{"c3", {11}, "p3", "C", "Off", "Speak"}}, {"c2"}); },
       {"-p2", "+p3"}, true},
      {"a new list keeps the caller", [&] { Reset({{"c3", {11}, "p3", "C", "Off", "Speak"}}); }, {}, true},
      {"a smaller grid drops its slot", [&] { model_->Relayout(4, 2, {}); }, {"-p3"}, false},
      {"a new caller, then everything cleared",
       [&] {
         // The previous step left 4 x 2, so this restores slots 8 to 11. ClearAll must itself end
         // p4's call, as no update says that p4 stopped.
         model_->Relayout(4, 3, {});
         Reset({{"c4", {5}, "p4", "D", "Off", "Speak"}});
         model_->ClearAll();
       },
       {"+p4", "-p4"}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    calls.clear();
    step.apply();
    EXPECT_EQ(calls, step.calls);
    EXPECT_EQ(model_->flashing(), step.flashing);
  }
}

// A slot's row outlives the view's cells: it follows the slot through updates, a cleared table and
// a relayout, and takes from QML only the SIP address the operator chose.
TEST_F(AbonentsTableModelTest, ASlotRowFollowsItsSlot) {
  Build();
  EXPECT_EQ(model_->slotRow(-1), nullptr);
  QObject* row = model_->slotRow(2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(model_->slotRow(2), row);
  EXPECT_FALSE(row->property("initialized").toBool());
  EXPECT_EQ(row->property("slotNumber").toInt(), 2);
  Reset({{"c1", {2}, "p1", "Alpha", "Listen"}});
  EXPECT_TRUE(row->property("initialized").toBool());
  EXPECT_EQ(row->property("connectionId").toString(), QStringLiteral("c1"));
  EXPECT_EQ(row->property("selfIcomConnState").toInt(), int(Ui::IntercomConnectionState::Listen));
  Update({{"c1", {2}, "p1", "Beta", "Off"}});
  EXPECT_EQ(row->property("slotName").toString(), QStringLiteral("Beta"));
  EXPECT_EQ(row->property("selfIcomConnState").toInt(), int(Ui::IntercomConnectionState::Off));

  row->setProperty("sipUserDestAddr", QStringLiteral("sip:9@h"));
  EXPECT_EQ(At(0, 2, M::SipUserDestAddrRole).toString(), QStringLiteral("sip:9@h"));
  row->setProperty("slotName", QStringLiteral("forged"));
  EXPECT_EQ(row->property("slotName").toString(), QStringLiteral("Beta"));

  // A 2 x 1 grid has slots 0 and 1, so slot 2 has no cell. Its row object stays alive, reads
  // empty, and fills again once the grid grows and a list arrives.
  model_->Relayout(2, 1, {});
  EXPECT_FALSE(row->property("initialized").toBool());
  EXPECT_EQ(row->property("slotName").toString(), QString());
  model_->Relayout(4, 3, {});
  Reset({{"c1", {2}, "p1", "Gamma"}});
  EXPECT_EQ(row->property("slotName").toString(), QStringLiteral("Gamma"));
  model_->ClearAll();
  EXPECT_FALSE(row->property("initialized").toBool());
}

TEST_F(AbonentsTableModelTest, SetDataStoresOnlyTheUserDestinationAddress) {
  Build();
  Reset({{"c1", {0}, "p1", "A"}});
  changes_.clear();
  EXPECT_FALSE(model_->setData(model_->index(0, 0), QStringLiteral("x"), M::SipAccountUriRole));
  EXPECT_TRUE(changes_.empty());
  EXPECT_TRUE(model_->setData(model_->index(0, 0), QStringLiteral("sip:1@h"), M::SipUserDestAddrRole));
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].roles, QList<int>{M::SipUserDestAddrRole});
  EXPECT_EQ(At(0, 0, M::SipUserDestAddrRole).toString(), QStringLiteral("sip:1@h"));
  EXPECT_FALSE(model_->setData(QModelIndex(), QStringLiteral("x"), M::SipUserDestAddrRole));
  EXPECT_FALSE(At(3, 0, M::SlotRole).isValid());
  EXPECT_FALSE(At(0, 0, Qt::DisplayRole).isValid());
}

TEST_F(AbonentsTableModelTest, FreeChannelFollowsAPartnerThatStoppedSpeaking) {
  Build();
  const std::string kMode = "OffListenDialog";
  // Expiry is looked at on the second event, so each advance of the clock is followed by one of
  // these before the entries are read.
  auto second = [&] {
    brain_->PostEvent(std::make_shared<Sync::NewSecondEvent>(0, 0));
    Settle();
  };
  // nextFreeChAbo on an empty list.
  model_->nextFreeChAbo();
  // With no entries the index stays at 0 and the abonent is a placeholder named Reply, so a reader
  // still gets a usable map.
  EXPECT_EQ(model_->FreeChannelIndex(), 0);
  EXPECT_EQ(model_->freeChAbonent().value(QStringLiteral("slotName")).toString(), QStringLiteral("Reply"));
  EXPECT_EQ(Int(model_->freeChAbonent().value(QStringLiteral("selfIcomConnState"))),
            int(Ui::IntercomConnectionState::Off));

  Reset({{"c1", {0}, "p1", "Alpha", "Off", "Speak", "", "Abonent", kMode},
         {"c2", {1}, "p2", "Beta", "Off", "Speak", "", "Abonent", kMode}});
  Update({{"c1", {0}, "p1", "Alpha", "Off", "Off", "", "Abonent", kMode}});
  ASSERT_EQ(model_->FreeChannels().size(), 1u);
  EXPECT_EQ(model_->FreeChannels()[0].abonentId, QStringLiteral("p1"));
  EXPECT_EQ(model_->freeChAbonent().value(QStringLiteral("slotName")).toString(), QStringLiteral("Alpha"));
  EXPECT_EQ(model_->freeChAbonent().value(QStringLiteral("connectionId")).toString(), QStringLiteral("c1"));
  // p2 is appended and becomes current.
  Update({{"c2", {1}, "p2", "Beta", "Off", "Off", "", "Abonent", kMode}});
  ASSERT_EQ(model_->FreeChannels().size(), 2u);
  EXPECT_EQ(model_->freeChAbonent().value(QStringLiteral("slotName")).toString(), QStringLiteral("Beta"));
  // The operator speaks to p2 (Dialog): its entry is never pruned.
  Update({{"c2", {1}, "p2", "Beta", "Dialog", "Off", "", "Abonent", kMode}});
  // The time-out is 1 s. At 1000 ms both entries stay; at 2500 ms p1 is dropped, while p2 survives
  // because the operator is in Dialog with it.
  clock_.Advance(std::chrono::milliseconds(1000));
  second();
  EXPECT_EQ(model_->FreeChannels().size(), 2u) << "exactly at the timeout the entries stay";
  clock_.Advance(std::chrono::milliseconds(1500));
  second();
  ASSERT_EQ(model_->FreeChannels().size(), 1u);
  EXPECT_EQ(model_->FreeChannels()[0].abonentId, QStringLiteral("p2"));
  clock_.Advance(std::chrono::seconds(10));
  second();
  EXPECT_EQ(model_->FreeChannels().size(), 1u);
  // Once the operator stops speaking, the timeout counts from that update.
  Update({{"c2", {1}, "p2", "Beta", "Off", "Off", "", "Abonent", kMode}});
  // 12.5 s have passed since p2 stopped, but the count restarts with the operator's own stop;
  // another 2.5 s exceeds the limit and the placeholder returns.
  clock_.Advance(std::chrono::milliseconds(2500));
  second();
  EXPECT_TRUE(model_->FreeChannels().empty());
  EXPECT_EQ(model_->freeChAbonent().value(QStringLiteral("slotName")).toString(), QStringLiteral("Reply"));
}

// Counts the events of one type an object receives.
class EventCounter : public QObject {
 public:
  explicit EventCounter(QEvent::Type type) : type_(type) {}
  int count = 0;

 protected:
  // Returning false passes the event on, so counting does not keep the queued call from running.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count;
    return false;
  }

 private:
  QEvent::Type type_;
};

// The second tick wakes the GUI thread only while an inactive free channel waits for its time-out,
// and the free channel is announced to the view only when it changes.
TEST_F(AbonentsTableModelTest, TheSecondTickReachesTheGuiOnlyWhileAFreeChannelCanExpire) {
  Build();  // time-out 1 s
  const std::string kMode = "OffListenDialog";
  QObject& gui = bridge_->guiQueue();
  EventCounter wakes(QEvent::MetaCall);
  gui.installEventFilter(&wakes);
  QSignalSpy announced(model_, &M::freeChAbonentChanged);
  // n ticks 400 ms apart; how often they woke the GUI thread's queue.
  auto ticks = [&](int n) {
    // Delivers what earlier steps left queued, or it would be counted as a wake-up by the first
    // tick.
    QCoreApplication::sendPostedEvents(&gui, QEvent::MetaCall);
    wakes.count = 0;
    for (int i = 0; i < n; ++i) {
      clock_.Advance(std::chrono::milliseconds(400));
      brain_->PostEvent(std::make_shared<Sync::NewSecondEvent>(0, 0));
      // An empty call used as a barrier: once it returns, the brain has handled the tick and
      // posted whatever it had for the GUI, so the next line can deliver it.
      OnBrain([] {});
      QCoreApplication::sendPostedEvents(&gui, QEvent::MetaCall);
    }
    return wakes.count;
  };

  EXPECT_EQ(ticks(3), 0) << "no free channel";
  Reset({{"c1", {0}, "p1", "Alpha", "Off", "Speak", "", "Abonent", kMode}});
  // p1 stops speaking while the operator is in Dialog, so an entry is made but cannot expire, and
  // ticks need not reach the GUI.
  Update({{"c1", {0}, "p1", "Alpha", "Dialog", "Off", "", "Abonent", kMode}});
  ASSERT_EQ(model_->FreeChannels().size(), 1u);
  EXPECT_EQ(ticks(3), 0) << "the operator speaks on the free channel";

  Update({{"c1", {0}, "p1", "Alpha", "Off", "Off", "", "Abonent", kMode}});
  announced.clear();
  // The ticks at 400, 800 and 1200 ms each wake the GUI. The entry is still there at 1200 ms and
  // gone by 2400 ms, so it may outlast the 1 s limit by a few ticks.
  EXPECT_EQ(ticks(3), 3) << "the free channel waits for its time-out";
  EXPECT_EQ(model_->FreeChannels().size(), 1u);
  EXPECT_EQ(announced.count(), 0) << "nothing changed while it waited";

  // The wake-up count is ignored here, since the entry expires somewhere within these three ticks
  // and the number depends on which one.
  ticks(3);
  EXPECT_TRUE(model_->FreeChannels().empty());
  EXPECT_EQ(announced.count(), 1);
  EXPECT_EQ(model_->freeChAbonent().value(QStringLiteral("slotName")).toString(), QStringLiteral("Reply"));
  EXPECT_EQ(ticks(3), 0) << "the expired free channel is gone";
}

TEST_F(AbonentsTableModelTest, TheTimeoutFollowsTheStoredConfiguration) {
  Build();
  EXPECT_EQ(model_->InactivityTimeoutSec(), 1u);
  // Changes one field of the stored record, so the other settings stay. The running model must
  // take up the new limit without being rebuilt.
  auto config = StoredConfig();
  config.FreeChannelInactivityTimeoutSec = 30;
  WriteConfig(config);
  EXPECT_EQ(model_->InactivityTimeoutSec(), 30u);
}

TEST_F(AbonentsTableModelTest, AnEmptyGridSkipsEverySlot) {
  Build();
  Reset({{"c1", {0}, "p1", "A"}});
  // With zero columns no slot has a row or column, and dividing a slot by the column count has no
  // result, so updates and clearing must pass over slots 0 and 5.
  model_->Relayout(0, 3, {});
  EXPECT_EQ(model_->columnCount(), 0);
  Update({{"c2", {0, 5}, "p2", "B"}});
  model_->ClearAll();
  EXPECT_FALSE(At(0, 0, M::SlotRole).isValid());
  model_->Relayout(4, 3, {});
  EXPECT_EQ(InitializedCells(), 0);
}

}  // namespace
}  // namespace GuiTest

namespace GuiTest {
namespace {

// Over a logged-in server link, so that the brain's own table answers the speak key.
TEST_F(AbonentsTableModelTest, SipCallEndingInDialogOperatesTheSpeakKeyOnce) {
  Build(4, 3, false, /*withServer=*/true);
  WaitLoggedIn();
  using Network::Corvane::JsonMsgIntercomGuiActions;
  using Network::Corvane::JsonMsgReqAbonentSipSessionInfo;
  // Only the SIP status varies; connection, slot 2 and the operator's Dialog state stay fixed, so
  // a speak action can come from the status change alone.
  auto conversation = [](CorvaneCommon::SipStatus status) {
    auto c = Conversation(L"c1", L"p1", 2);
    c.SelfIntercomState.ConnectState = CorvaneCommon::IntercomConnectionState::Dialog;
    c.SipAbonent = CorvaneCommon::ConversationSipAbonent{L"dev", L"s1", L"t", status};
    return c;
  };
  // ASSERT_TRUE returns from the lambda, not from the test, so the lambda has to return void and a
  // failed step does not stop the test body.
  auto send = [&](CorvaneCommon::SipStatus status) {
    auto update = std::make_shared<Network::Corvane::JsonMsgConversationsListUpdate>();
    update->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>(
        Network::Corvane::JsonMsgConversationsList::List{conversation(status)});
    ASSERT_TRUE(server_->PostToLinks(update));
    const int want = int(CorvaneCommon::Ui::sipStatusMap().ToUi(status));
    ASSERT_TRUE(GuiUntil([&] { return At(0, 2, M::SipStatusRole).toInt() == want; }));
    // A later request on the same link: once it arrived, a speak request made before it has too.
    const size_t marks = Received<JsonMsgReqAbonentSipSessionInfo>().size();
    // Counting from marks makes the wait need a new request; without this marker, a check for no
    // further speak action could pass merely because it had not arrived yet.
    bridge_->requestSipSessionInfo(QStringLiteral("marker"));
    ASSERT_TRUE(WaitReceived<JsonMsgReqAbonentSipSessionInfo>(marks + 1));
  };
  ServerList({conversation(CorvaneCommon::SipStatus::Conversation)});
  ASSERT_TRUE(GuiUntil([&] { return At(0, 2, M::InitializedRole).toBool(); }));
  ASSERT_EQ(Int(At(0, 2, M::SelfIntercomConnectionStateRole)), int(Ui::IntercomConnectionState::Dialog));
  // Leaving Conversation while the operator is in Dialog sends one speak action. The later step
  // from Online to Connecting does not leave a conversation, so the total stays 1.
  send(CorvaneCommon::SipStatus::Online);
  EXPECT_EQ(Received<JsonMsgIntercomGuiActions>().size(), 1u);
  send(CorvaneCommon::SipStatus::Connecting);
  EXPECT_EQ(Received<JsonMsgIntercomGuiActions>().size(), 1u);
}

}  // namespace
}  // namespace GuiTest
