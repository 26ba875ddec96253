/*
 * Exercises JsonMsg with GoogleTest: numbering, writing to text and packets, building messages
 * back from values or packets, reading an announced attachment size, and masking secrets for logs.
 * Parse and MakePacket prepare the input, and the small message classes reach the code under test
 * through TestFactory, the catalogue handed to the factory chain. Expected texts are compared
 * exactly, so a changed key order or error wording fails here. Message numbers come from one
 * counter shared by the whole process, so the tests on exact text take msg_id from the message
 * itself.
 */
#include "json_transport/json_msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "net/packet.h"

namespace Network {
namespace {

// A parse failure is recorded without ending the test, and the value is returned as it stands.
JSON::Value Parse(const std::wstring& text) {
  JSON::Value value;
  EXPECT_TRUE(JSON::ParseText(text, value)) << text;
  return value;
}

// Lays out a datagram as text, one zero byte, then the attachment. A text of 23 characters with
// the tail "ABCD" makes 28 bytes, the attachment starting at offset 24.
Packet MakePacket(const std::string& text, const std::string& tail = {}) {
  Packet packet;
  packet.Append(text.data(), text.size());
  const uint8_t zero = 0;
  packet.Append(&zero, 1);
  packet.Append(tail.data(), tail.size());
  return packet;
}

// A catalogue with one message that carries a password and a nested list.
class LoginMsg : public JsonMsg {
 public:
  LoginMsg() : JsonMsg(L"login") {}
  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo result = JsonMsg::Serialize(target);
    target[L"user"] = user;
    target[L"password"] = password;
    // Secrets inside an array and a nested object check the masking below the top level; sip-pwd-x
    // is a near miss that has to stay readable.
    target[L"list"][0][L"sip-pwd-3"] = L"x";
    target[L"list"][0][L"sip-pwd-x"] = L"visible";
    // A number, so masking also has to replace a value that is not a string.
    target[L"list"][1][L"inner"][L"mobile-device-token"] = 5;
    return result;
  }
  ErrInfo Deserialize(const JSON::Value& source) override {
    // The base's result is what gets returned, so a failure in the common fields is not lost when
    // user and password fall back to empty.
    ErrInfo result = JsonMsg::Deserialize(source);
    user = source.GetWStringOr(L"user", L"");
    password = source.GetWStringOr(L"password", L"");
    return result;
  }
  std::wstring user = L"op";
  std::wstring password = L"s3cret";
};

// Serialize reports no error of its own here; the failure arises later, when the object is turned
// into text.
class BrokenMsg : public JsonMsg {
 public:
  BrokenMsg() : JsonMsg(L"broken") {}
  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo result = JsonMsg::Serialize(target);
    target[L"undefined"];  // left Undefined: the writer refuses it
    return result;
  }
};

// A message whose reader refuses a text without a rate.
class RateMsg : public JsonMsg {
 public:
  RateMsg() : JsonMsg(L"rate") {}
  ErrInfo Deserialize(const JSON::Value& source) override {
    ErrInfo result = JsonMsg::Deserialize(source);
    // A missing rate, 0, -1 and "abc" come out alike as 0, so a single check refuses them.
    rate = source.GetUInt32Or(L"rate", 0);
    if (rate == 0) result.SetErrorText(L"no rate");
    return result;
  }
  uint32_t rate = 0;
};

// An unknown name gives null, which the chain passes on as no message. The ok entry is a trap: if
// the catalogue were asked before the built-in names, the cast to JsonMsgOk in the build test
// would fail on the LoginMsg made here.
class TestFactory : public IJsonMsgFactory {
 public:
  std::unique_ptr<JsonMsg> Create(const std::wstring& name) override {
    if (name == L"login") return std::make_unique<LoginMsg>();
    if (name == L"rate") return std::make_unique<RateMsg>();
    if (name == L"ok") return std::make_unique<LoginMsg>();  // must never be asked
    return nullptr;
  }
};

