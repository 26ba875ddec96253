#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base_log/environment.h"
#include "base_log_testing/recording_sniffer.h"
#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_records.h"
#include "desktop_testing/fake_intercom_server.h"
#include "desktop_testing/logged_brain_test.h"
#include "desktop_testing/recording_core.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "desktop_testing/server_links_fixture.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/core_messages.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/setup_messages.h"
#include "intercom/messages/sip_status_messages.h"
#include "json/parsing_builder.h"
#include "media/audio_codec_sync.h"
#include "media/opus_parameters.h"
#include "net/ipv4_adapter_table.h"
#include "net/net_manager_multi.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tls_test_support.h"
#include "platform/net_adapters.h"
#include "rtp/rtp_param_rules.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"

namespace {

using namespace CrvDesktop;
using namespace Network::Corvane;
using CorvaneCommon::IntercomConnectionState;

// Every write of one key with the operation name it carried (empty for none).
class WriteLog {
 public:
  void Attach(::Core::BaseBrain& brain, const std::wstring& key) {
    brain.DoVoidFuncSync([&] {
      brain.GetStorage()->AddKeyChangeListener(key, [this](const Storage::NotifyBatch& batch) {
        for (const auto& change : batch) names_.push_back(change.Info ? change.Info->Operation : L"");
      });
    });
  }
  // Read on the brain thread or after a DoVoidFuncSync.
  const std::vector<std::wstring>& Names() const { return names_; }

 private:
  std::vector<std::wstring> names_;
};

// A message of the given name with its keys written as given, values no typed message would hold.
class RawMessage : public Network::JsonMsg {
 public:
  RawMessage(const wchar_t* name, const wchar_t* keys) : JsonMsg(name) {
    EXPECT_TRUE(JSON::ParseText(keys, keys_));
  }
  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo result = JsonMsg::Serialize(target);
    keys_.ForEachItem([&target](const std::wstring& key, const JSON::Value& value) { target[key] = value; });
    return result;
  }

 private:
  JSON::Value keys_;
};

// The whole application core on a stored configuration, with a recording audio engine and no
// adapters; not yet initialised.
std::unique_ptr<DesktopBrain> MakeBrain(const testing_support::TempFolder& folder, const DesktopConfig& config,
                                        std::shared_ptr<DesktopTest::RecordingRtpAudioClient::Shared> engine,
                                        CrvClient::AbonentJsonClientSettings client = {}) {
  return DesktopTest::MakeRecordingCore(folder.wpath(), {{L"DesktopConfig0", Storage::MakeValue(config)}},
                                        std::move(engine), nullptr, std::move(client));
}

class IncomingMessagesTest : public DesktopTest::ServerLinksFixture {
 protected:
  void SetUp() override {
    ServerLinksFixture::SetUp();
    if (HasFatalFailure()) return;
    Make(Config());
    WaitLinksUp();
    stateWrites_.Attach(*brain_, L"DesktopConnectionState0");
    configWrites_.Attach(*brain_, L"DesktopConfig0");
  }

  static std::shared_ptr<JsonMsgConnect> Connect(int32_t rtpPort, uint32_t rate, uint32_t role) {
    auto m = std::make_shared<JsonMsgConnect>();
    m->RtpPort = rtpPort;
    m->SamplingRate = rate;
    m->RedundRole = role;
    return m;
  }
  size_t SetupsSent() {
    size_t n = 0;
    for (const auto& name : recorder_->Sent()) n += name == L"setup" ? 1 : 0;
    return n;
  }

  WriteLog stateWrites_;
  WriteLog configWrites_;
  WriteLog preferenceWrites_;
};

uint32_t Ip(int a, int b, int c, int d) {
  return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}

// As shipped no own address is set: voice uses the adapter address facing the servers (in the login
// and for the RTP receiver) as long as none is set; an address the operator sets is used instead.
class VoiceAddressTest : public IncomingMessagesTest {
 protected:
  void SetUp() override { ServerLinksFixture::SetUp(); }
};

TEST_F(VoiceAddressTest, AnUnsetOwnAddressIsTheOneFacingTheServers) {
  adapters_ = [] {
    return Ipv4AdapterTable(
        std::vector<platform::NetAdapter>{{"eth0", true, {{Ip(10, 1, 2, 5), Ip(255, 255, 255, 0)}}, {}},
                                          {"lo", true, {{Ip(127, 0, 0, 1), Ip(255, 0, 0, 0)}}, {}, true}});
  };
  DesktopConfig config = Config();
  config.DesktopIpAddr1.clear();
  ASSERT_FALSE(config.AutoSelfIpEnabled);
  Make(config);
  WaitLinksUp();
  ASSERT_TRUE(WaitCount<JsonMsgLogin>(kA1, 1));
  const auto login = Of<JsonMsgLogin>(*servers_[kA1]).back();
  EXPECT_EQ(login->RtpAddr, L"127.0.0.1");
  EXPECT_EQ(login->RtpAddr2, L"127.0.0.1");  // the reserve 127.0.0.2 faces the loopback too
  EXPECT_EQ(login->MacAddr, L"02:00:00:00:00:01");
  FromServer(kA1, Connect(7000, 48000, 0));
  EXPECT_EQ(StoredState()->ClientIpAddr1, L"127.0.0.1");
  EXPECT_EQ(StoredState()->ClientIpAddr2, L"127.0.0.1");
  EXPECT_TRUE(log_->Contains(
      L"DesktopServerMessageController: Voice uses the own address 127.0.0.1, the one facing the server"))
      << Dumps();
  // The stored configuration keeps its empty address.
  EXPECT_EQ(StoredConfig()->DesktopIpAddr1, L"");

  // Once the operator sets one (the links then leave from it), that one is used.
  config.DesktopIpAddr1 = L"127.0.0.5";
  StoreConfig(config);
  ASSERT_TRUE(WaitCount<JsonMsgLogin>(kA1, 2)) << Dumps();
  EXPECT_EQ(Of<JsonMsgLogin>(*servers_[kA1]).back()->RtpAddr, L"127.0.0.5");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return client_->GetClientStates(nullptr) == 3; }));
  FromServer(kA1, Connect(7000, 48000, 0));
  EXPECT_EQ(StoredState()->ClientIpAddr1, L"127.0.0.5");
  EXPECT_EQ(StoredState()->ClientIpAddr2, L"127.0.0.1");
}

TEST_F(IncomingMessagesTest, ConnectMarksTheLinkConnectedAndTheLastServerDecidesTheActiveOne) {
  FromServer(kA1, Connect(7000, 48000, 0));
  auto state = StoredState();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->ConnectedToServer);
  EXPECT_EQ(state->ActiveServerRtpPort, 7000u);
  EXPECT_EQ(state->SamplingRate, 48000u);
  EXPECT_EQ(state->ActiveServer, 0);
  EXPECT_EQ(state->ActiveServerIpAddr1, kHosts[kA1]);
  EXPECT_EQ(state->ActiveServerIpAddr2, kHosts[kA2]);
  EXPECT_EQ(state->ClientIpAddr1, L"127.0.0.1");
  EXPECT_EQ(state->ClientIpAddr2, L"");
  EXPECT_EQ(state->ClientRtpPort, 5004u);
  EXPECT_EQ(stateWrites_.Names(),
            std::vector<std::wstring>{L"DesktopServerMessageController::_HandleServerSetup"});

  // The same again, also over the other link of server A: nothing to write.
  FromServer(kA1, Connect(7000, 48000, 0));
  FromServer(kA2, Connect(7000, 48000, 0));
  EXPECT_EQ(stateWrites_.Names().size(), 1u);

  // Server B answers last: its role and addresses win.
  FromServer(kB1, Connect(7002, 48000, 1));
  state = StoredState();
  EXPECT_EQ(state->ActiveServer, 1);
  EXPECT_EQ(state->ActiveServerRtpPort, 7002u);
  EXPECT_EQ(state->ActiveServerIpAddr1, kHosts[kB1]);
  EXPECT_EQ(state->ActiveServerIpAddr2, L"");
  EXPECT_EQ(stateWrites_.Names().size(), 2u);
  EXPECT_EQ(configWrites_.Names().size(), 0u);
  EXPECT_EQ(SetupsSent(), 0u);
}

TEST_F(IncomingMessagesTest, ASetupBeforeAnyConnectIsAppliedAndAnEqualValueWritesNothing) {
  auto setup = std::make_shared<JsonMsgSetup>();
  setup->GainIn = {0.5f};
  setup->GainOut = {0.25f};
  setup->NominalLevel = -20.0f;
  setup->SilenceCountThr = 7;
  setup->Enabled = true;
  setup->ChanEnabled = {true};
  setup->StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverTcp;
  setup->RtpIoSyncProfile = Corvane::Core::RtpIoSyncParams{1, 7};
  setup->DeviceName = L"Renamed by server";
  setup->ChanName = {std::wstring(L"Desk operator")};
  FromServer(kA1, setup);

  const auto state = StoredState();
  EXPECT_FALSE(state->ConnectedToServer);
  EXPECT_EQ(state->InputGain, 0.5f);
  EXPECT_EQ(state->OutputGain, 0.25f);
  EXPECT_EQ(state->NominalLevel, -20.0f);
  EXPECT_EQ(state->SilenceCountThreshold, 7u);
  EXPECT_TRUE(state->Enabled);
  EXPECT_TRUE(state->AbonentEnabled);
  EXPECT_EQ(state->StreamingProtocol, CorvaneCommon::StreamingProtocol::RtpOverTcp);
  EXPECT_EQ(state->RtpIoSyncParams, (Corvane::Core::RtpIoSyncParams{1, 7}));
  const auto config = StoredConfig();
  EXPECT_EQ(config->ClientName, L"Renamed by server");
  EXPECT_EQ(config->AbonentName, L"Desk operator");
  EXPECT_EQ(stateWrites_.Names().size(), 1u);
  EXPECT_EQ(configWrites_.Names(),
            std::vector<std::wstring>{L"DesktopServerMessageController::_HandleServerSetup"});
  // Both writes were the controller's own: no "setup" answers them.
  EXPECT_EQ(SetupsSent(), 0u);

  auto same = std::make_shared<JsonMsgSetup>();
  same->GainIn = {0.5f};
  FromServer(kA1, same);
  EXPECT_EQ(stateWrites_.Names().size(), 1u);
  EXPECT_EQ(configWrites_.Names().size(), 1u);
  EXPECT_EQ(SetupsSent(), 0u);
}

