#pragma once
// A started desktop brain logged in on a fake JSON server on 127.0.0.1, with the bridge and the
// connections manager on the calling (GUI) thread, for QML tests end to end; the probe lets QML send
// messages as the server and read what the server received, the cells make the server list cells.
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "base_testing/temp_folder.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "gui/connections_manager.h"
#include "gui_testing/server_cells.h"
#include "gui/qml_bridge.h"
#include "intercom/conversation_info.h"
#include "intercom_testing/fake_json_server.h"
#include "net/net_manager_multi.h"

class QQmlEngine;

namespace GuiTest {

class ServerProbe : public QObject {
  Q_OBJECT

 public:
  ServerProbe(CrvClient::testing::FakeJsonServer& server, CrvDesktop::DesktopBrain& brain,
              CrvDesktop::QmlBridge& bridge)
      : server_(server), brain_(brain), bridge_(bridge) {}

  // The client logged in and its link is up.
  Q_INVOKABLE bool loggedIn() const;
  // Sends one message, given as its JSON text, on every link; false when it is not a message.
  Q_INVOKABLE bool send(const QString& text);
  // Forgets what was received so far (counts and texts start again).
  Q_INVOKABLE void mark();
  // The texts of the messages so named received since the mark, oldest first.
  Q_INVOKABLE QStringList received(const QString& name) const;
  Q_INVOKABLE QStringList names() const;
  // Stores the configuration with another grid layout, as the settings screen would.
  Q_INVOKABLE void setLayout(int columns, int rows);
  // Hands the bridge a device's state with the engine's error text, as the GUI controller does.
  Q_INVOKABLE void setDeviceError(bool capture, const QString& text);

 private:
  CrvClient::testing::FakeJsonServer& server_;
  CrvDesktop::DesktopBrain& brain_;
  CrvDesktop::QmlBridge& bridge_;
  size_t base_ = 0;
};

struct ServerRig {
  // configure adjusts the configuration that points the client at the server.
  explicit ServerRig(const std::function<void(CrvDesktop::DesktopConfig&)>& configure = {});
  ~ServerRig();

  // The server sends the whole conversation list; true once the brain holds its last record.
  bool ServerList(std::vector<CorvaneCommon::ConversationInfo> records);

  // The engine's singletons, the bridge "QmlBridge" and the grid model "AbonentsTableModel", and its
  // context properties, the probe "server" and the cells "cells".
  void ExposeTo(QQmlEngine& engine);

  testing_support::TempFolder folder;
  std::unique_ptr<Network::NetManagerMulti> serverNet;
  std::unique_ptr<CrvClient::testing::FakeJsonServer> server;
  std::unique_ptr<CrvDesktop::DesktopBrain> brain;
  std::unique_ptr<CrvDesktop::QmlBridge> bridge;
  std::unique_ptr<CrvDesktop::ConnectionsManager> manager;
  std::unique_ptr<ServerProbe> probe;
  std::unique_ptr<ServerCells> cells;
  std::vector<Sync::SubscriptionHandle> handles;
  uint64_t connectionListener = 0;
  bool initialised = false, ready = false;
};

}  // namespace GuiTest
