#pragma once
// A started desktop brain without a server, the bridge and the connections manager on the calling
// (GUI) thread; the probe hands lists to the brain's operator view from QML.
#include <QtCore/QObject>

#include <memory>
#include <vector>

#include "base_testing/temp_folder.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_events.h"
#include "gui/connections_manager.h"
#include "gui/qml_bridge.h"

namespace GuiTest {

CorvaneCommon::ConversationInfo GridConversation(const std::wstring& id, uint32_t slot,
                                                 CorvaneCommon::IntercomConnectionState self, float gain);

// Any thread: the brain applies the list to its operator view, as it does with a server's list.
void PostListReset(CrvDesktop::DesktopBrain& brain, std::shared_ptr<const CrvDesktop::ConversationList> list);
void PostListUpdate(CrvDesktop::DesktopBrain& brain, std::shared_ptr<const CrvDesktop::ConversationList> changed,
                    std::shared_ptr<const CrvDesktop::AbonentRefList> removed = nullptr);

class GridProbe : public QObject {
  Q_OBJECT

 public:
  explicit GridProbe(CrvDesktop::DesktopBrain& brain) : brain_(brain) {}
  // Slot 0: Listen and Speak (shown as Dialog); slot 1: one connection in Off.
  Q_INVOKABLE void resetList();
  // A new input gain of slot 1's connection.
  Q_INVOKABLE void changeGainOfSlot1(double gain);

 private:
  CrvDesktop::DesktopBrain& brain_;
};

// Compressed PCM at 16 kHz whose packets hold one sample of one channel: it runs on one channel, and
// its settings fail on two.
media::AudioFormat MonoOnlyFormat();

struct GridRig {
  // timeEvents: the brain's second and minute ticks run, as in the program (benches of idle CPU).
  GridRig(uint32_t columns = 4, uint32_t rows = 3, bool timeEvents = false);
  ~GridRig();

  // Hands the stored desktop configuration to the bridge, as the GUI controller does at start.
  void LoadStoredDesktopConfig();
  // Stores the desktop configuration with a format that runs on one channel and not on two
  // (compressed PCM whose packets hold one sample of one channel), then hands it to the bridge.
  void StoreMonoOnlyFormat();

  testing_support::TempFolder folder;
  std::unique_ptr<CrvDesktop::DesktopBrain> brain;
  std::unique_ptr<CrvDesktop::QmlBridge> bridge;
  std::unique_ptr<CrvDesktop::ConnectionsManager> manager;
  std::unique_ptr<GridProbe> probe;
  std::vector<Sync::SubscriptionHandle> handles;
  bool initialised = false, ready = false;
};

}  // namespace GuiTest