// Corrected values go back to the server that sent them, once: the same values again, which the
// validation corrects the same way, leave the record as it is.
TEST_F(IncomingMessagesTest, RtpValuesOutOfRangeAreCorrectedLoggedStoredAndToldToTheirServerOnce) {
  auto setup = std::make_shared<JsonMsgSetup>();
  setup->UseOwnRtpQueueParams = true;
  setup->RtpDelay = 100000;
  setup->RtpDelayMax = 200000;
  setup->RtpAudioDataLength = 7;
  // What the record's own rules make of these values.
  DesktopConfig expected = Config();
  expected.UseOwnRtpQueueParams = true;
  expected.RtpQueueParams.RecvDelay = 100000;
  expected.RtpQueueParams.RecvDelayMax = 200000;
  expected.RtpAudioDataLength = 7;
  const uint32_t errors = expected.ValidateRtpParams();
  ASSERT_NE(errors, 0u);
  const std::wstring logged =
      L"DesktopServerMessageController: Rtp parameters validated with errors: " + CorvaneCommon::RtpParamsErrorsToString(errors);

  FromServer(kB1, setup);
  const auto config = StoredConfig();
  EXPECT_EQ(config->RtpQueueParams, expected.RtpQueueParams);
  EXPECT_EQ(config->RtpAudioDataLength, expected.RtpAudioDataLength);
  EXPECT_EQ(log_->Count(logged), 1) << cmn::WideToUtf8(log_->Dump());
  bool atLevel0 = false;
  for (const auto& [level, text, at] : log_->Entries())
    atLevel0 = atLevel0 ||
               (level == 0 && text.find(L"Rtp parameters validated with errors: ") != std::wstring::npos);
  EXPECT_TRUE(atLevel0);

  // One corrected "setup", to server B; the stored change itself does not echo.
  ASSERT_TRUE(WaitCount<JsonMsgSetup>(kB1, 1));
  const auto back = Of<JsonMsgSetup>(*servers_[kB1]).back();
  EXPECT_EQ(back->RtpDelay, expected.RtpQueueParams.RecvDelay);
  EXPECT_EQ(back->RtpDelayMax, expected.RtpQueueParams.RecvDelayMax);
  EXPECT_EQ(back->RtpAudioDataLength, expected.RtpAudioDataLength);
  EXPECT_EQ(configWrites_.Names().size(), 1u);

  // The server says it again, as a server that insists does: nothing is stored, logged or sent.
  FromServer(kB1, setup);
  FromServer(kB1, setup);
  // A message that comes after any "setup" the client could still send.
  FromServer(kB1, std::make_shared<Network::JsonMsgGetMetrics>());
  ASSERT_TRUE(WaitNamed(kB1, L"metrics", 1));
  EXPECT_EQ(configWrites_.Names().size(), 1u);
  EXPECT_EQ(log_->Count(logged), 1);
  for (size_t i = 0; i < servers_.size(); ++i)
    EXPECT_EQ(Of<JsonMsgSetup>(*servers_[i]).size(), i == kB1 ? 1u : 0u) << i;
  EXPECT_EQ(SetupsSent(), 0u);
}

// Two servers that name other formats, each with a value the client corrects: every message changes
// the stored format, yet each server is told its correction once while its links live. A value that
// needs another correction is told once more, and so is the first correction after a new login.
TEST_F(IncomingMessagesTest, ACorrectionIsToldToEachServerOnceWhateverTheOtherChanges) {
  const auto named = [](media::AudioCodecType codec, uint32_t delay) {
    auto m = std::make_shared<JsonMsgSetup>();
    m->RtpAudioCodecType = codec;
    m->RtpDelay = delay;
    return m;
  };
  // The "setup" messages that reached A's main address and B, and the correction lines, once a
  // message from each server has come after any "setup" the client could still send it.
  const auto expectTold = [&](size_t toA, size_t toB, int lines) {
    for (size_t server : {kA1, kB1}) {
      const size_t before = CountNamed(*servers_[server], L"metrics");
      FromServer(server, std::make_shared<Network::JsonMsgGetMetrics>());
      ASSERT_TRUE(WaitNamed(server, L"metrics", before + 1));
    }
    EXPECT_EQ(Of<JsonMsgSetup>(*servers_[kA1]).size(), toA);
    EXPECT_EQ(Of<JsonMsgSetup>(*servers_[kA2]).size(), 0u);
    EXPECT_EQ(Of<JsonMsgSetup>(*servers_[kB1]).size(), toB);
    EXPECT_EQ(log_->Count(L"DesktopServerMessageController: Rtp parameters validated with errors: "), lines)
        << cmn::WideToUtf8(log_->Dump());
  };

  for (int round = 0; round < 4; ++round) {
    FromServer(kA1, named(media::OPUS, 5));
    FromServer(kB1, named(media::PCM16Fixed, 5));
  }
  expectTold(1, 1, 2);
  // Each message was stored as it came: the format flipped every time, the delay stayed corrected.
  EXPECT_EQ(configWrites_.Names().size(), 8u);
  EXPECT_EQ(StoredConfig()->RtpAudioFormat.GetCodecType(), media::PCM16Fixed);
  EXPECT_EQ(StoredConfig()->RtpQueueParams.RecvDelay, 50u);

  // Server A names another value that needs correcting, on either of its links: told once more.
  FromServer(kA1, named(media::OPUS, 7));
  FromServer(kA2, named(media::PCM16Fixed, 7));
  FromServer(kB1, named(media::PCM16Fixed, 5));
  expectTold(2, 1, 3);

  // Server B's link logs in again: its first correction is told again, even one that leaves the
  // stored record as it is.
  const size_t logins = Of<JsonMsgLogin>(*servers_[kB1]).size();
  servers_[kB1]->Stop();
  ASSERT_TRUE(servers_[kB1]->Start(port_).IsOk());
  ASSERT_TRUE(WaitCount<JsonMsgLogin>(kB1, logins + 1)) << Dumps();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return client_->GetClientStates(nullptr) == 3; }));
  const size_t writes = configWrites_.Names().size();
  FromServer(kB1, named(media::PCM16Fixed, 5));
  FromServer(kB1, named(media::PCM16Fixed, 5));
  expectTold(2, 2, 4);
  EXPECT_EQ(configWrites_.Names().size(), writes);
  EXPECT_EQ(recorder_->Reconnects(), 0);
}

// A server learns what runs: told its correction again once what it last heard or said has changed,
// never again for the same values on the same footing.
class WhatAServerLastHeard : public IncomingMessagesTest {
 protected:
  static std::shared_ptr<JsonMsgSetup> Delay(uint32_t delay) {
    auto m = std::make_shared<JsonMsgSetup>();
    m->RtpDelay = delay;
    return m;
  }
  // The delays of the "setup" messages a server's link got.
  std::vector<uint32_t> DelaysSentTo(size_t server) {
    std::vector<uint32_t> out;
    for (const auto& m : Of<JsonMsgSetup>(*servers_[server])) out.push_back(m->RtpDelay.value_or(0));
    return out;
  }
  // Once a later message of every server has come, any "setup" sent before it has arrived too.
  void Settled() {
    for (size_t server : {kA1, kA2, kB1}) {
      const size_t before = CountNamed(*servers_[server], L"metrics");
      FromServer(server, std::make_shared<Network::JsonMsgGetMetrics>());
      ASSERT_TRUE(WaitNamed(server, L"metrics", before + 1));
    }
  }
};

// Values that needed no correction in between: the same out-of-range value is told again.
TEST_F(WhatAServerLastHeard, ValuesNeedingNoCorrectionInBetween) {
  FromServer(kA1, Delay(5));
  FromServer(kA1, Delay(5));
  FromServer(kA1, Delay(100));
  EXPECT_EQ(StoredConfig()->RtpQueueParams.RecvDelay, 100u);
  FromServer(kA1, Delay(5));
  FromServer(kA1, Delay(5));
  ASSERT_NO_FATAL_FAILURE(Settled());
  EXPECT_EQ(DelaysSentTo(kA1), (std::vector<uint32_t>{50, 50}));
  EXPECT_EQ(StoredConfig()->RtpQueueParams.RecvDelay, 50u);
  EXPECT_EQ(log_->Count(L"DesktopServerMessageController: Rtp parameters validated with errors: "), 2);
}