TEST(JsonMsgTest, IdentityCounterSkipsZeroAcrossTheWrap) {
  JsonMsg::SetNextMsgId(1);
  EXPECT_EQ(JsonMsgIdle().msg_id, 1u);
  EXPECT_EQ(JsonMsgIdle().msg_id, 2u);
  // 0xFFFFFFFF is handed out, the counter wraps to 0, and 0 is passed over, so the next message
  // gets 1. Zero has to stay free because JsonTcpConnect takes an ack_msg_id of 0 to mean that the
  // message is no reply.
  JsonMsg::SetNextMsgId(0xFFFFFFFFu);
  EXPECT_EQ(JsonMsgPing().msg_id, 0xFFFFFFFFu);
  EXPECT_EQ(JsonMsgPing().msg_id, 1u);
  JsonMsg::SetNextMsgId(0);
  EXPECT_EQ(JsonMsg::NextMsgId(), 1u);
}

TEST(JsonMsgTest, OkSerialisesInKeyOrder) {
  JsonMsgOk ok(17);
  std::wstring text;
  ASSERT_TRUE(ok.ToString(text).IsOk());
  EXPECT_EQ(text, L"{\"ack_msg_id\":17,\"msg\":\"ok\",\"msg_id\":" + std::to_wstring(ok.msg_id) + L"}");
  // While false, req is left out of the text; once true it is written as the number 1, not as a
  // JSON true.
  ok.req = true;
  ASSERT_TRUE(ok.ToString(text).IsOk());
  EXPECT_EQ(text,
            L"{\"ack_msg_id\":17,\"msg\":\"ok\",\"msg_id\":" + std::to_wstring(ok.msg_id) + L",\"req\":1}");
}

TEST(JsonMsgTest, ToPacketWritesTextZeroAndAttachment) {
  JsonMsgIdle idle;
  // The zero byte inside the attachment shows that its length, not a terminator, decides how much
  // is copied.
  idle.attachment = {0x00, 0xFF, 0x41};
  idle.att = 3;
  Packet packet;
  // The second argument puts "req":1 into the text, while idle.req itself stays false, as the last
  // check confirms.
  ASSERT_TRUE(idle.ToPacket(packet, true, 0).IsOk());
  const std::string expected =
      "{\"att\":3,\"msg\":\"idle\",\"msg_id\":" + std::to_string(idle.msg_id) + ",\"req\":1}";
  // Four bytes follow the text: the terminator at +0 and the attachment at +1 to +3, so the 0xFF
  // is found at +2.
  ASSERT_EQ(packet.Size(), expected.size() + 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.Data()), expected.size()), expected);
  EXPECT_EQ(packet.Data()[expected.size()], 0);
  EXPECT_EQ(packet.Data()[expected.size() + 2], 0xFF);
  EXPECT_FALSE(idle.req);
}

TEST(JsonMsgTest, ToPacketLimitAndWriterErrors) {
  JsonMsgError big;
  big.txt = std::wstring(1500, L'a');
  Packet small(1472);
  // 1500 characters cannot fit the limit of 1472 given as the third argument. A limit of 0, used
  // below, means none, and the packet grows past the 1472 it was made with.
  ErrInfo err = big.ToPacket(small, false, 1472);
  EXPECT_EQ(err.GetText(), L"Can not deserialize msg. Packet too small");
  // Marks the expected error as dealt with, since one dropped unchecked writes a line of its own.
  err.SetChecked();
  Packet grown(1472);
  EXPECT_TRUE(big.ToPacket(grown, false, 0).IsOk());
  EXPECT_GT(grown.Size(), 1500u);

  BrokenMsg broken;
  Packet any;
  err = broken.ToPacket(any, false, 0);
  EXPECT_EQ(err.GetText(), L"JSON value undefined: cannot generate text representation");
  err.SetChecked();
  // This form of ToString returns no ErrInfo, so the error becomes the text. With position 0,
  // rfind can match at the start alone, which makes it a prefix test.
  EXPECT_EQ(broken.ToString().rfind(L"ERROR:", 0), 0u);
}

