// The operator's view end to end against a fake server on loopback, with a logged-in brain, the
// bridge and the grid model (20 x 10, every slot filled): a server list of 200 conversations from
// the server's post to the grid model's dataChanged of the last cell, and a key press on the bridge
// (GUI thread) to its request received by the server.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <chrono>
#include <memory>

#include "gui_testing/grid_rig.h"
#include "gui_testing/server_rig.h"
#include "intercom/messages/conversation_list_messages.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kColumns = 20, kRows = 10, kConversations = kColumns * kRows;

std::unique_ptr<GuiTest::ServerRig> LoggedInRig() {
  auto rig = std::make_unique<GuiTest::ServerRig>([](CrvDesktop::DesktopConfig& config) {
    config.AbonentsLayout.Columns = kColumns;
    config.AbonentsLayout.Rows = kRows;
  });
  if (!rig->ready) return nullptr;
  if (!testing_support::ProcessEventsUntil([&] { return rig->probe->loggedIn(); }, 20000)) return nullptr;
  return rig;
}

// Every slot filled; the gain tells one list from the next.
std::shared_ptr<Network::Corvane::JsonMsgConversationsList> ServerList(float gain) {
  auto list = std::make_shared<Network::Corvane::JsonMsgConversationsList>();
  list->Conversations = std::make_shared<Network::Corvane::JsonMsgConversationsList::List>();
  for (int i = 0; i < kConversations; ++i)
    list->Conversations->push_back(GuiTest::GridConversation(L"connection-" + std::to_wstring(i), uint32_t(i),
                                                             CorvaneCommon::IntercomConnectionState::Off, gain));
  return list;
}

float LastCellGain(QAbstractItemModel& model) {
  return model.data(model.index(kRows - 1, kColumns - 1), CrvDesktop::AbonentsTableModel::ChannelInGainRole)
      .toFloat();
}

void BM_ServerListOf200ToModel(benchmark::State& state) {
  testing_support::EnsureGuiApplication();
  auto rig = LoggedInRig();
  if (!rig) return state.SkipWithError("the client did not log in");
  QAbstractItemModel& model = *rig->manager->Model();
  Clock::time_point arrived;
  bool lastCell = false;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
    if (to.row() == kRows - 1 && to.column() == kColumns - 1) {
      arrived = Clock::now();
      lastCell = true;
    }
  });
  // Two lists made once, alternated, so that every pass changes every cell.
  const auto lists = std::make_pair(ServerList(0.25f), ServerList(0.5f));
  uint64_t passes = 0;
  for (auto _ : state) {
    const bool odd = passes++ % 2;
    const auto& list = odd ? lists.second : lists.first;
    const float expected = odd ? 0.5f : 0.25f;
    lastCell = false;
    const auto sent = Clock::now();
    if (!rig->server->PostToLinks(list)) return state.SkipWithError("the server could not send");
    if (!testing_support::ProcessEventsUntil([&] { return lastCell && LastCellGain(model) == expected; }, 20000))
      return state.SkipWithError("the list did not reach the model");
    state.SetIterationTime(std::chrono::duration<double>(arrived - sent).count());
  }
  state.SetLabel("\"conversations-list\" of 200 -> the last cell's dataChanged");
}
BENCHMARK(BM_ServerListOf200ToModel)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KeyPressToSocket(benchmark::State& state) {
  testing_support::EnsureGuiApplication();
  auto rig = LoggedInRig();
  if (!rig) return state.SkipWithError("the client did not log in");
  QAbstractItemModel& model = *rig->manager->Model();
  if (!rig->server->PostToLinks(ServerList(1.0f)) ||
      !testing_support::ProcessEventsUntil([&] { return LastCellGain(model) == 1.0f; }, 20000))
    return state.SkipWithError("the list did not reach the model");
  // The server never answers, so every press asks for the same change again.
  uint64_t presses = 0;
  for (auto _ : state) {
    const size_t before = rig->server->MessageCount();
    rig->bridge->changeSlotListenState(int(presses++ % kConversations));
    if (!rig->server->WaitUntil([&] { return rig->server->MessageCount() > before; }))
      return state.SkipWithError("the request did not reach the server");
  }
  state.SetLabel("listen key on the bridge -> \"intercom-gui-actions\" at the server");
}
BENCHMARK(BM_KeyPressToSocket)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
