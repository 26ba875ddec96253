/*
 * Checks how the trunk messages turn into JSON and back: which keys a new message writes, what the
 * reader makes of keys that are absent, mistyped or misspelled, and whether filled messages
 * survive a write followed by a read. Literal JSON texts drive the reading checks, while the round
 * trips fill an object, pass it through RoundTrip and compare the fields. Some checks read into an
 * object that already holds values, so that leftovers of its earlier state would show. The tests
 * share no state and can run in any order.
 */
#include "intercom/messages/trunk_messages.h"

#include <gtest/gtest.h>

#include "intercom/rtp_io_sync_rules.h"
#include "intercom_testing/message_test_util.h"
#include "json/value.h"

namespace Network::Corvane {
namespace {

using CorvaneCommon::AbonentType;
using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::StreamingProtocol;
using CorvaneCommon::TrunkRole;
using namespace IntercomTest;
using Keys = std::set<std::wstring>;

// Compares whole key sets, so adding, dropping or renaming a key of these messages fails here. The
// envelope is not part of the sets: msg is written as well, as the check on the update message
// shows.
TEST(TrunkMessages, WrittenKeysOfNewMessages) {
  const Keys idAndRole = {L"TrunkId", L"Role"};
  EXPECT_EQ(OwnKeys(JsonMsgReqTrunkConfig()), idAndRole);
  EXPECT_EQ(OwnKeys(JsonMsgReqTrunkProxyConnections()), idAndRole);
  EXPECT_EQ(OwnKeys(JsonMsgTrunkProxyConnections()), (Keys{L"TrunkId", L"Role", L"Connections"}));
  EXPECT_EQ(OwnKeys(JsonMsgTrunkProxyConnectionsUpdate()),
            (Keys{L"TrunkId", L"Role", L"Connections", L"DeletedConnections"}));
  EXPECT_EQ(OwnKeys(JsonMsgTrunkConfig()),
            (Keys{L"TrunkId", L"Role", L"Title", L"RtpAudioFormat", L"StreamingProtocol",
                  L"RtpAudioDataLength", L"RtpIoSyncParams", L"Abonents"}));
  // Empty lists go out as [] instead of being left out, and a role that was not set is written by
  // name, as Unknown.
  JSON::Value update = Serialized(JsonMsgTrunkProxyConnectionsUpdate());
  EXPECT_EQ(update[L"msg"].GetWString(), L"trunk-prx-connections-update");
  EXPECT_EQ(update[L"Role"].GetWString(), L"Unknown");
  EXPECT_EQ(update[L"Connections"].ToString(), L"[]");
  EXPECT_EQ(update[L"DeletedConnections"].ToString(), L"[]");
}

TEST(TrunkMessages, RoleReading) {
  struct Case {
    const char* body;
    TrunkRole role;
  };
  const Case cases[] = {
      {"", TrunkRole::Unknown},
      {R"(,"Role":"Partner")", TrunkRole::Partner},
      {R"(,"Role":"Slave")", TrunkRole::Master},
      {R"(,"Role":2)", TrunkRole::Unknown},
  };
  for (const auto& c : cases) {
    // Each body brings its own leading comma, so the empty one still gives valid JSON. The last
    // case builds {"msg_id":1,"TrunkId":"t","Role":2}.
    const std::string text = std::string(R"({"msg_id":1,"TrunkId":"t")") + c.body + "}";
    JsonMsgReqTrunkConfig held;
    // The message starts with a role other than Unknown, so the first and last cases prove that a
    // missing or numeric Role resets the field and does not keep the old value.
    held.Role = TrunkRole::Partner;
    EXPECT_EQ(ReadInto(held, text).Role, c.role) << c.body;
    EXPECT_EQ(ReadMsg<JsonMsgReqTrunkProxyConnections>(text)->Role, c.role) << c.body;
    EXPECT_EQ(ReadMsg<JsonMsgTrunkConfig>(text)->Role, c.role) << c.body;
  }
  JsonMsgReqTrunkProxyConnections req;
  req.TrunkId = L"trunk-1";
  req.Role = TrunkRole::Master;
  auto back = RoundTrip(req);
  EXPECT_EQ(back->TrunkId, L"trunk-1");
  EXPECT_EQ(back->Role, TrunkRole::Master);
}

TEST(TrunkMessages, ConfigDefaults) {
  // With no codec key the format falls back to PCM16Fixed, and AudioIoCount supplies the channel
  // count, here 2. The sample rate stays 0 and the packet length becomes 1.
  auto config = ReadMsg<JsonMsgTrunkConfig>(R"({"msg_id":1,"AudioIoCount":2})");
  EXPECT_EQ(config->RtpAudioFormat.GetCodecType(), media::AudioCodecTypeFromString(L"PCM16Fixed"));
  EXPECT_NE(config->RtpAudioFormat.GetCodecType(), media::AudioCodecUndefined);
  EXPECT_EQ(config->RtpAudioFormat.GetNumChans(), 2u);
  EXPECT_EQ(config->RtpAudioFormat.GetSampleFreq(), 0u);
  EXPECT_EQ(config->RtpAudioDataLength, 1u);
  EXPECT_EQ(config->StreamingProtocol, StreamingProtocol::RtpOverUdp);
  EXPECT_EQ(config->RtpIoSyncParams,
            ::Corvane::Core::GetDefaultRtpIoSyncParams(CorvaneCommon::DeviceType::Trunk));
  EXPECT_TRUE(config->Abonents.empty());

  // The older codec key takes its codec's parameters; an unknown codec name is Undefined.
  auto opus = ReadMsg<JsonMsgTrunkConfig>(R"({"msg_id":1,"RtpAudioCodecType":"OPUS","AudioIoCount":1})");
  EXPECT_EQ(opus->RtpAudioFormat.GetCodecType(), media::AudioCodecTypeFromString(L"OPUS"));
  EXPECT_TRUE(opus->RtpAudioFormat.GetCodecParameters());
  // This name differs from the default codec only in case, yet it gives AudioCodecUndefined. The
  // PCM16Fixed fallback therefore covers an absent codec key, not an unrecognised name.
  auto unknown = ReadMsg<JsonMsgTrunkConfig>(R"({"msg_id":1,"RtpAudioCodecType":"pcm16fixed"})");
  EXPECT_EQ(unknown->RtpAudioFormat.GetCodecType(), media::AudioCodecUndefined);
  EXPECT_FALSE(unknown->RtpAudioFormat.GetCodecParameters());

  // Unlike the codec, a protocol that is a number or is spelled in the wrong case falls back to
  // the default, RtpOverUdp.
  struct Case {
    const char* body;
    StreamingProtocol protocol;
  };
  const Case cases[] = {
      {R"(,"StreamingProtocol":5)", StreamingProtocol::RtpOverUdp},
      {R"(,"StreamingProtocol":"RtpOverTcp")", StreamingProtocol::RtpOverTcp},
      {R"(,"StreamingProtocol":"rtpovertcp")", StreamingProtocol::RtpOverUdp},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadMsg<JsonMsgTrunkConfig>(std::string(R"({"msg_id":1)") + c.body + "}")->StreamingProtocol,
              c.protocol)
        << c.body;
}

TEST(TrunkMessages, ConfigRoundTrip) {
  JsonMsgTrunkConfig config;
  config.TrunkId = L"trunk";
  config.Role = TrunkRole::Partner;
  config.Title = L"Trunk 1";
  // These values differ from the reading fallbacks checked in ConfigDefaults (rate 0, RtpOverUdp,
  // length 1), so a key lost on the way cannot pass unnoticed.
  config.RtpAudioFormat.Set(media::AudioCodecTypeFromString(L"PCM16Fixed"), 48000, 8);
  config.StreamingProtocol = StreamingProtocol::RtpOverTcp;
  config.RtpAudioDataLength = 20;
  config.RtpIoSyncParams = {1, 0};
  // The second entry has only its number set, which checks that an empty title and a default
  // reference come back unchanged.
  config.Abonents = {{3, L"In 3", {AbonentType::Group, L"g"}}, {4, L"", {}}};
  auto back = RoundTrip(config);
  EXPECT_EQ(back->TrunkId, L"trunk");
  EXPECT_EQ(back->Role, TrunkRole::Partner);
  EXPECT_EQ(back->Title, L"Trunk 1");
  EXPECT_EQ(back->RtpAudioFormat, config.RtpAudioFormat);
  EXPECT_EQ(back->StreamingProtocol, StreamingProtocol::RtpOverTcp);
  EXPECT_EQ(back->RtpAudioDataLength, 20u);
  EXPECT_EQ(back->RtpIoSyncParams, config.RtpIoSyncParams);
  EXPECT_EQ(back->Abonents, config.Abonents);

  // A negative number reads as 0 and a missing reference as a default one; the entry itself is
  // kept, not dropped.
  auto abonents =
      ReadMsg<JsonMsgTrunkConfig>(R"({"msg_id":1,"Abonents":[{"AudioIoNum":-1,"Title":"x"}]})")->Abonents;
  ASSERT_EQ(abonents.size(), 1u);
  EXPECT_EQ(abonents[0].AudioIoNum, 0u);
  EXPECT_EQ(abonents[0].LinkedAboRef, IntercomAbonentRef());
}

TEST(TrunkMessages, ProxyConnectionsRoundTripAndDefaults) {
  JsonMsgTrunkProxyConnectionsUpdate update;
  update.TrunkId = L"t";
  // The second connection stays at its defaults, so a filled and an untouched entry travel in one
  // list.
  update.Connections.resize(2);
  update.Connections[0].TrunkAboIoNum = 5;
  update.Connections[0].ProxyAbonentInfo.Info.Ref.Id = L"proxy";
  update.Connections[0].ProxyAbonentInfo.IsIgnoringConnection = true;
  update.Connections[0].PartnerRefs = {{AbonentType::Abonent, L"p1"}, {AbonentType::Group, L"g1"}};
  update.DeletedConnections = {{7, {AbonentType::Abonent, L"gone"}, {{AbonentType::Abonent, L"p2"}}}};
  auto back = RoundTrip(update);
  EXPECT_EQ(back->TrunkId, L"t");
  EXPECT_EQ(back->Connections, update.Connections);
  EXPECT_EQ(back->DeletedConnections, update.DeletedConnections);

  JsonMsgTrunkProxyConnections plain;
  plain.Connections.resize(1);
  EXPECT_EQ(RoundTrip(plain)->Connections, plain.Connections);

  // The copy starts with two connections and one deletion. Reading one of each must replace these
  // lists, not append to them, and must not leave old values inside the entries.
  JsonMsgTrunkProxyConnectionsUpdate read = update;
  ReadInto(read,
           R"({"msg_id":1,"Connections":[{"TrunkAboIoNum":2}],"DeletedConnections":[{"PartnerRefs":{}}]})");
  ASSERT_EQ(read.Connections.size(), 1u);
  EXPECT_EQ(read.Connections[0].TrunkAboIoNum, 2u);
  EXPECT_EQ(read.Connections[0].ProxyAbonentInfo, CorvaneCommon::AbonentStateInfo());
  EXPECT_TRUE(read.Connections[0].PartnerRefs.empty());
  ASSERT_EQ(read.DeletedConnections.size(), 1u);
  // PartnerRefs is an object here where a list is expected. It reads as an empty list, so the
  // whole entry equals a new one.
  EXPECT_EQ(read.DeletedConnections[0], JsonMsgTrunkProxyConnectionsUpdate::DeletedConnectionInfo());
  // Absent lists empty the fields that the previous read had filled.
  ReadInto(read, R"({"msg_id":1})");
  EXPECT_TRUE(read.Connections.empty());
  EXPECT_TRUE(read.DeletedConnections.empty());
  EXPECT_EQ(read.Role, TrunkRole::Unknown);
}

TEST(TrunkMessages, EnvelopeOnlyReadsAsNew) {
  // The configuration does not: its format, packet length and sync pair have fallbacks of their own
  // (ConfigDefaults).
  IntercomTest::ExpectEnvelopeOnlyReadsAsNew<JsonMsgReqTrunkConfig, JsonMsgReqTrunkProxyConnections,
                                             JsonMsgTrunkProxyConnections,
                                             JsonMsgTrunkProxyConnectionsUpdate>();
}

}  // namespace
}  // namespace Network::Corvane