TEST(JsonMsgTest, FactoryChainReturnsNullForUnreadableObjects) {
  TestFactory factory;
  // The rows run from a value that is no object, through a missing, negative or quoted msg_id and
  // a bad msg, to known names with incomplete fields: attach lacks seg_number, error lacks txt,
  // metrics lacks a usable array.
  const wchar_t* bad[] = {
      L"[1]",
      L"{\"msg\":\"ok\"}",
      L"{\"msg\":\"ok\",\"msg_id\":-1}",
      L"{\"msg\":\"ok\",\"msg_id\":\"5\"}",
      L"{\"msg\":3,\"msg_id\":5}",
      L"{\"msg\":\"\",\"msg_id\":5}",
      L"{\"msg\":\"nobody\",\"msg_id\":5}",
      L"{\"msg\":\"attach\",\"msg_id\":5,\"leader_id\":1,\"seg_count\":2}",
      L"{\"msg\":\"error\",\"msg_id\":5,\"code\":1}",
      L"{\"msg\":\"metrics\",\"msg_id\":5}",
      L"{\"msg\":\"metrics\",\"msg_id\":5,\"Metrics\":[1]}",
  };
  for (const wchar_t* text : bad)
    EXPECT_EQ(JsonMsg::CreateFromValue(Parse(text), &factory, nullptr), nullptr) << text;
  // TestFactory knows login, so null here comes from the absent catalogue.
  EXPECT_EQ(JsonMsg::CreateFromValue(Parse(L"{\"msg\":\"login\",\"msg_id\":5}"), nullptr, nullptr), nullptr);
}

// A message its reader refuses says why: the reader's error, then each item it could not take as
// given. A message made, or a name no reader knows, says nothing.
TEST(JsonMsgTest, AReadersRefusalSaysWhy) {
  TestFactory factory;
  // In the -1 row RateMsg sees the fallback 0 and reports "no rate", then the skipped item is
  // named after "; ". In the row with a quoted msg_id the rate of 8000 is fine, so the base's
  // error stands alone.
  const struct {
    const wchar_t* text;
    bool made;
    const wchar_t* refusal;
  } cases[] = {
      {L"{\"msg\":\"rate\",\"msg_id\":1,\"rate\":8000}", true, L""},
      {L"{\"msg\":\"rate\",\"msg_id\":1,\"rate\":0}", false, L"no rate"},
      {L"{\"msg\":\"rate\",\"msg_id\":1}", false, L"no rate"},
      {L"{\"msg\":\"rate\",\"msg_id\":1,\"rate\":-1}", false,
       L"no rate; rate -1 is not a whole number from 0 to 4294967295"},
      {L"{\"msg\":\"rate\",\"msg_id\":1,\"rate\":\"abc\"}", false,
       L"no rate; rate \"abc\" is not a whole number from 0 to 4294967295"},
      {L"{\"msg\":\"rate\",\"msg_id\":\"1\",\"rate\":8000}", false,
       L"access 'unsigned int' value for object with another type"},
      {L"{\"msg\":\"nobody\",\"msg_id\":1}", false, L""},
  };
  for (const auto& c : cases) {
    std::wstring refusal;
    const auto msg = JsonMsg::CreateFromValue(Parse(c.text), &factory, nullptr, &refusal);
    EXPECT_EQ(msg != nullptr, c.made) << c.text;
    EXPECT_EQ(refusal, c.refusal) << c.text;
  }
}