// The operator's values went to every server; A, answering with its own, is told what runs once.
TEST_F(WhatAServerLastHeard, AnOperatorsChangeInBetween) {
  FromServer(kA1, Delay(5));
  DesktopConfig changed = *StoredConfig();
  changed.RtpQueueParams.RecvDelay = 80;
  changed.RtpQueueParams.RecvDelayMax = 160;
  StoreConfig(changed);
  ASSERT_TRUE(WaitCount<JsonMsgSetup>(kA1, 2));
  FromServer(kA1, Delay(5));
  FromServer(kA1, Delay(5));
  ASSERT_NO_FATAL_FAILURE(Settled());
  EXPECT_EQ(DelaysSentTo(kA1), (std::vector<uint32_t>{50, 80, 50}));
  EXPECT_EQ(DelaysSentTo(kB1), (std::vector<uint32_t>{80}));
  const auto last = Of<JsonMsgSetup>(*servers_[kA1]).back();
  EXPECT_EQ(last->RtpDelayMax, 100u);
  EXPECT_EQ(StoredConfig()->RtpQueueParams.RecvDelay, 50u);
}

// Two processes behind server A's two addresses, each with its own value and message ids: each is
// told its correction once, however often they take turns.
TEST_F(WhatAServerLastHeard, TwoProcessesBehindOneServersAddresses) {
  for (int round = 0; round < 4; ++round) {
    FromServer(kA1, Delay(5));
    FromServer(kA2, Delay(7));
  }
  ASSERT_NO_FATAL_FAILURE(Settled());
  EXPECT_EQ(DelaysSentTo(kA1), (std::vector<uint32_t>{50}));
  EXPECT_EQ(DelaysSentTo(kA2), (std::vector<uint32_t>{50}));
  EXPECT_TRUE(DelaysSentTo(kB1).empty());
}

// A sampling rate beyond the audio engine's is refused: the connection keeps its rate, with one
// line however often the server names it.
TEST_F(IncomingMessagesTest, ASamplingRateBeyondTheEnginesIsRefused) {
  FromServer(kA1, Connect(6800, 16000, 0));
  FromServer(kA1, Connect(6800, 4294967295u, 0));
  FromServer(kA1, Connect(6800, 192001, 0));
  FromServer(kA1, Connect(6800, 192001, 0));
  EXPECT_EQ(StoredState()->SamplingRate, 16000u);
  EXPECT_EQ(log_->Count(L"sampling-rate 4294967295 from the server at "), 1);
  EXPECT_EQ(log_->Count(L"refused (8000 to 192000 Hz); it keeps 16000"), 2);
  FromServer(kA1, Connect(6800, 48000, 0));
  EXPECT_EQ(StoredState()->SamplingRate, 48000u);
}

// A "connect" without a usable rate is rejected by its reader: the line names the field and the value
// as given, and the connection is left as it was.
TEST_F(IncomingMessagesTest, AConnectWithoutARateIsRejectedWithALineNamingIt) {
  auto* links = dynamic_cast<testing_support::FakeProcessLog*>(clientLog_.get());
  ASSERT_TRUE(links);
  const struct {
    const wchar_t* keys;
    const wchar_t* line;
  } cases[] = {
      {LR"({"rtp-port":7000,"sampling-rate":0})", L"wrong 'connect' message! sampling-rate 0"},
      {LR"({"rtp-port":7000,"sampling-rate":-1})",
       L"wrong 'connect' message! sampling-rate -1 is not a whole number from 0 to "
       L"4294967295"},
      {LR"({"rtp-port":7000,"sampling-rate":1.5})",
       L"wrong 'connect' message! sampling-rate 1.5 is not a whole number from 0 to "
       L"4294967295"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(servers_[kA1]->PostToLinks(std::make_shared<RawMessage>(L"connect", c.keys)));
    const std::wstring line = L"Can not create JsonMsg: " + std::wstring(c.line);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return links->Count(line) == 1; })) << Dumps();
  }
  EXPECT_FALSE(StoredState()->ConnectedToServer);
  EXPECT_EQ(stateWrites_.Names().size(), 0u);
}

// A value the reader of "setup" could not take is left out, with one line per link naming the key,
// the value as given and the server; the same again on that link writes nothing until it logs in
// again.
TEST_F(IncomingMessagesTest, ValuesTheReaderCouldNotTakeAreLoggedOncePerLink) {
  const DesktopConfig before = *StoredConfig();
  const std::wstring kNotUInt32 = L" refused (not a whole number from 0 to 4294967295)";
  const struct {
    const wchar_t* keys;
    const wchar_t* named;  // the key and the value as the line gives them
  } cases[] = {
      {LR"({"rtp-delay":-5})", L"rtp-delay -5"},
      {LR"({"rtp-delay":50.5})", L"rtp-delay 50.5"},
      {LR"({"rtp-delay":"abc"})", L"rtp-delay \"abc\""},
      {LR"({"rtp-delay":true})", L"rtp-delay true"},
      {LR"({"rtp-audio-data-length":-20})", L"rtp-audio-data-length -20"},
  };
  const auto line = [&](const wchar_t* named, size_t server) {
    return L"\"setup\": " + std::wstring(named) + L" from the server at " + kHosts[server] + L":" +
           std::to_wstring(port_) + kNotUInt32;
  };
  for (const auto& c : cases) {
    for (size_t server : {kA1, kA1, kA2, kA2})
      FromServer(server, std::make_shared<RawMessage>(L"setup", c.keys));
    EXPECT_EQ(log_->Count(line(c.named, kA1)), 1) << Dumps();
    EXPECT_EQ(log_->Count(line(c.named, kA2)), 1);
  }
  const DesktopConfig after = *StoredConfig();
  EXPECT_EQ(after.RtpQueueParams, before.RtpQueueParams);
  EXPECT_EQ(after.RtpAudioDataLength, before.RtpAudioDataLength);
  EXPECT_TRUE(configWrites_.Names().empty());

  // A new login on A's main link: its line is written again there, not on the other link.
  const size_t logins = Of<JsonMsgLogin>(*servers_[kA1]).size();
  servers_[kA1]->Stop();
  ASSERT_TRUE(servers_[kA1]->Start(port_).IsOk());
  ASSERT_TRUE(WaitCount<JsonMsgLogin>(kA1, logins + 1)) << Dumps();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return client_->GetClientStates(nullptr) == 3; }));
  for (size_t server : {kA1, kA2}) FromServer(server, std::make_shared<RawMessage>(L"setup", cases[4].keys));
  EXPECT_EQ(log_->Count(line(cases[4].named, kA1)), 2) << Dumps();
  EXPECT_EQ(log_->Count(line(cases[4].named, kA2)), 1);
}

// A server taking turns between refused values logs each of them once per link however long it goes
// on; a value that runs in between lets them be logged again.
TEST_F(IncomingMessagesTest, RefusedValuesInTurnAreLoggedOncePerLinkEach) {
  const auto setup = [](const std::wstring& keys) {
    return std::make_shared<RawMessage>(L"setup", keys.c_str());
  };
  const auto connect = [](uint32_t rate) { return Connect(6800, rate, 0); };
  const struct {
    const char* name;
    std::function<std::shared_ptr<Network::JsonMsg>(int)> refused;  // the one value or the other
    std::function<std::shared_ptr<Network::JsonMsg>()> runs;
    std::function<std::wstring(int)> named;  // as the value's line names it
  } cases[] = {
      {"codec",
       [&](int i) {
         return setup(i ? LR"({"rtp-audio-codec-type":"Nope"})" : LR"({"rtp-audio-codec-type":"Bogus"})");
       },
       [&] { return setup(LR"({"rtp-audio-codec-type":"PCM16Fixed"})"); },
       [](int i) { return std::wstring(L"rtp-audio-codec-type ") + (i ? L"\"Nope\"" : L"\"Bogus\""); }},
      {"rate", [&](int i) { return connect(i ? 500000 : 400000); }, [&] { return connect(16000); },
       [](int i) { return std::wstring(L"sampling-rate ") + (i ? L"500000" : L"400000"); }},
      {"delay", [&](int i) { return setup(i ? LR"({"rtp-delay":-6})" : LR"({"rtp-delay":-5})"); },
       [&] { return setup(LR"({"rtp-delay":15})"); },
       [](int i) { return std::wstring(L"rtp-delay ") + (i ? L"-6" : L"-5"); }},
  };
  const auto line = [&](const std::wstring& named, size_t server) {
    return named + L" from the server at " + kHosts[server] + L":" + std::to_wstring(port_) + L" refused";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 100; ++i)
      for (size_t server : {kA1, kB1}) FromServer(server, c.refused(i % 2));
    for (size_t server : {kA1, kB1})
      for (int value : {0, 1}) EXPECT_EQ(log_->Count(line(c.named(value), server)), 1) << Dumps();
    FromServer(kA1, c.runs());
    FromServer(kA1, c.refused(0));
    FromServer(kB1, c.refused(0));
    EXPECT_EQ(log_->Count(line(c.named(0), kA1)), 2);
    EXPECT_EQ(log_->Count(line(c.named(0), kB1)), 1);
  }
}

// A gain in a conversation list beyond what its field holds gets one line per link and value, as a
// "setup"'s values do.
TEST_F(IncomingMessagesTest, ConversationValuesTheReaderCouldNotTakeAreLogged) {
  const auto list = [](const wchar_t* name, const wchar_t* inGain) {
    return std::make_shared<RawMessage>(name, (LR"({"Abonent":{"Id":1},"Conversations":[{"InGain":)" +
                                               std::wstring(inGain) + LR"(,"OutGain":"abc"}]})")
                                                  .c_str());
  };
  FromServer(kA1, list(L"conversations-list", L"1e39"));
  FromServer(kA1, list(L"conversations-list-update", L"1e39"));
  FromServer(kA1, list(L"conversations-list-update", L"-2e39"));
  FromServer(kA1, list(L"conversations-list", L"1e39"));
  const std::wstring server =
      std::wstring(L" from the server at ") + kHosts[kA1] + L":" + std::to_wstring(port_);
  EXPECT_EQ(
      log_->Count(L"\"conversations-list\": InGain 1e39" + server + L" refused (not a number a float holds)"),
      1)
      << Dumps();
  EXPECT_EQ(log_->Count(L"OutGain \"abc\"" + server), 1);
  EXPECT_EQ(log_->Count(L"\"conversations-list-update\": InGain -2e39" + server), 1);
  EXPECT_EQ(log_->Count(L"InGain "), 2);
}

