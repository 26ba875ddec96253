#pragma once
// The connections manager and its abonent table model on a real brain (BridgeFixture), fed with
// "conversations-list" and "conversations-list-update" texts parsed by the message factory and
// applied to the brain's operator view; a model tester checks every change, and dataChanged is recorded.
#include <QtTest/QAbstractItemModelTester>

#include <memory>
#include <string>
#include <vector>

#include "base_testing/fake_clock.h"
#include "gui/connections_manager.h"
#include "gui_testing/bridge_fixture.h"

namespace GuiTest {

class GridFixture : public BridgeFixture {
 protected:
  struct Change {
    int row, column;
    QList<int> roles;
  };
  struct Conv {
    std::string id;
    std::vector<int> pageSlots;  // empty: no PageSlot
    std::string partner = "";
    std::string name = "";
    std::string self = "Off";
    std::string partnerState = "Off";
    std::string extra = "";  // more members, with a leading comma
    std::string refType = "Abonent";
    std::string selfMode = "Any";
  };

  void TearDown() override;
  // Config with the layout and a 1 s free-channel timeout; started brain; event 30 subscribed as
  // the GUI controller does.
  void Build(uint32_t columns = 4, uint32_t rows = 3, bool openDialer = false, bool withServer = false);
  static std::string Json(const Conv& c);
  static std::string Array(const std::vector<Conv>& list);
  void Reset(const std::vector<Conv>& list);
  void Update(const std::vector<Conv>& changed, const std::vector<std::string>& removed = {});
  // Runs the brain's queued work and then the GUI thread's.
  void Settle();
  void WriteConfig(const CrvDesktop::DesktopConfig& config);
  CrvDesktop::DesktopConfig StoredConfig();

  QVariant At(int row, int column, int role) const { return model_->data(model_->index(row, column), role); }
  int InitializedCells() const;
  std::vector<Change> ChangesAt(int row, int column) const;

  testing_support::FakeClock clock_;
  std::unique_ptr<CrvDesktop::ConnectionsManager> manager_;
  CrvDesktop::AbonentsTableModel* model_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  std::vector<Change> changes_;
  std::vector<std::string> log_;  // "data", "clear", "reset" in order
  std::vector<Sync::SubscriptionHandle> handles_;
};

}  // namespace GuiTest
