// Abonent grid costs: one connection update from event 25 on the brain thread to its dataChanged on
// the GUI thread (200 filled cells, 20 x 10) beside a bare QStandardItemModel cell update posted
// from the brain thread through the same GUI queue, and a 1024-connection reset on 32 x 32 from
// event 24 to the last cell's dataChanged.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QStandardItemModel>
#include <chrono>
#include <memory>

#include <functional>

#include "gui_testing/grid_rig.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using Clock = std::chrono::steady_clock;

CorvaneCommon::ConversationInfo Conversation(int n, float gain) {
  return GuiTest::GridConversation(L"connection-" + std::to_wstring(n), uint32_t(n),
                                   CorvaneCommon::IntercomConnectionState::Off, gain);
}

std::shared_ptr<const CrvDesktop::ConversationList> List(int size, float gain = 1.0f) {
  auto list = std::make_shared<CrvDesktop::ConversationList>();
  for (int i = 0; i < size; ++i) list->push_back(Conversation(i, gain));
  return list;
}

bool Until(const std::function<bool()>& pred) { return testing_support::ProcessEventsUntil(pred, 10000); }

void BM_ConnectionUpdateToDataChanged(benchmark::State& state) {
  testing_support::EnsureGuiApplication();
  GuiTest::GridRig rig(20, 10);
  if (!rig.ready) return state.SkipWithError("rig not ready");
  auto* model = rig.manager->Model();
  uint64_t changes = 0;
  Clock::time_point arrived;
  QObject::connect(model, &QAbstractItemModel::dataChanged, [&] {
    ++changes;
    arrived = Clock::now();
  });
  GuiTest::PostListReset(*rig.brain, List(200));
  if (!Until([&] { return model->data(model->index(9, 19), CrvDesktop::AbonentsTableModel::InitializedRole).toBool(); }))
    return state.SkipWithError("reset not applied");
  changes = 0;
  uint64_t updates = 0;
  float gain = 0.0f;
  for (auto _ : state) {
    // A new value for the cell at every pass (200 cells, 997 values).
    gain = 0.001f * float(updates % 997 + 1);
    auto changed = std::make_shared<CrvDesktop::ConversationList>();
    changed->push_back(Conversation(int(updates % 200), gain));
    const uint64_t before = changes;
    const auto sent = Clock::now();
    GuiTest::PostListUpdate(*rig.brain, changed);
    if (!Until([&] { return changes > before; })) return state.SkipWithError("no dataChanged");
    state.SetIterationTime(std::chrono::duration<double>(arrived - sent).count());
    ++updates;
    // Late extra signals of this update would show in the counter.
    QCoreApplication::processEvents();
  }
  state.counters["dataChanged_per_update"] = double(changes) / double(updates);
}
BENCHMARK(BM_ConnectionUpdateToDataChanged)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StandardItemModelCellUpdate(benchmark::State& state) {
  testing_support::EnsureGuiApplication();
  GuiTest::GridRig rig(20, 10);
  if (!rig.ready) return state.SkipWithError("rig not ready");
  QStandardItemModel model(10, 20);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 20; ++c) model.setItem(r, c, new QStandardItem(QStringLiteral("cell")));
  uint64_t changes = 0;
  Clock::time_point arrived;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] {
    ++changes;
    arrived = Clock::now();
  });
  auto poster = rig.bridge->guiQueue().poster();
  QStandardItemModel* target = &model;
  uint64_t updates = 0;
  float gain = 0.0f;
  for (auto _ : state) {
    // A new value for the cell at every pass (200 cells, 997 values).
    gain = 0.001f * float(updates % 997 + 1);
    const int n = int(updates % 200);
    const uint64_t before = changes;
    const auto sent = Clock::now();
    rig.brain->DoVoidFuncAsync([poster, target, n, gain] {
      poster([target, n, gain] { target->item(n / 20, n % 20)->setData(gain, Qt::UserRole + 23); });
    });
    if (!Until([&] { return changes > before; })) return state.SkipWithError("no dataChanged");
    state.SetIterationTime(std::chrono::duration<double>(arrived - sent).count());
    ++updates;
  }
  state.counters["dataChanged_per_update"] = double(changes) / double(updates);
}
BENCHMARK(BM_StandardItemModelCellUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Reset1024Connections(benchmark::State& state) {
  testing_support::EnsureGuiApplication();
  GuiTest::GridRig rig(32, 32);
  if (!rig.ready) return state.SkipWithError("rig not ready");
  auto* model = rig.manager->Model();
  // Two lists alternated: the model signals only cells that changed, so the same list twice would
  // signal nothing.
  const auto lists = std::make_pair(List(1024, 1.0f), List(1024, 0.5f));
  uint64_t passes = 0;
  Clock::time_point lastCell;
  bool done = false;
  QObject::connect(model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
    if (from == to && from.row() == 31 && from.column() == 31) {
      lastCell = Clock::now();
      done = true;
    }
  });
  for (auto _ : state) {
    done = false;
    const auto sent = Clock::now();
    GuiTest::PostListReset(*rig.brain, passes++ % 2 ? lists.second : lists.first);
    if (!Until([&] { return done; })) return state.SkipWithError("reset not applied");
    state.SetIterationTime(std::chrono::duration<double>(lastCell - sent).count());
  }
}
BENCHMARK(BM_Reset1024Connections)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