// A codec the server names without its settings: another codec gets its own settings, not those of
// the codec before; the stored codec named again keeps the stored settings. Either way the format
// goes to the audio engine and no link logs in again.
TEST_F(IncomingMessagesTest, ACodecNamedWithoutSettingsKeepsTheStoredOnesAndMakesNoLogin) {
  // A new message each time: server A's copies of one message over its two links count once.
  const auto opus = [] {
    auto m = std::make_shared<JsonMsgSetup>();
    m->RtpAudioCodecType = media::OPUS;
    m->StretchBufferType = uint32_t(CorvaneCommon::StretchBufferType::Soxr);
    return m;
  };
  FromServer(kA1, opus());
  auto config = StoredConfig();
  EXPECT_EQ(config->RtpAudioFormat.GetCodecType(), media::OPUS);
  ASSERT_TRUE(config->RtpAudioFormat.GetCodecParameters());
  EXPECT_TRUE(config->RtpAudioFormat.GetCodecParameters()->IsEqual(*media::ReadCodecParameters(media::OPUS, nullptr)));
  EXPECT_EQ(config->RtpQueueParams.StretchBuffer.Type, CorvaneCommon::StretchBufferType::Soxr);
  EXPECT_TRUE(log_->Contains(L"DesktopServerMessageController: RTP audio format named by the server at "));

  // Settings of its own, then the codec named again without them: they stay.
  auto settings = std::make_shared<JsonMsgSetup>();
  settings->RtpAudioCodecType = media::OPUS;
  settings->RtpAudioCodecParams = media::CreateCodecParameters(media::OPUS);
  settings->RtpAudioCodecParams->AsOpus()->Bitrate = 32000;
  FromServer(kA1, settings);
  const size_t writes = configWrites_.Names().size();
  FromServer(kA2, opus());
  EXPECT_EQ(configWrites_.Names().size(), writes);
  EXPECT_TRUE(StoredConfig()->RtpAudioFormat.GetCodecParameters()->IsEqual(*settings->RtpAudioCodecParams));

  // Back to 16-bit PCM: no settings left over from the codec before.
  auto pcm = std::make_shared<JsonMsgSetup>();
  pcm->RtpAudioCodecType = media::PCM16Fixed;
  FromServer(kB1, pcm);
  config = StoredConfig();
  EXPECT_EQ(config->RtpAudioFormat.GetCodecType(), media::PCM16Fixed);
  EXPECT_FALSE(config->RtpAudioFormat.GetCodecParameters());
  EXPECT_EQ(recorder_->Reconnects(), 0);
  EXPECT_EQ(SetupsSent(), 0u);
}

TEST_F(IncomingMessagesTest, DisablingTheAbonentAsksForALoginOnlyAfterTheServerAskedForOne) {
  DesktopConnectionState enabled = *StoredState();
  enabled.AbonentEnabled = true;
  StoreState(enabled);
  // A new message each time: a second copy of one message id is dropped as a duplicate.
  auto disable = [] {
    auto m = std::make_shared<JsonMsgSetup>();
    m->ChanEnabled = {false};
    return m;
  };
  FromServer(kA1, disable());
  EXPECT_FALSE(StoredState()->AbonentEnabled);
  EXPECT_TRUE(GuiEvents<UserAuthorizationServerRequestEvent>().empty());

  StoreState(enabled);
  auto ask = std::make_shared<JsonMsgUserAuthorization>();
  ask->NeedAuthorize = true;
  ask->ShowLastLiteral = true;
  FromServer(kA1, ask);
  FromServer(kA1, disable());
  const auto events = GuiEvents<UserAuthorizationServerRequestEvent>();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->NeedAuthorize, true);
  EXPECT_EQ(events[0]->ShowLastLiteral, true);
  EXPECT_FALSE(events[0]->HideLiterals);
  const auto& relogin = *events[1];
  EXPECT_EQ(relogin.NeedAuthorize, true);
  EXPECT_FALSE(relogin.Login || relogin.Password || relogin.NewPassword || relogin.NeedChangePassword ||
               relogin.AuthorizationalResult || relogin.Error || relogin.ShowLastLiteral ||
               relogin.HideLiterals);
}

TEST_F(IncomingMessagesTest, ServerModeChangesTheActiveServerOnlyInRedundancyMode) {
  auto mode = [](uint32_t m, uint32_t role) {
    auto msg = std::make_shared<Network::Corvane::Core::JsonMsgServerMode>();
    msg->Mode = m;
    msg->RedundancyRole = role;
    return msg;
  };
  FromServer(kA1, mode(1, 1));
  FromServer(kA1, mode(2, 0));  // already server A
  EXPECT_TRUE(stateWrites_.Names().empty());

  FromServer(kA1, mode(2, 1));
  auto state = StoredState();
  EXPECT_EQ(state->ActiveServer, 1);
  EXPECT_EQ(state->ActiveServerIpAddr1, kHosts[kB1]);
  EXPECT_EQ(stateWrites_.Names(),
            std::vector<std::wstring>{L"DesktopServerMessageController::_HandleServerMsgServerMode"});
  EXPECT_EQ(recorder_->Reconnects(), 0);

  // Without a record: a cleared one is written and every link connects again.
  OnBrain([&] { brain_->GetStorage()->SetValue(L"DesktopConnectionState0", nullptr, nullptr); });
  FromServer(kA1, mode(2, 1));
  ASSERT_TRUE(StoredState());
  EXPECT_EQ(StoredState()->ActiveServer, 0);
  EXPECT_EQ(stateWrites_.Names().back(), L"DesktopServerMessageController::_CreateRtpConnectionState");
  EXPECT_EQ(recorder_->Reconnects(), 1);
}

TEST_F(IncomingMessagesTest, ListsReachTheTableAndTheGuiAndSessionInfoIsCopied) {
  auto list = std::make_shared<JsonMsgConversationsList>();
  list->Conversations = std::make_shared<JsonMsgConversationsList::List>(2);
  (*list->Conversations)[0].ConnectionId = L"c0";
  (*list->Conversations)[1].ConnectionId = L"c1";
  CorvaneCommon::PageSlotInfo slot;
  slot.Type = CorvaneCommon::SlotType::Slot;
  slot.Slots = {4};
  (*list->Conversations)[1].PageSlot = slot;
  FromServer(kA1, list);
  auto resets = GuiEvents<AbonentListResetEvent>();
  ASSERT_EQ(resets.size(), 1u);
  ASSERT_TRUE(resets[0]->Conversations);
  EXPECT_EQ(resets[0]->Conversations->size(), 2u);
  OnBrain([&] { EXPECT_EQ(connections_.getSlotConnections(4).size(), 1u); });

  auto update = std::make_shared<JsonMsgConversationsListUpdate>();
  update->Conversations = std::make_shared<JsonMsgConversationsList::List>(1);
  (*update->Conversations)[0].ConnectionId = L"c2";
  update->DeletedConversations = std::make_shared<std::vector<CorvaneCommon::IntercomAbonentRef>>(
      1, CorvaneCommon::IntercomAbonentRef{CorvaneCommon::AbonentType::Abonent, L"c1"});
  FromServer(kA1, update);
  auto updates = GuiEvents<AbonentListUpdatedEvent>();
  ASSERT_EQ(updates.size(), 1u);
  ASSERT_TRUE(updates[0]->Conversations && updates[0]->DeletedConversations);
  EXPECT_EQ((*updates[0]->Conversations)[0].ConnectionId, L"c2");
  EXPECT_EQ((*updates[0]->DeletedConversations)[0].Id, L"c1");
  OnBrain([&] {
    EXPECT_TRUE(connections_.getSlotConnections(4).empty());
    EXPECT_TRUE(connections_.getConnectionSelfState(L"c2").has_value());
  });

  auto info = std::make_shared<JsonMsgAbonentSipSessionInfo>();
  info->SessionInfo.Self.Id = L"sip-1";
  FromServer(kA1, info);
  auto sessions = GuiEvents<AbonentSipSessionInfoUpdatedEvent>();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]->SessionInfo->Self.Id, L"sip-1");
}

TEST_F(IncomingMessagesTest, DeviceSettingsWriteOnlyWhatDiffersAndTurnTheGainControllerOff) {
  DesktopConfig withAgc = Config();
  withAgc.AudioProcessorInfo.GainControllerEnabled = true;
  withAgc.DisableAutoGainControl = false;
  StoreConfig(withAgc);
  const size_t before = configWrites_.Names().size();

  auto same = std::make_shared<JsonMsgIntercomDeviceSettings>();
  same->AllowOffPartner = withAgc.AllowOffPartner;
  same->FreeChannelInactivityTimeoutSec = withAgc.FreeChannelInactivityTimeoutSec;
  same->Server1AudioLogPath = withAgc.Server1AudioLogPath;
  same->DisableAutoGainControl = false;
  FromServer(kA1, same);
  EXPECT_EQ(configWrites_.Names().size(), before);

  auto settings = std::make_shared<JsonMsgIntercomDeviceSettings>();
  settings->AllowChannelWiseSpeakerGain = true;
  settings->AllowChannelWiseMicGain = true;
  settings->AllowOffPartner = true;
  settings->FreeChannelInactivityTimeoutSec = 30;
  settings->EnableAudioLogging = true;
  settings->WriteAudioLogsToRootFolder = true;
  settings->Server1AudioLogPath = L"logs/a";
  settings->Server2AudioLogPath = L"logs/b";
  settings->DisableAutoGainControl = true;
  FromServer(kA1, settings);
  const auto config = StoredConfig();
  EXPECT_TRUE(config->AllowChannelWiseSpeakerGain && config->AllowChannelWiseMicGain &&
              config->AllowOffPartner);
  EXPECT_EQ(config->FreeChannelInactivityTimeoutSec, 30u);
  EXPECT_TRUE(config->EnableAudioLogging && config->WriteAudioLogsToRootFolder &&
              config->DisableAutoGainControl);
  EXPECT_EQ(config->Server1AudioLogPath, L"logs/a");
  EXPECT_EQ(config->Server2AudioLogPath, L"logs/b");
  EXPECT_FALSE(config->AudioProcessorInfo.GainControllerEnabled);
  ASSERT_EQ(configWrites_.Names().size(), before + 1);
  EXPECT_EQ(configWrites_.Names().back(),
            L"DesktopServerMessageController::_HandleServerMsgIntercomDeviceSettings");
}

