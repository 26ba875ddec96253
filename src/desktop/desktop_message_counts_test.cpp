// A count a server gives sizes nothing beyond what its message holds: through the whole core, a
// "setup" that claims ten million channels leaves the client answering its server, stopping when
// asked and holding the memory it held.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base_testing/process_memory.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "core/key_storage_filer.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "desktop_testing/fake_intercom_server.h"
#include "desktop_testing/recording_core.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "json_transport/json_msg.h"
#include "net/ipv4_adapter_table.h"
#include "platform/net_adapters.h"

namespace {

using namespace CrvDesktop;

using testing_support::PeakResidentBytes;

class MessageCounts : public testing::Test {
 protected:
  void TearDown() override {
    if (!brain_) return;
    brain_->Stop();
    brain_->Deinit();
  }

  void StartBrain(int jsonPort) {
    brain_ = DesktopTest::MakeRecordingCore(
        folder_.wpath(), {{L"DesktopConfig0", Storage::MakeValue(DesktopTest::LoopbackConfig(jsonPort))}},
        engine_, Storage::KeyStorageFiler::Create(Storage::FilerTiming{}));
    ASSERT_TRUE(brain_->Init().IsOk());
    ASSERT_TRUE(brain_->Start().IsOk());
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<DesktopTest::RecordingRtpAudioClient::Shared> engine_ =
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>();
  std::unique_ptr<DesktopBrain> brain_;
};

TEST_F(MessageCounts, AHugeChannelCountLeavesTheLinkAndTheStopServed) {
  std::atomic<size_t> metrics{0};
  DesktopTest::FakeIntercomServer::Options options;
  options.setup = LR"({"max-chans":10000000})";
  DesktopTest::FakeIntercomServer server(options);
  server.onMessage = [&](const Network::JsonMsg& message) {
    if (message.GetName() == L"metrics") metrics.fetch_add(1);
  };
  ASSERT_TRUE(server.Start().IsOk());
  const uint64_t peakBefore = PeakResidentBytes();
  ASSERT_NO_FATAL_FAILURE(StartBrain(server.JsonPort()));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Logins() >= 1; }));

  // The "setup" once more, so that the request surely follows one on the link.
  server.SendSetup();
  ASSERT_TRUE(server.Post(std::make_shared<Network::JsonMsgGetMetrics>()));
  // Ten million channels per field would keep the client from answering for a minute.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return metrics.load() >= 1; }, std::chrono::seconds(10)))
      << "the client did not answer \"get_metrics\"";
  // Tables of ten million entries would take gigabytes; the whole core takes a fraction of this.
  EXPECT_LT(PeakResidentBytes(), peakBefore + (256u << 20));

  const auto asked = std::chrono::steady_clock::now();
  brain_->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
}

}  // namespace