TEST(JsonMsgTest, FactoryChainBuildsCommonAndCatalogueMessages) {
  TestFactory factory;
  SockAddr peer(L"127.0.0.1", 4000);
  // An att of -5 is read as 0 without spoiling the message, and the req of 1 is not carried over
  // into it.
  auto ok = JsonMsg::CreateFromValue(
      Parse(L"{\"msg\":\"ok\",\"msg_id\":9,\"ack_msg_id\":17,\"att\":-5,\"req\":1}"), &factory, &peer);
  ASSERT_NE(ok, nullptr);
  EXPECT_NE(dynamic_cast<JsonMsgOk*>(ok.get()), nullptr);
  EXPECT_EQ(ok->msg_id, 9u);
  EXPECT_EQ(ok->ack_msg_id, 17u);
  EXPECT_EQ(ok->att, 0u);
  EXPECT_FALSE(ok->req);
  EXPECT_EQ(ok->peer, peer);

  auto error = JsonMsg::CreateFromValue(
      Parse(L"{\"msg\":\"error\",\"msg_id\":3,\"code\":7,\"txt\":\"bad\",\"att\":\"x\"}"), nullptr, nullptr);
  // Casting a null pointer gives null, so the assert below catches a refused text as well as a
  // wrong type.
  auto* e = dynamic_cast<JsonMsgError*>(error.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->code, 7u);
  EXPECT_EQ(e->txt, L"bad");
  EXPECT_FALSE(e->peer.IsAddrSet());

  auto att = JsonMsg::CreateFromValue(
      Parse(L"{\"msg\":\"attach\",\"msg_id\":3,\"leader_id\":1,\"seg_count\":2,\"seg_number\":1}"), nullptr,
      nullptr);
  auto* a = dynamic_cast<JsonMsgAtt*>(att.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->seg_count, 2u);

  auto login =
      JsonMsg::CreateFromValue(Parse(L"{\"msg\":\"login\",\"msg_id\":4,\"user\":\"u\"}"), &factory, nullptr);
  ASSERT_NE(dynamic_cast<LoginMsg*>(login.get()), nullptr);

  auto metrics =
      JsonMsg::CreateFromValue(Parse(L"{\"msg\":\"metrics\",\"msg_id\":4,\"Metrics\":[]}"), nullptr, nullptr);
  auto* m = dynamic_cast<JsonMsgMetrics*>(metrics.get());
  ASSERT_NE(m, nullptr);
  // The text has no ClientTime, and the result is 0, not the time a newly constructed
  // JsonMsgMetrics starts with.
  EXPECT_EQ(m->ClientTime, 0);
}

TEST(JsonMsgTest, AnnouncedAttachmentHasOneWidth) {
  // Integers from -2147483648 to 4294967295 leave the message readable, negative ones counting as
  // no bytes. One step outside, at -2147483649 or 4294967296, the whole message is refused. The
  // string "7" and the numbers 7.0 and 4294967295.0 announce nothing, while 1e20 and -5e9 are
  // refused for their size.
  const struct {
    const wchar_t* att;
    AnnouncedAttachment::Kind kind;
    uint32_t bytes;
    bool readable;  // the message reads; its att is bytes
  } cases[] = {
      {L"", AnnouncedAttachment::None, 0, true},
      {L",\"att\":0", AnnouncedAttachment::None, 0, true},
      {L",\"att\":\"7\"", AnnouncedAttachment::None, 0, true},
      {L",\"att\":7.0", AnnouncedAttachment::None, 0, true},
      {L",\"att\":7", AnnouncedAttachment::Bytes, 7, true},
      {L",\"att\":4294967295", AnnouncedAttachment::Bytes, 4294967295u, true},
      {L",\"att\":-5", AnnouncedAttachment::Negative, 0, true},
      {L",\"att\":-2147483648", AnnouncedAttachment::Negative, 0, true},
      {L",\"att\":4294967296", AnnouncedAttachment::OutOfRange, 0, false},
      {L",\"att\":-2147483649", AnnouncedAttachment::OutOfRange, 0, false},
      {L",\"att\":9223372036854775807", AnnouncedAttachment::OutOfRange, 0, false},
      {L",\"att\":4294967295.0", AnnouncedAttachment::None, 0, true},
      {L",\"att\":1e20", AnnouncedAttachment::OutOfRange, 0, false},
      {L",\"att\":-5e9", AnnouncedAttachment::OutOfRange, 0, false},
  };
  for (const auto& c : cases) {
    // The fragment brings its own comma, so an empty one leaves the key out altogether.
    const JSON::Value value = Parse(std::wstring(L"{\"msg\":\"idle\",\"msg_id\":1") + c.att + L"}");
    const AnnouncedAttachment announced = ReadAnnouncedAttachment(value);
    EXPECT_EQ(announced.kind, c.kind) << c.att;
    EXPECT_EQ(announced.bytes, c.bytes) << c.att;
    auto msg = JsonMsg::CreateFromValue(value, nullptr, nullptr);
    EXPECT_EQ(msg != nullptr, c.readable) << c.att;
    if (msg) { EXPECT_EQ(msg->att, c.bytes) << c.att; }
  }
}