TEST_F(IncomingMessagesTest, UserAuthorizationPostsTheFirstCaseThatAppliesAndStoresASuccessfulLogin) {
  UserPreferences preferences;
  preferences.AbonentLogin = L"old";
  OnBrain([&] {
    brain_->GetStorage()->SetTypedValue(L"UserPreferences0", Storage::MakeValue(preferences),
                                        Storage::MakeOperationInfo(L"test"));
  });
  preferenceWrites_.Attach(*brain_, L"UserPreferences0");

  auto nothing = std::make_shared<JsonMsgUserAuthorization>();
  nothing->NeedAuthorize = false;
  FromServer(kA1, nothing);
  EXPECT_TRUE(GuiEvents<UserAuthorizationServerRequestEvent>().empty());

  auto change = std::make_shared<JsonMsgUserAuthorization>();
  change->NeedChangePassword = true;
  change->Login = L"ignored";
  FromServer(kA1, change);

  auto accepted = [] {
    auto m = std::make_shared<JsonMsgUserAuthorization>();
    m->AuthorizationalResult = true;
    m->Login = L"operator7";
    return m;
  };
  FromServer(kA1, accepted());
  FromServer(kA1, accepted());  // same login again: posted, not written

  auto refused = std::make_shared<JsonMsgUserAuthorization>();
  refused->AuthorizationalResult = false;
  refused->Error = L"wrong password";
  FromServer(kA1, refused);

  const auto events = GuiEvents<UserAuthorizationServerRequestEvent>();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0]->NeedChangePassword, true);
  EXPECT_FALSE(events[0]->Login || events[0]->NeedAuthorize);
  EXPECT_EQ(events[1]->AuthorizationalResult, true);
  EXPECT_EQ(events[1]->Error, std::wstring());
  EXPECT_FALSE(events[1]->Login);
  EXPECT_EQ(events[3]->AuthorizationalResult, false);
  EXPECT_EQ(events[3]->Error, L"wrong password");
  EXPECT_EQ(Stored<UserPreferences>(L"UserPreferences0")->AbonentLogin, L"operator7");
  OnBrain([&] {
    EXPECT_EQ(
        preferenceWrites_.Names(),
        std::vector<std::wstring>{L"DesktopServerMessageController::_HandleServerMsgUserAuthorization"});
  });

  // No stored preferences: a successful login posts nothing.
  OnBrain([&] { brain_->GetStorage()->SetValue(L"UserPreferences0", nullptr, nullptr); });
  FromServer(kA1, accepted());
  EXPECT_EQ(GuiEvents<UserAuthorizationServerRequestEvent>().size(), 4u);
}

TEST_F(IncomingMessagesTest, EveryServerMessageIsTracedWithItsLinkAndName) {
  FromServer(kB1, Connect(7000, 48000, 1));
  EXPECT_EQ(log_->Count(L": server has said: connect"), 1) << cmn::WideToUtf8(log_->Dump());
}

// The whole application core: the brain's own client and controller against one loopback server,
// with a recording audio engine behind the brain's storage reactions.
class DesktopBrainWithServer : public testing::Test {
 protected:
  void SetUp() override {
    serverLog_ = Network::net_testing::MakeLog(true, 0);
    Network::NetManagerOptions options;
    options.log = serverLog_;
    serverNet_ = std::make_unique<Network::NetManagerMulti>(L"ConnectServerSide", true, 1, false, options);
    server_ = std::make_unique<CrvClient::testing::FakeJsonServer>(
        *serverNet_, L"127.0.0.1", &Network::Corvane::JsonMsgFactory::Instance(), serverLog_);
    port_ = Network::net_testing::StartOnFreeLoopbackPort([&](int p) { return server_->Start(p); });
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    StopBrain();
    brain_.reset();
    server_.reset();
    serverNet_.reset();
  }

  // A brain with a new configuration pointed at the server (by name: the address RTP is accepted
  // from is the link's peer), logged in, its engine's calls cleared.
  void StartBrain(uint32_t channels = 2) {
    DesktopConfig config;
    config.InitNew(L"h", L"u");
    config.ServerSecureTCP = false;
    config.ServerIpAddrA1 = L"localhost";
    config.ServerJsonPortA = uint32_t(port_);
    config.ServerJsonPortB = uint32_t(port_);  // no default TLS port left for the start-up repair to see
    config.RtpAudioFormat.SetNumChans(channels);
    brain_ = MakeBrain(folder_, config, engine_);
    ASSERT_TRUE(brain_->Init().IsOk());
    // After the brain's own controller, so the count follows its handling.
    brain_->Subscribe(CrvClient::EventIdServerTcpMessage, [this](const Sync::Event&) { ++handled_; });
    ASSERT_TRUE(brain_->Start().IsOk());
    ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Links().empty(); }));
    ASSERT_TRUE(server_->WaitUntil([&] { return Logins() >= 1; }));
    engine_->Clear();
  }
  void StopBrain() {
    if (!brain_ || stopped_) return;
    stopped_ = true;
    brain_->Stop();
    brain_->Deinit();
  }
  size_t Logins() {
    size_t n = 0;
    for (const auto& m : server_->Messages()) n += m->GetName() == L"login" ? 1 : 0;
    return n;
  }
  static std::shared_ptr<JsonMsgConnect> Connect(uint32_t rate = 16000) {
    auto m = std::make_shared<JsonMsgConnect>();
    m->RtpPort = 7000;
    m->SamplingRate = rate;
    m->RedundRole = 0;
    return m;
  }
  std::vector<Network::RtpIoInfo> Resets() {
    os::MutexLock lock(engine_->mutex);
    return engine_->rtpResets;
  }

  std::shared_ptr<testing_support::FakeProcessLog> serverLog_;
  std::unique_ptr<Network::NetManagerMulti> serverNet_;
  std::unique_ptr<CrvClient::testing::FakeJsonServer> server_;
  int port_ = 0;
  testing_support::TempFolder folder_;
  std::atomic<int> handled_{0};  // outlives the brain that counts into it
  std::shared_ptr<DesktopTest::RecordingRtpAudioClient::Shared> engine_ =
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>();
  std::unique_ptr<DesktopBrain> brain_;
  bool stopped_ = false;
};

TEST_F(DesktopBrainWithServer, AConnectReconfiguresTheAudioEngineOnceForIdenticalConnects) {
  ASSERT_NO_FATAL_FAILURE(StartBrain());
  ASSERT_TRUE(server_->PostToLinks(Connect()));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Resets().empty(); }));
  std::optional<DesktopConnectionState> state;
  std::optional<DesktopConfig> stored;
  ASSERT_TRUE(brain_->DoVoidFuncSync([&] {
    state = brain_->GetStorage()->GetValue<DesktopConnectionState>(L"DesktopConnectionState0")->Record();
    stored = brain_->GetStorage()->GetValue<DesktopConfig>(L"DesktopConfig0")->Record();
  }));
  EXPECT_TRUE(state->ConnectedToServer);
  EXPECT_EQ(state->ActiveServerIpAddr1, L"localhost");
  EXPECT_EQ(state->ActiveServerRtpPort, 7000u);
  const Corvane::Core::ClientRtpParams expected = brain_->MakeClientRtpParams(*stored, *state);
  std::vector<Network::RtpIoInfo> resets = Resets();
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].SendTransport, expected.SendTransport);
  EXPECT_EQ(resets[0].AcceptedSenders, std::vector<Network::SockAddr>{Network::SockAddr(L"127.0.0.1", 0)});
  EXPECT_EQ(resets[0].RtpFormat.GetSampleFreq(), 16000u);

  // The same connect again: nothing is written, so the engine is left alone.
  ASSERT_TRUE(server_->PostToLinks(Connect()));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return handled_.load() == 2; }));
  StopBrain();
  EXPECT_EQ(Resets().size(), 1u);
}

