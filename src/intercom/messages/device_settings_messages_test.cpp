/*
 * Checks the settings, RTP endpoint and authorization messages as JSON: which keys they write,
 * what a read makes of values of the wrong type, and what their log text shows. The key checks
 * rest on an empty optional writing no key. The reading checks rest on an optional being empty
 * after an absent or unusable value. The last test compares the two ToString forms, one filling a
 * wire string and the other returning the text for the log.
 */
#include "intercom/messages/device_settings_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"

namespace Network::Corvane {
namespace {

using namespace IntercomTest;
using Keys = std::set<std::wstring>;

TEST(DeviceSettingsMessages, NewMessagesAndKeySets) {
  EXPECT_EQ(OwnKeys(JsonMsgIntercomDeviceSettings()), Keys{});
  EXPECT_EQ(OwnKeys(JsonMsgUserAuthorization()), Keys{});
  // The two addresses and the port are plain members, so they are written even though nothing was
  // assigned; the sampling rate is an empty optional and stays out.
  EXPECT_EQ(OwnKeys(JsonMsgSetRtpEndpoint()), (Keys{L"rtp-addr0", L"rtp-addr1", L"rtp-port"}));
  ExpectEnvelopeOnlyReadsAsNew<JsonMsgIntercomDeviceSettings, JsonMsgSetRtpEndpoint,
                               JsonMsgUserAuthorization>();

  // All nine members are set, some of them to false, to show that false is written like any other
  // value.
  JsonMsgIntercomDeviceSettings settings;
  settings.AllowChannelWiseSpeakerGain = true;
  settings.AllowChannelWiseMicGain = false;
  settings.AllowOffPartner = true;
  settings.FreeChannelInactivityTimeoutSec = 600;
  settings.EnableAudioLogging = true;
  settings.WriteAudioLogsToRootFolder = false;
  settings.Server1AudioLogPath = L"logs/a";
  settings.Server2AudioLogPath = L"";
  settings.DisableAutoGainControl = true;
  EXPECT_EQ(OwnKeys(settings),
            (Keys{L"allow-channel-wise-speaker-gain", L"allow-channel-wise-mic-gain", L"allow-off-partner",
                  L"free-channel-inactivity-timeout-sec", L"enable-audio-logging",
                  L"write-audio-logs-to-root-folder", L"server-1-audio-log-path", L"server-2-audio-log-path",
                  L"disable-auto-gain-control"}));
  auto settingsBack = RoundTrip(settings);
  EXPECT_EQ(settingsBack->FreeChannelInactivityTimeoutSec, 600u);
  EXPECT_EQ(settingsBack->Server2AudioLogPath, L"");
  // Has to come back as a present false; a writer that skipped false flags would leave this
  // optional empty.
  EXPECT_EQ(settingsBack->AllowChannelWiseMicGain, false);

  JsonMsgSetRtpEndpoint endpoint;
  endpoint.RtpAddr0 = L"10.0.0.1";
  endpoint.RtpAddr1 = L"10.0.1.1";
  endpoint.RtpPort = 6799;
  endpoint.SamplingRate = 48000;
  auto endpointBack = RoundTrip(endpoint);
  EXPECT_EQ(endpointBack->RtpAddr1, L"10.0.1.1");
  EXPECT_EQ(endpointBack->RtpPort, 6799);
  EXPECT_EQ(endpointBack->SamplingRate, 48000u);

  JsonMsgUserAuthorization reply;
  reply.AuthorizationalResult = false;
  reply.Error = L"bad password";
  reply.NeedAuthorize = true;
  reply.ShowLastLiteral = true;
  reply.HideLiterals = false;
  reply.NeedChangePassword = false;
  // Six members were set and six keys appear, so Login and both passwords, left empty, add
  // nothing.
  EXPECT_EQ(OwnKeys(reply), (Keys{L"AuthorizationalResult", L"Error", L"NeedAuthorize", L"ShowLastLiteral",
                                  L"HideLiterals", L"NeedChangePassword"}));
  auto replyBack = RoundTrip(reply);
  EXPECT_EQ(replyBack->Error, L"bad password");
  EXPECT_EQ(replyBack->HideLiterals, false);
  EXPECT_EQ(replyBack->Login, std::nullopt);
}

TEST(DeviceSettingsMessages, OptionalReadsTakeOnlyTheirOwnType) {
  struct Case {
    const char* members;
    std::optional<bool> allowOffPartner;
    std::optional<uint32_t> timeout;
    std::optional<std::wstring> path;
  };
  // The flag converts numbers and null: 1 and 0.5 give true, null gives false, but the text "true"
  // leaves it empty. The timeout takes an integer that fits 32 unsigned bits, so 600 is read,
  // while -5, 4294967296 and the real 60.0 leave it empty and the message still reads.
  const Case cases[] = {
      {R"("allow-off-partner":1,"free-channel-inactivity-timeout-sec":600,"server-1-audio-log-path":"p")",
       true, 600u, L"p"},
      {R"("allow-off-partner":"true","free-channel-inactivity-timeout-sec":-5,"server-1-audio-log-path":5)",
       std::nullopt, std::nullopt, std::nullopt},
      {R"("allow-off-partner":null,"free-channel-inactivity-timeout-sec":4294967296)", false, std::nullopt,
       std::nullopt},
      {R"("allow-off-partner":0.5,"free-channel-inactivity-timeout-sec":60.0)", true, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    auto m = ReadMsg<JsonMsgIntercomDeviceSettings>(std::string(R"({"msg_id":1,)") + c.members + "}");
    EXPECT_EQ(m->AllowOffPartner, c.allowOffPartner);
    EXPECT_EQ(m->FreeChannelInactivityTimeoutSec, c.timeout);
    EXPECT_EQ(m->Server1AudioLogPath, c.path);
    // No case names this key, so it stands for the absent member in all of them.
    EXPECT_EQ(m->EnableAudioLogging, std::nullopt);
  }

  // 48000.0 has a whole value but is not of JSON type Integer, so the rate stays empty, and the
  // key set below then lacks sampling-rate. The number given for rtp-addr0 is not turned into
  // text.
  auto real = ReadMsg<JsonMsgSetRtpEndpoint>(R"({"msg_id":1,"sampling-rate":48000.0,"rtp-addr0":1})");
  EXPECT_EQ(real->SamplingRate, std::nullopt);
  EXPECT_EQ(real->RtpAddr0, L"");
  EXPECT_EQ(real->RtpPort, 0);
  EXPECT_EQ(OwnKeys(*real), (Keys{L"rtp-addr0", L"rtp-addr1", L"rtp-port"}));
  // An integer rate outside 32 unsigned bits is no lenient miss: the read throws and the
  // factory chain drops the message.
  for (const char* text :
       {R"({"msg_id":1,"sampling-rate":-1})", R"({"msg_id":1,"sampling-rate":4294967296})"}) {
    // Both values are of type Integer and so pass the reader's type check; the throw comes from
    // converting them to 32 unsigned bits, whose range is 0 to 4294967295.
    JsonMsgSetRtpEndpoint m;
    EXPECT_THROW(m.Deserialize(Json(text)), JSON::Exception) << text;
  }

  // One unusable member does not spoil its neighbours: Password given as 7 and the result given as
  // "no" end up empty, while NeedAuthorize reads 1 as true and Error is kept.
  auto auth = ReadMsg<JsonMsgUserAuthorization>(
      R"({"msg_id":1,"Login":"","Password":7,"NeedAuthorize":1,"AuthorizationalResult":"no","Error":"x"})");
  EXPECT_EQ(auth->Login, L"");
  EXPECT_EQ(auth->Password, std::nullopt);
  EXPECT_EQ(auth->NeedAuthorize, true);
  EXPECT_EQ(auth->AuthorizationalResult, std::nullopt);
  EXPECT_EQ(auth->Error, L"x");
}

TEST(DeviceSettingsMessages, PasswordsTravelButNeverReachTheLogForm) {
  JsonMsgUserAuthorization login;
  login.msg_id = 2;
  login.Login = L"";
  login.Password = L"s3cr3t";
  login.NeedAuthorize = true;
  EXPECT_EQ(OwnKeys(login), (Keys{L"Login", L"Password", L"NeedAuthorize"}));
  EXPECT_EQ(Serialized(login)[L"Login"].GetWString(), L"");

  JsonMsgUserAuthorization change;
  change.msg_id = 3;
  change.Password = L"old-pass";
  change.NewPassword = L"new-pass";
  change.NeedChangePassword = true;
  for (const JsonMsgUserAuthorization* m : {&login, &change}) {
    // Both texts come from the same message. Finding the password in the wire text first proves
    // that it was really there to be masked in the log text.
    std::wstring wire;
    ASSERT_TRUE(m->ToString(wire).IsOk());
    const std::wstring logged = m->ToString();
    for (const auto& secret : {m->Password, m->NewPassword}) {
      // login sets no NewPassword, so there is nothing to search for on that turn.
      if (!secret) continue;
      EXPECT_NE(wire.find(*secret), std::wstring::npos);
      EXPECT_EQ(logged.find(*secret), std::wstring::npos) << cmn::WideToUtf8(logged);
    }
    // Both messages set Password, so this check fits in the loop; NewPassword is set in change
    // alone and is checked after it.
    EXPECT_NE(logged.find(LR"("Password":"***")"), std::wstring::npos);
  }
  EXPECT_NE(change.ToString().find(LR"("NewPassword":"***")"), std::wstring::npos);
}

}  // namespace
}  // namespace Network::Corvane