// A text the JSON parser refuses (an integer beyond 64 bits) is still read for what its top-level
// "att" announces: a count too large for any frame, whatever its width, is never read as nothing.
TEST(JsonMsgTest, ARefusedTextsAttachmentIsReadFromItsText) {
  // The first row is 2^63, one above the largest signed 64-bit integer. The number is kept as
  // sent, cut after 32 characters with "..." added, as the 39-digit row shows. The row ending in
  // "[1,}" shows that a fault after the count does not hide it.
  const struct {
    const char* text;
    AnnouncedAttachment::Kind kind;
    const wchar_t* sent;
  } cases[] = {
      {"{\"msg\":\"n\",\"att\":9223372036854775808}", AnnouncedAttachment::OutOfRange, L"9223372036854775808"},
      {"{\"att\" : -9223372036854775809 ,\"msg\":\"n\"}", AnnouncedAttachment::OutOfRange, L"-9223372036854775809"},
      {"{\"\\u0061tt\":18446744073709551616}", AnnouncedAttachment::OutOfRange, L"18446744073709551616"},
      {"{\"att\":123456789012345678901234567890123456789}", AnnouncedAttachment::OutOfRange,
       L"12345678901234567890123456789012..."},
      {"{\"att\":99999999999,\"x\":[1,}", AnnouncedAttachment::OutOfRange, L"99999999999"},
      // Elsewhere than at the top, a key of that name announces nothing; nor does a count in range.
      {"{\"a\":{\"att\":9223372036854775808}}", AnnouncedAttachment::None, L""},
      {"{\"s\":\"\\\"att\\\":9223372036854775808\"}", AnnouncedAttachment::None, L""},
      {"{\"att\":5,\"x\":9223372036854775808}", AnnouncedAttachment::None, L""},
      {"{\"att\":\"9223372036854775808\"}", AnnouncedAttachment::None, L""},
      {"{\"att\"", AnnouncedAttachment::None, L""},
  };
  for (const auto& c : cases) {
    const AnnouncedAttachment announced = ReadRefusedAnnouncedAttachment(c.text);
    EXPECT_EQ(announced.kind, c.kind) << c.text;
    EXPECT_EQ(announced.sent, c.sent) << c.text;
  }
}