// The whole application core against the fake server: a changed RTP port or own address goes out in
// a new login, the server's list fills the grid again, and the audio engine then receives where that
// login said and sends to the server's RTP port.
TEST(DesktopBrainNetworkChange, VoiceMovesToThePortAndAddressOfTheNewLogin) {
  constexpr size_t kAbonents = 20;
  const struct {
    const char* field;
    std::function<void(DesktopConfig&)> change;
  } cases[] = {
      {"DesktopRtpPort", [](DesktopConfig& c) { c.DesktopRtpPort = 5006; }},
      {"DesktopIpAddr1", [](DesktopConfig& c) { c.DesktopIpAddr1 = L"127.0.0.5"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    os::Mutex mutex;
    std::vector<std::pair<std::wstring, int32_t>> logins;  // each login's RTP address and port
    DesktopTest::FakeIntercomServer::Options options;
    for (size_t i = 0; i < kAbonents; ++i) options.abonents.push_back(L"Abonent " + std::to_wstring(i));
    DesktopTest::FakeIntercomServer server(options);
    server.onMessage = [&](const Network::JsonMsg& message) {
      if (const auto* login = dynamic_cast<const JsonMsgLogin*>(&message)) {
        os::MutexLock lock(mutex);
        logins.emplace_back(login->RtpAddr, login->RtpPort);
      }
    };
    ASSERT_TRUE(server.Start().IsOk());

    DesktopConfig config;
    config.InitNew(L"h", L"u");
    config.ServerSecureTCP = false;
    config.ServerIpAddrA1 = L"127.0.0.1";
    config.ServerJsonPortA = config.ServerJsonPortB = uint32_t(server.JsonPort());
    config.DesktopIpAddr1 = L"127.0.0.1";
    config.DesktopRtpPort = 5004;
    testing_support::TempFolder folder;
    auto engine = std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>();
    const std::unique_ptr<DesktopBrain> made = MakeBrain(folder, config, engine);
    DesktopBrain& brain = *made;
    ASSERT_TRUE(brain.Init().IsOk());
    ASSERT_TRUE(brain.Start().IsOk());

    const auto filled = [&] {
      size_t n = 0;
      EXPECT_TRUE(brain.DoVoidFuncSync([&] { n = brain.GetConnectionsController()->occupiedSlots().size(); }));
      return n;
    };
    // The engine's last RTP set-up receives on own:port and sends to the server's RTP port.
    const auto voiceAt = [&](const std::wstring& own, uint32_t port) {
      os::MutexLock lock(engine->mutex);
      if (engine->rtpResets.empty()) return false;
      const Network::RtpIoInfo& rtp = engine->rtpResets.back();
      return rtp.RecvTransport.IpAddress1 == Network::SockAddr(own, int(port)) &&
             rtp.SendTransport.IpAddress1 == Network::SockAddr(L"127.0.0.1", server.RtpPort());
    };
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return server.Logins() == 1 && filled() == kAbonents && voiceAt(L"127.0.0.1", 5004); }));

    ASSERT_TRUE(brain.DoVoidFuncSync([&] {
      config = brain.GetStorage()->GetValue<DesktopConfig>(L"DesktopConfig0")->Record();
      c.change(config);
      brain.GetStorage()->SetTypedValue(L"DesktopConfig0", Storage::MakeValue(config),
                                        Storage::MakeOperationInfo(L"test"));
    }));
    // The change emptied the grid at once; the new login brings its list.
    ASSERT_TRUE(testing_support::WaitUntil([&] {
      return server.Logins() == 2 && filled() == kAbonents && voiceAt(config.DesktopIpAddr1, config.DesktopRtpPort);
    })) << server.Logins() << " logins, " << filled() << " slots";
    {
      os::MutexLock lock(mutex);
      ASSERT_EQ(logins.size(), 2u);
      EXPECT_EQ(logins.back().first, config.DesktopIpAddr1);
      EXPECT_EQ(logins.back().second, int32_t(config.DesktopRtpPort));
    }
    std::optional<DesktopConnectionState> state;
    ASSERT_TRUE(brain.DoVoidFuncSync([&] {
      state = brain.GetStorage()->GetValue<DesktopConnectionState>(L"DesktopConnectionState0")->Record();
    }));
    EXPECT_TRUE(state->ConnectedToServer);
    EXPECT_EQ(state->ClientRtpPort, config.DesktopRtpPort);
    EXPECT_EQ(state->ClientIpAddr1, config.DesktopIpAddr1);
    brain.Stop();
    brain.Deinit();
  }
}

// A "connect" that names a codec and leaves its settings out: the engine gets the stream once,
// complete (never the codec before the connection), with the codec's settings, which its coders take.
class CodecInConnect : public DesktopBrainWithServer,
                       public testing::WithParamInterface<std::pair<media::AudioCodecType, uint32_t>> {};

TEST_P(CodecInConnect, ReachesTheEngineOnceCompleteWithTheCodecsSettings) {
  const auto [codec, rate] = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartBrain(1));
  auto connect = Connect(rate);
  connect->RtpAudioCodecType = codec;
  ASSERT_TRUE(server_->PostToLinks(connect));
  // The brain has handled the connect: the engine has heard all it will of it.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return handled_.load() == 1; }));
  ASSERT_TRUE(brain_->DoVoidFuncSync([] {}));
  StopBrain();
  // A codec a server names is no reason to log in again.
  EXPECT_EQ(Logins(), 1u);
  const std::vector<Network::RtpIoInfo> resets = Resets();
  ASSERT_FALSE(resets.empty());
  for (const Network::RtpIoInfo& reset : resets) EXPECT_TRUE(reset.RtpFormat.IsValid());
  EXPECT_EQ(resets.size(), 1u);
  const media::AudioFormat& format = resets.back().RtpFormat;
  EXPECT_EQ(format.GetCodecType(), codec);
  EXPECT_EQ(format.GetSampleFreq(), rate);
  ASSERT_TRUE(format.GetCodecParameters());
  const auto encoder = media::CreateAudioStreamEncoderSync(codec);
  const auto decoder = media::CreateAudioStreamDecoderSync(codec);
  ASSERT_TRUE(encoder && decoder);
  EXPECT_TRUE(encoder->Init(format));
  EXPECT_TRUE(decoder->Init(format));
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecInConnect,
                         testing::Values(std::pair{media::OPUS, 16000u},
                                         std::pair{media::CompressedPCM, 16000u}),
                         [](const auto& info) {
                           return cmn::WideToUtf8(media::AudioCodecTypeToString(info.param.first));
                         });

// A rate the engine does not run, in the first "connect" and in a later one: voice goes on at the
// configured format's rate, then at the connection's, with one line for each.
class RefusedRateInConnect : public DesktopBrainWithServer, public testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    DesktopBrainWithServer::SetUp();
    sniffing_ = EnvironmentRef().Get()->GetDebugLog()->AddSniffer(&sniffer_);
  }
  void TearDown() override {
    DesktopBrainWithServer::TearDown();
    EnvironmentRef().Get()->GetDebugLog()->RemoveSniffer(sniffing_);
  }
  size_t Logged(const std::wstring& part) const {
    size_t n = 0;
    for (const auto& text : sniffer_.Texts()) n += text.find(part) != std::wstring::npos ? 1 : 0;
    return n;
  }
  // The brain has handled `count` server messages and the engine heard all it will of them.
  void Handled(int count) {
    ASSERT_TRUE(testing_support::WaitUntil([&] { return handled_.load() == count; }));
    ASSERT_TRUE(brain_->DoVoidFuncSync([] {}));
  }
  uint32_t StoredRate() {
    uint32_t rate = 0;
    EXPECT_TRUE(brain_->DoVoidFuncSync([&] {
      rate = brain_->GetStorage()->GetValue<DesktopConnectionState>(L"DesktopConnectionState0")->SamplingRate;
    }));
    return rate;
  }

  testing_support::RecordingSniffer sniffer_;
  uint64_t sniffing_ = 0;
};

TEST_P(RefusedRateInConnect, VoiceRunsAtTheEnginesRate) {
  const uint32_t rate = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartBrain());
  const std::wstring refused =
      L"DesktopConnectionState: sampling-rate " + std::to_wstring(rate) + L" from the server at 127.0.0.1:";
  const auto lines = [&](const wchar_t* outcome) {
    return testing_support::WaitUntil([&] { return Logged(refused) >= 1 && Logged(outcome) >= 1; });
  };

  // The first: the configured format's rate.
  ASSERT_TRUE(server_->PostToLinks(Connect(rate)));
  ASSERT_NO_FATAL_FAILURE(Handled(1));
  EXPECT_EQ(StoredRate(), 16000u);
  std::vector<Network::RtpIoInfo> resets = Resets();
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets.back().RtpFormat.GetSampleFreq(), 16000u);
  EXPECT_TRUE(lines(L" refused (8000 to 192000 Hz); it takes the configured 16000"));

  // A later one: the connection's rate, the engine left as it runs.
  ASSERT_TRUE(server_->PostToLinks(Connect(48000)));
  ASSERT_TRUE(server_->PostToLinks(Connect(rate)));
  ASSERT_TRUE(server_->PostToLinks(Connect(rate)));
  ASSERT_NO_FATAL_FAILURE(Handled(4));
  EXPECT_EQ(StoredRate(), 48000u);
  resets = Resets();
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_EQ(resets.back().RtpFormat.GetSampleFreq(), 48000u);
  EXPECT_TRUE(lines(L" refused (8000 to 192000 Hz); it keeps 48000"));
  StopBrain();
  EXPECT_EQ(Logged(refused), 2u);
}

INSTANTIATE_TEST_SUITE_P(Rates, RefusedRateInConnect, testing::Values(1u, 10u, 7999u, 192001u, 400000u));

