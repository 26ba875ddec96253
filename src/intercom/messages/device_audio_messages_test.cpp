/*
 * Pins down the JSON behaviour of the device audio messages: the keys a new message writes, what
 * survives a round trip, and what a read does with absent or unfit values. Several tests read into
 * an object that already holds values, because only then can a member that is reset be told from
 * one that is kept. The bootloader and statistics tests also cover input that throws.
 */
#include "intercom/messages/device_audio_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"
#include "json/value.h"

namespace Network::Corvane {
namespace {

using CorvaneCommon::StretchBufferType;
using namespace IntercomTest;
using Keys = std::set<std::wstring>;

// Messages described by a field table write their whole key set even when nothing was assigned,
// whereas the statistics and bootloader messages start with empty optionals and write no key of
// their own.
TEST(DeviceAudioMessages, WrittenKeysOfNewMessages) {
  EXPECT_EQ(OwnKeys(JsonMsgAudioLogin()),
            (Keys{L"StreamId", L"Channels", L"OverriddenRecvDelay", L"OverriddenRecvDelayMax"}));
  EXPECT_EQ(OwnKeys(JsonMsgVuLogin()), Keys{L"StreamId"});
  EXPECT_EQ(OwnKeys(JsonMsgAudioConnect()), (Keys{L"RecvDelayMax", L"RecvDelay", L"SamplingRate", L"Channels",
                                                  L"RtpAudioPacketLengthMs", L"StretchBufParams"}));
  EXPECT_TRUE(OwnKeys(JsonMsgStatistics()).empty());
  EXPECT_TRUE(OwnKeys(JsonMsgBootloader()).empty());
  EXPECT_TRUE(OwnKeys(JsonMsgReset()).empty());
  EXPECT_TRUE(OwnKeys(JsonMsgRestNotificationsReady()).empty());
  EXPECT_EQ(Serialized(JsonMsgRestNotificationsReady())[L"msg"].GetWString(), L"rest-notifications-ready");
  EXPECT_EQ(Serialized(JsonMsgAudioConnect())[L"RtpAudioPacketLengthMs"].GetInt32(), 10);
}

TEST(DeviceAudioMessages, AudioLoginRoundTripAndDefaults) {
  JsonMsgAudioLogin login;
  login.StreamId = L"s1";
  login.Channels = 4;
  login.OverriddenRecvDelay = 30;
  login.OverriddenRecvDelayMax = 40;
  auto back = RoundTrip(login);
  EXPECT_EQ(back->StreamId, L"s1");
  EXPECT_EQ(back->Channels, 4u);
  EXPECT_EQ(back->OverriddenRecvDelay, 30);
  EXPECT_EQ(back->OverriddenRecvDelayMax, 40);

  // -1 goes out unsigned, and the signed reader does not take that back.
  login.OverriddenRecvDelay = -1;
  JSON::Value written = Serialized(login);
  // This is 2^32 - 1, the value of -1 taken as 32 unsigned bits.
  EXPECT_EQ(written[L"OverriddenRecvDelay"].GetInt64(), 4294967295);
  ASSERT_TRUE(back->Deserialize(written).IsOk());
  // back held 30 from the round trip, so 0 proves that the unfit value resets the member instead
  // of leaving it alone.
  EXPECT_EQ(back->OverriddenRecvDelay, 0);

  // A new message starts with one channel, and a text without the key leaves that as it is.
  EXPECT_EQ(ReadMsg<JsonMsgAudioLogin>(R"({"msg_id":1})")->Channels, 1u);
  // back still holds 4 channels. -2 does not fit the unsigned count and is passed over, so 4
  // stays, while the absent OverriddenRecvDelayMax drops from 40 to 0.
  auto& again = ReadInto(*back, R"({"msg_id":1,"Channels":-2})");
  EXPECT_EQ(again.Channels, 4u);
  EXPECT_EQ(again.StreamId, L"");
  EXPECT_EQ(again.OverriddenRecvDelayMax, 0);
}

TEST(DeviceAudioMessages, AudioConnectDefaults) {
  JsonMsgAudioConnect connect;
  connect.RecvDelay = 20;
  connect.RecvDelayMax = 60;
  connect.SamplingRate = 48000;
  connect.Channels = 2;
  connect.RtpAudioPacketLengthMs = 5;
  connect.StretchBufParams = {StretchBufferType::Soxr, L"q=1"};
  auto back = RoundTrip(connect);
  EXPECT_EQ(back->RecvDelay, 20);
  EXPECT_EQ(back->RecvDelayMax, 60);
  EXPECT_EQ(back->SamplingRate, 48000);
  EXPECT_EQ(back->RtpAudioPacketLengthMs, 5);
  EXPECT_EQ(back->StretchBufParams, connect.StretchBufParams);

  // back enters with a packet length of 5 and a rate of 48000. The absent length becomes 10, and
  // the rate, given as text, becomes 0 and does not stay at 48000.
  auto& read = ReadInto(*back, R"({"msg_id":1,"SamplingRate":"x"})");
  EXPECT_EQ(read.RtpAudioPacketLengthMs, 10);
  EXPECT_EQ(read.SamplingRate, 0);
  EXPECT_EQ(read.Channels, 2u);  // kept
  EXPECT_EQ(read.StretchBufParams, ::Corvane::Core::StretchBufferParams());
  EXPECT_EQ(ReadMsg<JsonMsgAudioConnect>(R"({"msg_id":1,"StretchBufParams":{"Type":"Bypass"}})")
                ->StretchBufParams.Type,
            StretchBufferType::Bypass);
}

TEST(DeviceAudioMessages, StatisticsOptionalMembers) {
  JsonMsgStatistics stats;
  // Zero is a present value here, so it has to come back as 0 and not as an empty optional.
  stats.MinRtpBufferFullness = 0;
  stats.AvgRtpBufferFullness = 2.5f;
  // 2^40 needs more than 32 bits, so a narrower write or read would lose it.
  stats.MaxRtpBufferFullness = 1ull << 40;
  JsonMsgStatistics back = *RoundTrip(stats);
  EXPECT_EQ(back.MinRtpBufferFullness, 0u);
  EXPECT_EQ(back.AvgRtpBufferFullness, 2.5f);
  EXPECT_EQ(back.MaxRtpBufferFullness, 1ull << 40);

  // Starts from filled members, so an empty result means the read cleared them. The integer 3 is
  // accepted for the float average, but neither text nor 1.5 is accepted for the unsigned counts.
  JsonMsgStatistics read = back;
  ReadInto(read,
           R"({"msg_id":1,"MinRtpBufferFullness":"x","AvgRtpBufferFullness":3,"MaxRtpBufferFullness":1.5})");
  EXPECT_FALSE(read.MinRtpBufferFullness);
  EXPECT_EQ(read.AvgRtpBufferFullness, 3.0f);
  EXPECT_FALSE(read.MaxRtpBufferFullness);

  // The members are read before the envelope, so a broken envelope still replaces them.
  JsonMsgStatistics broken = back;
  // The text has no msg_id, which is what breaks the envelope.
  EXPECT_ANY_THROW(broken.Deserialize(Json(R"({"AvgRtpBufferFullness":7})")).SetChecked());
  EXPECT_FALSE(broken.MinRtpBufferFullness);
  EXPECT_EQ(broken.AvgRtpBufferFullness, 7.0f);
}

TEST(DeviceAudioMessages, BootloaderReading) {
  JsonMsgBootloader boot;
  boot.DeviceReady = true;
  boot.FlashAddr = L"10.0.0.2";
  boot.FlashPort = 8080;
  // The flag goes out as a JSON literal, not as the number 1.
  EXPECT_EQ(Serialized(boot)[L"DeviceReady"].GetType(), JSON::ValueType::Literal);
  JsonMsgBootloader back = *RoundTrip(boot);
  EXPECT_EQ(back.DeviceReady, true);
  EXPECT_EQ(back.FlashAddr, L"10.0.0.2");
  EXPECT_EQ(back.FlashPort, 8080u);

  struct Case {
    const char* body;
    std::optional<bool> ready;
    std::optional<std::wstring> addr;
    std::optional<uint32_t> port;
  };
  // DeviceReady converts what it finds: 0 and null give false, 2.5 gives true. FlashPort accepts
  // integers up to 4294967295, and 8080.5 or the text "1" leaves it empty without an error.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, std::nullopt},
      {R"(,"DeviceReady":0,"FlashAddr":17,"FlashPort":8080.5)", false, std::nullopt, std::nullopt},
      {R"(,"DeviceReady":null,"FlashAddr":"","FlashPort":4294967295)", false, L"", 4294967295u},
      {R"(,"DeviceReady":2.5,"FlashPort":"1")", true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from a copy with all three members set, so the first one, which adds no
    // keys, shows that absent members are cleared.
    JsonMsgBootloader m = back;
    ReadInto(m, std::string(R"({"msg_id":1)") + c.body + "}");
    EXPECT_EQ(m.DeviceReady, c.ready) << c.body;
    EXPECT_EQ(m.FlashAddr, c.addr) << c.body;
    EXPECT_EQ(m.FlashPort, c.port) << c.body;
  }

  // These two items have no fallback: the message layer drops such a text.
  for (const char* text : {R"({"msg_id":1,"DeviceReady":"yes"})", R"({"msg_id":1,"DeviceReady":[]})",
                           R"({"msg_id":1,"FlashPort":-1})", R"({"msg_id":1,"FlashPort":4294967296})"}) {
    // For FlashPort, -1 and 4294967296 lie one step outside either end of the 32-bit unsigned
    // range.
    JsonMsgBootloader m;
    EXPECT_THROW(m.Deserialize(Json(text)).SetChecked(), JSON::Exception) << text;
  }
}

TEST(DeviceAudioMessages, EnvelopeOnlyReadsAsNew) {
  IntercomTest::ExpectEnvelopeOnlyReadsAsNew<JsonMsgAudioLogin, JsonMsgVuLogin, JsonMsgAudioConnect,
                                             JsonMsgStatistics, JsonMsgReset, JsonMsgBootloader,
                                             JsonMsgRestNotificationsReady>();
}

}  // namespace
}  // namespace Network::Corvane
