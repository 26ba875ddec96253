// The real program in its windowed form (offscreen), copied into a temporary folder, logged in on a
// fake server on 127.0.0.1, then ended by SIGTERM like the operator closing the window.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base_testing/temp_folder.h"
#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "desktop/desktop_config.h"
#include "intercom/messages/json_msg_factory.h"
#include "intercom/messages/setup_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "net/net_manager_multi.h"
#include "net_testing/child_process.h"
#include "net_testing/net_test_log.h"
#include "net_testing/free_port.h"

namespace {

using namespace std::chrono_literals;
using Network::tls_testing::ChildProcess;

// Applies to the wait for the window and the wait for the exit separately, so these two can take
// up to 240 s together.
constexpr auto kLimit = 120s;

TEST(ProgramWindow, StartsOffscreenLogsInAndEndsInOrderOnSigterm) {
  Network::NetManagerOptions options;
  auto netLog = Network::net_testing::MakeLog(true, 0);
  options.log = netLog;
  Network::NetManagerMulti net(L"ProgramWindowServer", true, 1, false, options);
  CrvClient::testing::FakeJsonServer server(net, L"127.0.0.1", &Network::Corvane::JsonMsgFactory::Instance(), netLog);
  // The server starts before the configuration is written because its port, known only now, goes
  // into it.
  const int port = Network::net_testing::StartOnFreeLoopbackPort([&](int p) { return server.Start(p); });
  ASSERT_NE(port, 0);

  testing_support::TempFolder dir;
  // With an error code the link call reports failure instead of throwing, for example when the
  // folder is on another file system, and the copy takes over.
  std::error_code linked;  // a hard link where possible: the program is large
  std::filesystem::create_hard_link(ORV_PROGRAM_PATH, dir.File("orvalis"), linked);
  if (linked) std::filesystem::copy_file(ORV_PROGRAM_PATH, dir.File("orvalis"));
  std::filesystem::create_directories(dir.File("logs"));
  dir.Write("orvalis.log_settings.json", "{\"LogFolderPath\": \"logs\"}");
  {
    CrvDesktop::DesktopConfig config;
    config.InitNew(L"host", L"user@host");
    config.ServerSecureTCP = false;
    config.ServerIpAddrA1 = L"127.0.0.1";
    config.ServerJsonPortA = uint32_t(port);
    config.ServerJsonPortB = uint32_t(port);
    config.DesktopIpAddr1 = L"127.0.0.1";
    std::filesystem::create_directories(dir.File("storage/backup"));
    auto storage = Storage::KeyStorage::Create();
    auto filer = Storage::KeyStorageFiler::Create();
    // The folder names storage and storage-edit must match those in MakeBrainParams in main.cpp,
    // since the started program looks for its configuration under them.
    const int64_t index = filer->AddStorage(storage, dir.WFile("storage").c_str(), dir.WFile("storage/backup").c_str(),
                                            dir.WFile("storage-edit").c_str(), storage);
    ASSERT_GE(index, 0);
    storage->SetValue(L"DesktopConfig0", Storage::MakeValue(config), Storage::MakeOperationInfo(L"test"));
    // Values reach the disk through a write queue. It has to drain before the storage is removed
    // and the child starts, or the child could miss the configuration.
    ASSERT_TRUE(filer->WaitWriteQueueEmpty());
    filer->RemoveStorage(uint64_t(index));
  }

  ChildProcess run;
  // The checks below search the child's output for log records, which main sends to the console
  // only with --verbose.
  ASSERT_TRUE(run.Start({dir.File("orvalis"), "--verbose"}));
  ASSERT_TRUE(run.WaitForOutput("GuiController: window shown", kLimit)) << run.Output();
  // Waiting for the login message means that the signal arrives after the client has connected,
  // not in the middle of its start.
  ASSERT_TRUE(server.WaitUntil([&] {
    for (const auto& m : server.Messages())
      if (std::dynamic_pointer_cast<const Network::Corvane::JsonMsgLogin>(m)) return true;
    return false;
  }));
  ASSERT_TRUE(run.Signal(SIGTERM));
  // An unhandled SIGTERM would kill the process, so exit code 0 shows that main returned normally.
  EXPECT_EQ(run.WaitExit(kLimit), 0) << run.Output();
  const std::string out = run.Output();
  EXPECT_NE(out.find("GuiController: signal 15 received, closing the window"), std::string::npos) << out;
  EXPECT_NE(out.find("GUI returned  OK"), std::string::npos) << out;
  EXPECT_EQ(out.find("QML warning: "), std::string::npos) << out;
  EXPECT_EQ(out.find("qml:"), std::string::npos) << out;
  // main logs this text when it finds no display variable set, so its presence would mean the
  // child ran without a window.
  EXPECT_EQ(out.find("No display"), std::string::npos) << out;
}

}  // namespace