// Servers that disagree, with each other or with what the client corrects, through the whole core
// and the fake servers while the client's clock runs ten reconnect periods: the client follows their
// messages one for one and adds no login, "setup" or write of its own; the audio engine runs what is
// stored.
struct Disagreement {
  const char* name;
  DesktopTest::FakeIntercomServer::Options a;
  std::optional<DesktopTest::FakeIntercomServer::Options> b;
  bool repeatSetup = false;  // the servers say their "setup" again every period
  // The operator's change of the stored configuration, in the fifth period.
  std::function<void(DesktopConfig&)> operatorChange;
  size_t logins = 1;  // per server
  // "setup" messages the client sends to A and B, and writes of the configuration record: at most.
  // A server that is sent any is told its correction, once, with one line in the log.
  size_t setupsA = 0, setupsB = 0, writes = 0;
  // The stored configuration and connection state at the end.
  std::function<void(const DesktopConfig&, const DesktopConnectionState&)> check;
  // Another process behind A's second address, with its own message ids; the "setup" messages it
  // gets, at most.
  std::optional<DesktopTest::FakeIntercomServer::Options> a2;
  size_t setupsA2 = 0;
  // Lines refusing a server's value, at most.
  size_t refusals = 0;
};

void PrintTo(const Disagreement& d, std::ostream* out) { *out << d.name; }

// answerAfter: the server answers each "setup" of the client with its own, this long after.
DesktopTest::FakeIntercomServer::Options Server(const wchar_t* codec = L"", const wchar_t* params = L"",
                                                const wchar_t* setup = L"", bool answerSetup = false,
                                                std::chrono::milliseconds answerAfter = {}) {
  DesktopTest::FakeIntercomServer::Options o;
  o.codec = codec;
  o.codecParams = params;
  o.setup = setup;
  o.answerSetup = answerSetup;
  o.answerDelay = answerAfter;
  return o;
}

// Late enough for the other server's message to come between the client's "setup" and the answer.
constexpr std::chrono::milliseconds kLate{100};

int32_t OpusBitrate(const DesktopConfig& c) {
  const auto params = c.RtpAudioFormat.GetCodecParameters();
  return params && params->AsOpus() ? params->AsOpus()->Bitrate : -1;
}

class ServersDisagree : public DesktopTest::LoggedBrainTest<Disagreement> {
 protected:
  static constexpr auto kPeriod = std::chrono::seconds(5);

  std::unique_ptr<DesktopTest::FakeIntercomServer> StartServer(DesktopTest::FakeIntercomServer::Options o,
                                                               const wchar_t* host, uint32_t role) {
    o.host = host;
    o.role = role;
    auto server = std::make_unique<DesktopTest::FakeIntercomServer>(o);
    server->onMessage = [this](const Network::JsonMsg&) { received_.fetch_add(1); };
    EXPECT_TRUE(server->Start().IsOk());
    return server;
  }

  template <class T>
  std::optional<T> Stored(const wchar_t* key) {
    std::optional<T> out;
    EXPECT_TRUE(brain_->DoVoidFuncSync([&] {
      if (auto v = brain_->GetStorage()->GetValue<T>(key)) out = v->Record();
    }));
    return out;
  }
  size_t Resets() {
    os::MutexLock lock(engine_->mutex);
    return engine_->rtpResets.size();
  }
  size_t Writes() {
    size_t n = 0;
    EXPECT_TRUE(brain_->DoVoidFuncSync([&] { n = configWrites_.Names().size(); }));
    return n;
  }
  // Until nothing has moved for a while: messages either way, writes, engine resets. A client in a
  // loop never settles; the counts then tell.
  void Settle() {
    const auto snapshot = [&] {
      return std::array<size_t, 4>{received_.load(), handled_.load(), Writes(), Resets()};
    };
    auto last = snapshot();
    int quiet = 0;
    for (int i = 0; i < 200 && quiet < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      const auto now = snapshot();
      quiet = now == last ? quiet + 1 : 0;
      last = now;
    }
  }

  size_t CorrectionLines() const { return Logged(L"Rtp parameters validated with errors: "); }
  // Lines naming a server's value as it came and what became of it (a correction's says "(from").
  size_t RefusalLines() const { return Logged(L" from the server at "); }

  testing_support::FakeClock clock_{testing_support::FakeClock::UtcTime(std::chrono::seconds(1765000000))};
  testing_support::TempFolder folder_;
  std::atomic<size_t> received_{0};  // by the servers
  std::atomic<size_t> handled_{0};   // by the brain
  WriteLog configWrites_;
  std::shared_ptr<DesktopTest::RecordingRtpAudioClient::Shared> engine_ =
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>();
};

TEST_P(ServersDisagree, TheClientFollowsThemOneForOne) {
  const Disagreement& d = GetParam();
  auto a = StartServer(d.a, L"127.0.0.1", 0);
  std::unique_ptr<DesktopTest::FakeIntercomServer> a2, b;
  if (d.a2) {
    DesktopTest::FakeIntercomServer::Options second = *d.a2;
    second.jsonPort = a->JsonPort();
    a2 = StartServer(second, L"127.0.0.2", 0);
  }
  if (d.b) b = StartServer(*d.b, L"127.0.0.3", 1);

  DesktopConfig config;
  config.InitNew(L"h", L"u");
  config.ServerSecureTCP = false;
  config.ServerIpAddrA1 = L"127.0.0.1";
  config.ServerJsonPortA = uint32_t(a->JsonPort());
  config.ServerIpAddrA2 = a2 ? L"127.0.0.2" : L"";
  config.ServerIpAddrB1 = b ? L"127.0.0.3" : L"";
  config.ServerJsonPortB = uint32_t(b ? b->JsonPort() : a->JsonPort());
  config.DesktopIpAddr1 = L"127.0.0.1";
  config.DesktopRtpPort = 5004;
  CrvClient::AbonentJsonClientSettings client;
  client.clock = &clock_;
  client.reconnectPeriod = kPeriod;
  brain_ = MakeBrain(folder_, config, engine_, client);
  ASSERT_TRUE(brain_->Init().IsOk());
  brain_->Subscribe(CrvClient::EventIdServerTcpMessage, [this](const Sync::Event&) { handled_.fetch_add(1); });
  configWrites_.Attach(*brain_, L"DesktopConfig0");
  ASSERT_TRUE(brain_->Start().IsOk());

  ASSERT_TRUE(testing_support::WaitUntil([&] {
    const auto state = Stored<DesktopConnectionState>(L"DesktopConnectionState0");
    return a->Logins() >= 1 && (!a2 || a2->Logins() >= 1) && (!b || b->Logins() >= 1) && state &&
           state->ConnectedToServer;
  }));
  for (int period = 0; period < 10; ++period) {
    Settle();
    if (d.repeatSetup) {
      a->SendSetup();
      if (a2) a2->SendSetup();
      if (b) b->SendSetup();
    }
    if (period == 4 && d.operatorChange) {
      ASSERT_TRUE(brain_->DoVoidFuncSync([&] {
        DesktopConfig changed = brain_->GetStorage()->GetValue<DesktopConfig>(L"DesktopConfig0")->Record();
        d.operatorChange(changed);
        brain_->GetStorage()->SetTypedValue(L"DesktopConfig0", Storage::MakeValue(changed),
                                            Storage::MakeOperationInfo(L"test"));
      }));
    }
    clock_.Advance(kPeriod);
  }
  // A login the operator's change asked for has come, and its "connect" is handled.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    const auto state = Stored<DesktopConnectionState>(L"DesktopConnectionState0");
    return a->Logins() >= d.logins && state && state->ConnectedToServer;
  }));
  Settle();

  EXPECT_EQ(a->Logins(), d.logins);
  if (b) EXPECT_EQ(b->Logins(), 1u);
  // A correction is told; what else is sent, at most this often.
  EXPECT_GE(a->Setups(), std::min<size_t>(d.setupsA, 1));
  EXPECT_LE(a->Setups(), d.setupsA);
  if (b) {
    EXPECT_GE(b->Setups(), std::min<size_t>(d.setupsB, 1));
    EXPECT_LE(b->Setups(), d.setupsB);
  }
  if (a2) {
    EXPECT_EQ(a2->Logins(), 1u);
    EXPECT_GE(a2->Setups(), std::min<size_t>(d.setupsA2, 1));
    EXPECT_LE(a2->Setups(), d.setupsA2);
  }
  EXPECT_LE(CorrectionLines(), std::min<size_t>(d.setupsA, 1) + std::min<size_t>(d.setupsB, 1) +
                                   std::min<size_t>(d.setupsA2, 1));
  EXPECT_LE(Writes(), d.writes);
  EXPECT_LE(RefusalLines(), d.refusals);
  const auto stored = Stored<DesktopConfig>(L"DesktopConfig0");
  const auto state = Stored<DesktopConnectionState>(L"DesktopConnectionState0");
  ASSERT_TRUE(stored && state);
  if (d.check) d.check(*stored, *state);
  // The engine runs what is stored.
  os::MutexLock lock(engine_->mutex);
  ASSERT_FALSE(engine_->rtpResets.empty());
  const Network::RtpIoInfo& running = engine_->rtpResets.back();
  const Corvane::Core::ClientRtpParams expected = brain_->MakeClientRtpParams(*stored, *state);
  EXPECT_EQ(running.RtpFormat, expected.RtpFormat) << cmn::WideToUtf8(running.RtpFormat.ToString());
  EXPECT_EQ(running.RecvTransport.RecvDelay, expected.RecvTransport.RecvDelay);
  EXPECT_EQ(running.RecvTransport.RecvDelayMax, expected.RecvTransport.RecvDelayMax);
  EXPECT_EQ(running.RtpAudioDataLength, expected.RtpAudioDataLength);
  EXPECT_EQ(running.SendTransport, expected.SendTransport);
}

const auto kOpus32000 = [](const DesktopConfig& c, const DesktopConnectionState&) {
  EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::OPUS);
  EXPECT_EQ(OpusBitrate(c), 32000);
};
const auto kQueue = [](uint32_t delay, uint32_t delayMax, uint32_t length) {
  return [=](const DesktopConfig& c, const DesktopConnectionState&) {
    EXPECT_TRUE(c.UseOwnRtpQueueParams);
    EXPECT_EQ(c.RtpQueueParams.RecvDelay, delay);
    EXPECT_EQ(c.RtpQueueParams.RecvDelayMax, delayMax);
    EXPECT_EQ(c.RtpAudioDataLength, length);
  };
};