TEST(JsonMsgTest, MetricsRoundTrip) {
  JsonMsgMetrics sent;
  EXPECT_GT(sent.ClientTime, 1'600'000'000'000'000LL);
  sent.Metrics.resize(1);
  sent.Metrics[0].name = "calls";
  sent.Metrics[0].help = "h";
  sent.Metrics[0].type = 0;
  Packet packet;
  ASSERT_TRUE(sent.ToPacket(packet, false, 0).IsOk());
  auto read = JsonMsg::FromPacket(packet, nullptr, nullptr);
  auto* m = dynamic_cast<JsonMsgMetrics*>(read.get());
  // Printing the data as a C string relies on the zero byte that ToPacket puts after the text.
  ASSERT_NE(m, nullptr) << std::string(reinterpret_cast<const char*>(packet.Data()));
  EXPECT_EQ(m->ClientTime, sent.ClientTime);
  ASSERT_EQ(m->Metrics.size(), 1u);
  EXPECT_EQ(m->Metrics[0].name, "calls");
}

TEST(JsonMsgTest, FromPacketCases) {
  TestFactory factory;
  EXPECT_EQ(JsonMsg::FromPacket(Packet(), &factory, nullptr), nullptr);
  Packet noZero;
  noZero.Append("{\"msg\":\"ok\",\"msg_id\":1}", 22);
  EXPECT_EQ(JsonMsg::FromPacket(noZero, &factory, nullptr), nullptr);
  EXPECT_EQ(JsonMsg::FromPacket(MakePacket(""), &factory, nullptr), nullptr);
  EXPECT_EQ(JsonMsg::FromPacket(MakePacket("{\"msg\":\"unknown\",\"msg_id\":1}"), &factory, nullptr),
            nullptr);

  // A raw line break inside a string is read as a line feed; between tokens it is an error.
  auto lf = JsonMsg::FromPacket(MakePacket("{\"msg\":\"error\",\"msg_id\":1,\"code\":0,\"txt\":\"a\nb\"}"),
                                nullptr, nullptr);
  auto* e = dynamic_cast<JsonMsgError*>(lf.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->txt, L"a\nb");
  // The same byte that was accepted inside txt is refused here, between the brace and the first
  // key.
  EXPECT_EQ(JsonMsg::FromPacket(MakePacket("{\n\"msg\":\"ok\",\"msg_id\":1}"), nullptr, nullptr), nullptr);

  // Fewer attachment bytes than announced: only what came is held, att keeps the announced count.
  auto att =
      JsonMsg::FromPacket(MakePacket("{\"msg\":\"idle\",\"msg_id\":1,\"att\":10}", "ABCD"), nullptr, nullptr);
  ASSERT_NE(att, nullptr);
  EXPECT_EQ(att->att, 10u);
  EXPECT_EQ(att->attachment, (std::vector<uint8_t>{'A', 'B', 'C', 'D'}));
  // Capacity below the announced 10 shows that memory follows the 4 bytes present, not the
  // sender's number.
  EXPECT_GE(att->attachment.capacity(), 4u);
  EXPECT_LT(att->attachment.capacity(), 10u);
  // More bytes than announced: the surplus is not part of the message.
  auto extra =
      JsonMsg::FromPacket(MakePacket("{\"msg\":\"idle\",\"msg_id\":1,\"att\":2}", "ABCD"), nullptr, nullptr);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->attachment, (std::vector<uint8_t>{'A', 'B'}));

  // A small datagram must not make the receiver allocate what it announces beyond the bound.
  EXPECT_EQ(JsonMsg::FromPacket(MakePacket("{\"msg\":\"idle\",\"msg_id\":1,\"att\":4000000000}", "AB"),
                                nullptr, nullptr),
            nullptr);
  // 16777217 is 2^24 + 1. CreateFromValue accepts counts up to 4294967295, so this refusal comes
  // from a bound of FromPacket's own.
  EXPECT_EQ(JsonMsg::FromPacket(MakePacket("{\"msg\":\"idle\",\"msg_id\":1,\"att\":16777217}", "AB"), nullptr,
                                nullptr),
            nullptr);
}

TEST(JsonMsgTest, LogTextMasksSecretsAtAnyDepthButWireTextDoesNot) {
  LoginMsg login;
  // Without an argument ToString gives the masked form; with a target string, as below, it gives
  // the exact text.
  const std::wstring logText = login.ToString();
  EXPECT_EQ(logText.find(L"s3cret"), std::wstring::npos);
  EXPECT_NE(logText.find(L"\"password\":\"***\""), std::wstring::npos);
  EXPECT_NE(logText.find(L"\"sip-pwd-3\":\"***\""), std::wstring::npos);
  EXPECT_NE(logText.find(L"\"sip-pwd-x\":\"visible\""), std::wstring::npos);
  EXPECT_NE(logText.find(L"\"mobile-device-token\":\"***\""), std::wstring::npos);
  std::wstring exact;
  ASSERT_TRUE(login.ToString(exact).IsOk());
  EXPECT_NE(exact.find(L"s3cret"), std::wstring::npos);

  for (const wchar_t* key :
       {L"password", L"Password", L"NewPassword", L"sip-pwd-0", L"sip-pwd-12", L"mobile-device-token"})
    EXPECT_TRUE(IsSecretKey(key)) << key;
  // After sip-pwd- one or more digits must follow up to the end: sip-pwd-12 is secret, sip-pwd-
  // and sip-pwd-1a are not.
  for (const wchar_t* key : {L"passwords", L"sip-pwd-", L"sip-pwd-1a", L"user"})
    EXPECT_FALSE(IsSecretKey(key)) << key;
}

}  // namespace
}  // namespace Network
