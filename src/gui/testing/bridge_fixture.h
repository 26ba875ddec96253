#pragma once
// A real desktop brain over a temporary folder with a recording audio engine, optionally logged in
// on a fake JSON server on 127.0.0.1, and the QML bridge on it (GUI thread: the test's thread).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base_testing/temp_folder.h"
#include "desktop/connections_controller.h"
#include "desktop/desktop_brain.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "gui/qml_bridge.h"
#include "intercom/conversation_info.h"
#include "intercom_testing/fake_json_server.h"
#include "net/net_manager_multi.h"
#include "base/mutex.h"

namespace GuiTest {

class BridgeFixture : public ::testing::Test {
 protected:
  using FakeJsonServer = CrvClient::testing::FakeJsonServer;

  void SetUp() override;
  void TearDown() override;

  // A server on 127.0.0.1 and a configuration that points at it.
  void StartServer();
  CrvDesktop::DesktopConfig Config() const;
  // The brain (Init and, unless told not to, Start) and the bridge on it.
  void Make(const CrvDesktop::DesktopConfig& config, bool start = true);
  // Waits for the login at the server and the link at the client.
  void WaitLoggedIn();
  // The server sends the whole table; returns once the brain holds it.
  void ServerList(std::vector<CorvaneCommon::ConversationInfo> records);
  static CorvaneCommon::ConversationInfo Conversation(const wchar_t* id, const wchar_t* partner, uint32_t slot);

  // Runs fn on the brain thread after everything queued before it (the test waits; the bridge never does).
  void OnBrain(const std::function<void()>& fn) { ASSERT_TRUE(brain_->DoVoidFuncSync(fn)); }
  // Runs the GUI thread's queued work until pred holds.
  bool GuiUntil(const std::function<bool()>& pred);
  // Messages of one class the server received so far.
  template <class M>
  std::vector<std::shared_ptr<const M>> Received() const {
    std::vector<std::shared_ptr<const M>> out;
    for (const auto& m : server_->Messages())
      if (auto typed = std::dynamic_pointer_cast<const M>(m)) out.push_back(typed);
    return out;
  }
  template <class M>
  bool WaitReceived(size_t count) {
    return server_->WaitUntil([&] { return Received<M>().size() >= count; });
  }
  // Storage writes (key, operation) seen so far.
  std::vector<std::pair<std::wstring, std::wstring>> Writes();
  size_t WritesOf(const std::wstring& key, const std::wstring& operation);

  testing_support::TempFolder folder_;
  std::shared_ptr<DesktopTest::RecordingRtpAudioClient::Shared> engine_ =
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>();
  std::unique_ptr<Network::NetManagerMulti> serverNet_;
  std::unique_ptr<FakeJsonServer> server_;
  int port_ = 0;
  std::unique_ptr<CrvDesktop::DesktopBrain> brain_;
  std::unique_ptr<CrvDesktop::QmlBridge> bridge_;
  bool initialised_ = false, started_ = false;
  os::Mutex writesMutex_;
  std::vector<std::pair<std::wstring, std::wstring>> writes_;
};

}  // namespace GuiTest