// Two servers' "setup": other codecs, the same delay out of range.
constexpr const wchar_t* kOpusDelay5 =
    LR"({"rtp-audio-codec-type":"OPUS","rtp-audio-codec-params":{"Bitrate":"32000"},"rtp-delay":5})";
constexpr const wchar_t* kPcmDelay5 = LR"({"rtp-audio-codec-type":"PCM16Fixed","rtp-delay":5})";
constexpr const wchar_t* kPcmDelay7 = LR"({"rtp-audio-codec-type":"PCM16Fixed","rtp-delay":7})";

constexpr const wchar_t* kBogusCodec = LR"({"rtp-audio-codec-type":"Bogus"})";
DesktopTest::FakeIntercomServer::Options BogusAt400000() {
  DesktopTest::FakeIntercomServer::Options o = Server(L"", L"", kBogusCodec);
  o.samplingRate = 400000;
  return o;
}

// The corrected queue, with the codec of whichever server spoke last.
const auto kEitherCodecQueue = [](uint32_t delay, uint32_t delayMax, uint32_t length) {
  return [=](const DesktopConfig& c, const DesktopConnectionState& s) {
    kQueue(delay, delayMax, length)(c, s);
    const media::AudioCodecType codec = c.RtpAudioFormat.GetCodecType();
    EXPECT_TRUE(codec == media::OPUS || codec == media::PCM16Fixed) << int(codec);
  };
};

INSTANTIATE_TEST_SUITE_P(
    Rows, ServersDisagree,
    testing::Values(
        Disagreement{
            "SameFormatInBothMessages",
            Server(L"OPUS", LR"({"Bitrate":"32000"})",
                   LR"({"rtp-audio-codec-type":"OPUS","rtp-audio-codec-params":{"Bitrate":"32000"}})"),
            std::nullopt, false, nullptr, 1, 0, 0, 1, kOpus32000},
        Disagreement{"OpusSettingsInConnectNoneInSetup",
                     Server(L"OPUS", LR"({"Bitrate":"32000"})", LR"({"rtp-audio-codec-type":"OPUS"})"),
                     std::nullopt, true, nullptr, 1, 0, 0, 1, kOpus32000},
        Disagreement{"OpusSettingsInConnectEmptyInSetup",
                     Server(L"OPUS", LR"({"Bitrate":"32000"})",
                            LR"({"rtp-audio-codec-type":"OPUS","rtp-audio-codec-params":{}})"),
                     std::nullopt, false, nullptr, 1, 0, 0, 2,
                     [](const DesktopConfig& c, const DesktopConnectionState&) {
                       EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::OPUS);
                       EXPECT_EQ(OpusBitrate(c), media::kOpusBitrateAuto);
                     }},
        Disagreement{"OtherCodecsInConnectAndSetup",
                     Server(L"OPUS", L"", LR"({"rtp-audio-codec-type":"CompressedPCM"})"), std::nullopt,
                     false, nullptr, 1, 0, 0, 2,
                     [](const DesktopConfig& c, const DesktopConnectionState&) {
                       EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::CompressedPCM);
                       ASSERT_TRUE(c.RtpAudioFormat.GetCodecParameters());
                       EXPECT_TRUE(c.RtpAudioFormat.GetCodecParameters()->AsCompressedPcm());
                     }},
        // The last "connect" received decides, as it decides the active server.
        Disagreement{"ServersNameOtherCodecs", Server(L"OPUS"), Server(L"PCM16Fixed"), false, nullptr, 1, 0,
                     0, 2,
                     [](const DesktopConfig& c, const DesktopConnectionState& s) {
                       EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), s.ActiveServer == 0 ? media::OPUS : media::PCM16Fixed);
                     }},
        Disagreement{"DelayOutOfRangeRepeated", Server(L"", L"", LR"({"rtp-delay":5})"), std::nullopt, true,
                     nullptr, 1, 1, 0, 1, kQueue(50, 100, 10)},
        Disagreement{"DelayMaxOutOfRangeRepeated", Server(L"", L"", LR"({"rtp-delay-max":20000})"),
                     std::nullopt, true, nullptr, 1, 1, 0, 1, kQueue(15, 9999, 10)},
        Disagreement{"PacketLengthOutOfRangeRepeated", Server(L"", L"", LR"({"rtp-audio-data-length":40})"),
                     std::nullopt, true, nullptr, 1, 1, 0, 1, kQueue(100, 200, 20)},
        // A's value is corrected and told to A alone; B's is stored as it is. Whichever came last is
        // stored, corrected where it must be.
        Disagreement{"OneServerOutOfRangeBothAnswering", Server(L"", L"", LR"({"rtp-delay":5})", true),
                     Server(L"", L"", LR"({"rtp-delay":15})", true), false, nullptr, 1, 1, 0, 3,
                     [](const DesktopConfig& c, const DesktopConnectionState&) {
                       EXPECT_TRUE(c.RtpQueueParams.RecvDelay == 50 || c.RtpQueueParams.RecvDelay == 15)
                           << c.RtpQueueParams.RecvDelay;
                       EXPECT_EQ(c.RtpQueueParams.RecvDelayMax, 100u);
                     }},
        // Each server's message changes what the other stored, so every one is written; each server
        // is told its own correction once all the same.
        Disagreement{"OtherCodecsEachDelayOutOfRangeRepeated",
                     Server(L"OPUS", LR"({"Bitrate":"32000"})", kOpusDelay5),
                     Server(L"PCM16Fixed", L"", kPcmDelay5), true, nullptr, 1, 1, 1, 24,
                     kEitherCodecQueue(50, 100, 10)},
        Disagreement{"OtherCodecsEachDelayOutOfRangeBothAnswering",
                     Server(L"OPUS", LR"({"Bitrate":"32000"})", kOpusDelay5, true, kLate),
                     Server(L"PCM16Fixed", L"", kPcmDelay5, true, kLate), false, nullptr, 1, 1, 1, 8,
                     kEitherCodecQueue(50, 100, 10)},
        Disagreement{"OtherDeviceNamesEachDelayOutOfRangeBothAnswering",
                     Server(L"", L"", LR"({"device-name":"Alpha","rtp-delay":5})", true, kLate),
                     Server(L"", L"", LR"({"device-name":"Beta","rtp-delay":5})", true, kLate), false,
                     nullptr, 1, 1, 1, 8,
                     [](const DesktopConfig& c, const DesktopConnectionState& s) {
                       kQueue(50, 100, 10)(c, s);
                       EXPECT_TRUE(c.ClientName == L"Alpha" || c.ClientName == L"Beta")
                           << cmn::WideToUtf8(c.ClientName);
                     }},
        // Two processes behind A's addresses, each naming its own codec and delay and answering every
        // "setup": each is told its correction once.
        Disagreement{"TwoProcessesBehindAEachDelayOutOfRangeBothAnswering",
                     Server(L"OPUS", LR"({"Bitrate":"32000"})", kOpusDelay5, true, kLate), std::nullopt,
                     false, nullptr, 1, 1, 0, 8, kEitherCodecQueue(50, 100, 10),
                     Server(L"PCM16Fixed", L"", kPcmDelay7, true, kLate), 1},
        // A format the client cannot run is refused, and the stored one runs; a codec whose settings
        // fail their check runs with its defaults.
        Disagreement{"UnknownCodecRepeated", Server(L"", L"", kBogusCodec), std::nullopt, true, nullptr, 1, 0,
                     0, 0,
                     [](const DesktopConfig& c, const DesktopConnectionState&) {
                       EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::PCM16Fixed);
                     },
                     std::nullopt, 0, 1},
        // Two processes behind A's addresses, each with a rate the engine does not run in its
        // "connect" and a codec the client cannot run said again every period: one line for each on
        // each link. Voice runs the stored format at the configured rate.
        Disagreement{"TwoProcessesBehindARepeatAnUnknownCodecAndAnUnusableRate", BogusAt400000(),
                     std::nullopt, true, nullptr, 1, 0, 0, 0,
                     [](const DesktopConfig& c, const DesktopConnectionState& s) {
                       EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::PCM16Fixed);
                       EXPECT_EQ(s.SamplingRate, 16000u);
                     },
                     BogusAt400000(), 0, 4},
        Disagreement{"OpusSettingsFailingTheirCheck",
                     Server(L"OPUS", LR"({"Bitrate":"Max","Multistream":{}})"), std::nullopt, true, nullptr,
                     1, 0, 0, 1,
                     [](const DesktopConfig& c, const DesktopConnectionState&) {
                       EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::OPUS);
                       EXPECT_EQ(OpusBitrate(c), media::kOpusBitrateAuto);
                     },
                     std::nullopt, 0, 1},
        // The operator's change is the one that logs in again, with the new channels.
        Disagreement{"OperatorChangesTheFormat", Server(L"OPUS", LR"({"Bitrate":"32000"})"), std::nullopt,
                     false, [](DesktopConfig& c) { c.RtpAudioFormat.SetNumChans(1); }, 2, 0, 0, 2,
                     [](const DesktopConfig& c, const DesktopConnectionState&) {
                       EXPECT_EQ(c.RtpAudioFormat.GetNumChans(), 1u);
                       EXPECT_EQ(OpusBitrate(c), 32000);
                     }}),
    [](const testing::TestParamInfo<Disagreement>& info) { return std::string(info.param.name); });

}  // namespace
