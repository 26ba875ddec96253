/*
 * Checks the JSON messages of the ASIO driver protocol by turning text into message objects and
 * message objects back into text. Text goes through Parse and Read to the shared message factory,
 * and ReadAs then narrows the result to the expected class. On the way out, Payload serializes a
 * message and drops the envelope, and Norm brings the expected literal into the same key order so
 * that plain strings can be compared. The tests pin down which malformed input rejects a whole
 * message and which only leaves a field or list entry at its default.
 */
#include "audiodev/json_msg_asio_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base_testing/fake_clock.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace Network {
namespace {

// A syntax error is recorded as a test failure that shows the text, but the function still returns
// the value, so the caller runs on.
JSON::Value Parse(const std::wstring& text) {
  JSON::Value value;
  EXPECT_TRUE(JSON::ParseText(text, value)) << text;
  return value;
}

// The message the transport would make of the text, or null.
std::unique_ptr<JsonMsg> Read(const std::wstring& text) {
  return JsonMsg::CreateFromValue(Parse(text), &AsioDriverJsonMsgFactory::Instance(), nullptr);
}

// Null means either that the message could not be read or that it is of another class; in the
// second case msg still owns the object and frees it. Ownership passes over through release only
// after the cast has succeeded, so the object never has two owners.
template <class Msg>
std::unique_ptr<Msg> ReadAs(const std::wstring& text) {
  auto msg = Read(text);
  auto* typed = dynamic_cast<Msg*>(msg.get());
  if (!typed) return nullptr;
  msg.release();
  return std::unique_ptr<Msg>(typed);
}

// The written object without its envelope.
JSON::Value Payload(const JsonMsg& msg) {
  // The id is left out along with the name, so expected texts need to state only the fields that
  // belong to the message itself.
  JSON::Value value;
  ErrInfo written = msg.Serialize(value);
  EXPECT_TRUE(written.IsOk());
  JSON::Value payload;
  payload.MakeObject();
  value.ForEachItem([&](const std::wstring& key, const JSON::Value& v) {
    if (key != L"msg" && key != L"msg_id") payload[key] = v;
  });
  return payload;
}

// The text of a JSON value in the writer's key order.
std::wstring Norm(const std::wstring& text) { return Parse(text).ToString(); }

const wchar_t* const kNames[] = {L"dev_find",       L"get_dev_info", L"dev_info",    L"get_state",  L"set_state",
                                 L"state",          L"get_inputs",   L"set_inputs",  L"inputs",     L"get_fm_freq",
                                 L"set_fm_freq",    L"fm_freq",      L"get_fm_quality", L"fm_quality", L"get_rds_data",
                                 L"rds_data",       L"get_time",     L"cur_time",    L"bypass",     L"get_bypass",
                                 L"set_bypass"};

TEST(AsioDriverJsonMsgFactoryTest, BuildsTheCatalogueByExactName) {
  AsioDriverJsonMsgFactory& factory = AsioDriverJsonMsgFactory::Instance();
  for (const wchar_t* name : kNames) {
    auto msg = factory.Create(name);
    ASSERT_TRUE(msg) << name;
    EXPECT_EQ(msg->GetName(), name);
  }
  // Near misses must give null: a capital letter, a trailing space, the empty name and a missing
  // underscore show that names are matched whole and case-sensitively. The text "ack" is not a
  // message this factory makes.
  for (const wchar_t* name : {L"Dev_info", L"dev_info ", L"", L"ack", L"devinfo"})
    EXPECT_FALSE(factory.Create(name)) << name;
}

const wchar_t kDevInfo[] =
    LR"({"msg":"dev_info","msg_id":7,"unit_id":"u1","unit_type":"VQ262","hardware":2,"firmware":3,"software":4,)"
    LR"("audio_protocol":1,"control_protocol":2,"rtp_port":5004,"inputs":2,"outputs":1})";

TEST(JsonMsgDevInfoTest, ReadsEveryKeyAndWritesThemBack) {
  auto msg = ReadAs<JsonMsgDevInfo>(kDevInfo);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->unit_id, L"u1");
  EXPECT_EQ(msg->unit_type, L"VQ262");
  EXPECT_EQ(msg->hardware, 2u);
  EXPECT_EQ(msg->firmware, 3u);
  EXPECT_EQ(msg->software, 4u);
  EXPECT_EQ(msg->control_protocol, 2u);
  EXPECT_EQ(msg->rtp_port, 5004u);
  EXPECT_EQ(msg->inputs, 2u);
  EXPECT_EQ(msg->outputs, 1u);
  std::wstring text;
  ASSERT_TRUE(msg->ToString(text).IsOk());
  // Reading the written text again proves that the writer emits each mandatory key in a form the
  // reader accepts, since a missing or mistyped one would give null here.
  auto again = ReadAs<JsonMsgDevInfo>(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(Payload(*again).ToString(), Norm(Payload(*msg).ToString()));
}

TEST(JsonMsgDevInfoTest, AMissingOrMistypedKeyOrUnsafePortsMakeItUnreadable) {
  const std::wstring base = kDevInfo;
  // Swaps the first occurrence of a fragment in a copy of the valid message. The fragment must be
  // present in the base text: find would otherwise return npos and replace would throw.
  auto replaced = [&](const std::wstring& from, const std::wstring& to) {
    std::wstring text = base;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::wstring text;
    const char* why;
  };
  // Each case breaks one rule of an otherwise valid message. Output ports lie two apart, so two
  // outputs from 65534 end at 65534 + 2 = 65536, one past the limit, while a single output may sit
  // at 65535. The chained replace takes its offset from the base text, which stays right because
  // rtp_port stands before the edited outputs key.
  const Case cases[] = {
      {replaced(L"\"rtp_port\":5004", L"\"rtp_port\":\"5004\""), "rtp_port a string"},
      {replaced(L"\"hardware\":2", L"\"hardware\":2.0"), "a real number"},
      {replaced(L"\"firmware\":3", L"\"firmware\":-1"), "negative"},
      {replaced(L"\"software\":4", L"\"software\":4294967296"), "past 32 bits"},
      {replaced(L"\"unit_id\":\"u1\"", L"\"unit_id\":1"), "unit_id a number"},
      {replaced(L"\"inputs\":2", L"\"inputs\":65"), "more than 64 inputs"},
      {replaced(L"\"outputs\":1", L"\"outputs\":65"), "more than 64 outputs"},
      {replaced(L"\"rtp_port\":5004", L"\"rtp_port\":0"), "outputs without a port"},
      {replaced(L"\"rtp_port\":5004", L"\"rtp_port\":65536"), "a port past 65535"},
      {replaced(L"\"outputs\":1", L"\"outputs\":2").replace(base.find(L"5004"), 4, L"65534"), "last output port 65536"},
  };
  for (const Case& c : cases) EXPECT_FALSE(Read(c.text)) << c.why;
  // Rebuilds the message once per key with that key left out, to show that none of them is
  // optional.
  for (const wchar_t* key : {L"unit_id", L"unit_type", L"hardware", L"firmware", L"software", L"audio_protocol",
                             L"control_protocol", L"rtp_port", L"inputs", L"outputs"}) {
    JSON::Value value = Parse(base);
    JSON::Value without;
    without.MakeObject();
    value.ForEachItem([&](const std::wstring& k, const JSON::Value& v) {
      if (k != key) without[k] = v;
    });
    EXPECT_FALSE(JsonMsg::CreateFromValue(without, &AsioDriverJsonMsgFactory::Instance(), nullptr)) << key;
  }
  // Bounds that still hold: 64 channels, the last port 65535, no outputs with port 0.
  EXPECT_TRUE(Read(replaced(L"\"inputs\":2", L"\"inputs\":64")));
  EXPECT_TRUE(Read(replaced(L"\"rtp_port\":5004", L"\"rtp_port\":65535")));
  EXPECT_TRUE(Read(replaced(L"\"outputs\":1", L"\"outputs\":0").replace(base.find(L"5004"), 4, L"0")));
}

TEST(JsonMsgStateTest, ReadsOptionalKeysAndWritesOnlyWhatIsSet) {
  auto plain = ReadAs<JsonMsgState>(LR"({"msg":"state","msg_id":1})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->device_freq, 0u);
  EXPECT_TRUE(plain->inputs.empty());
  // A mistyped optional value is passed over and leaves the frequency at 0, whereas a negative
  // number makes the whole message unreadable.
  auto text = ReadAs<JsonMsgState>(LR"({"msg":"state","msg_id":1,"device_freq":"48000"})");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->device_freq, 0u);
  EXPECT_FALSE(Read(LR"({"msg":"state","msg_id":1,"device_freq":-5})"));

  auto mixed = ReadAs<JsonMsgState>(
      LR"({"msg":"state","msg_id":1,"device_freq":44100,"inputs":[5,{"select":"aes"},)"
      LR"({"select":"AES","gain":"+4dBu","freq":44100},{"select":"analog","gain":"-10dBu"}]})");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->device_freq, 44100u);
  // An entry that is not an object still takes its slot as a default state, so later entries keep
  // their index.
  ASSERT_EQ(mixed->inputs.size(), 4u);
  EXPECT_EQ(mixed->inputs[0], InputState{});
  EXPECT_EQ(mixed->inputs[1], (InputState{InputSelectAes, InputGainNone, 0}));
  // The select text is compared case-sensitively: "AES" yields no selection, yet the gain and
  // frequency of the same entry are still read.
  EXPECT_EQ(mixed->inputs[2], (InputState{InputSelectNone, InputGainPlus4dBu, 44100}));
  EXPECT_EQ(mixed->inputs[3], (InputState{InputSelectAnalog, InputGainMinus10dBu, 0}));
  // Unset parts are left out when written, so the entry that came in as 5 goes out as an empty
  // object and the unknown "AES" disappears.
  EXPECT_EQ(Payload(*mixed).ToString(), Norm(LR"({"device_freq":44100,"inputs":[{},{"select":"aes"},{"gain":"+4dBu","freq":44100},)"
            LR"({"select":"analog","gain":"-10dBu"}]})"));

  JsonMsgSetState empty;
  EXPECT_EQ(Payload(empty).ToString(), Norm(L"{}"));
}

TEST(JsonMsgSetInputsTest, EndpointsRoundTripAsEmptyAddressOrOff) {
  // The three forms of an endpoint: not enabled is written as empty text, enabled with an address
  // as address and port, and enabled without an address as "off".
  JsonMsgSetInputs msg;
  msg.inputs = {InputEndpoint{false, SockAddr()}, InputEndpoint{true, SockAddr(L"192.168.1.10", 5002)},
                InputEndpoint{true, SockAddr()}};
  EXPECT_EQ(Payload(msg).ToString(), Norm(LR"({"inputs":["","192.168.1.10:5002","off"]})"));
  std::wstring text;
  ASSERT_TRUE(msg.ToString(text).IsOk());
  auto back = ReadAs<JsonMsgSetInputs>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->inputs, msg.inputs);

  // A non-string entry is disabled; a text that does not parse (a host name included) has no address.
  auto odd = ReadAs<JsonMsgSetInputs>(LR"({"msg":"set_inputs","msg_id":1,"inputs":[3,"example.com:5000","1.2.3.4","1.2.3.256:5000"]})");
  ASSERT_TRUE(odd);
  // Only the number 3 gives a disabled endpoint. The host name, the address without a port and the
  // octet 256 stay enabled without an address, the same value that "off" reads as.
  EXPECT_EQ(odd->inputs, (std::vector<InputEndpoint>{{false, {}}, {true, {}}, {true, {}}, {true, {}}}));
  EXPECT_FALSE(Read(LR"({"msg":"set_inputs","msg_id":1,"inputs":"x"})"));
}

TEST(JsonMsgInputsTest, AddressListRules) {
  EXPECT_FALSE(Read(LR"({"msg":"inputs","msg_id":1,"inputs":"x"})"));
  auto empty = ReadAs<JsonMsgInputs>(LR"({"msg":"inputs","msg_id":1,"inputs":[]})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->inputs.empty());
  auto list = ReadAs<JsonMsgInputs>(LR"({"msg":"inputs","msg_id":1,"inputs":["10.0.0.2:40002",7,"","10.0.0.2:70000"]})");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->inputs.size(), 4u);
  EXPECT_EQ(list->inputs[0], SockAddr(L"10.0.0.2", 40002));
  // A number, an empty text and a port above 65535 leave an unset address but keep their place in
  // the list. They are written back as empty text, not as "off" as in set_inputs.
  for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(list->inputs[i].IsAddrSet()) << i;
  EXPECT_EQ(Payload(*list).ToString(), Norm(LR"({"inputs":["10.0.0.2:40002","","",""]})"));
}

TEST(JsonMsgCurTimeTest, TextsOfTwentyThreeCharacters) {
  // A fixed clock makes the stamped text predictable; 32 milliseconds must be padded to ".032" for
  // the text to reach its 23 characters.
  testing_support::FakeClock clock(std::chrono::sys_days{std::chrono::year{2026} / 3 / 9} + std::chrono::hours(7) +
                                   std::chrono::minutes(5) + std::chrono::seconds(4) + std::chrono::milliseconds(32));
  JsonMsgCurTime stamped(clock);
  EXPECT_EQ(stamped.utc.ToText(), L"2026/03/09 07:05:04.032");
  EXPECT_EQ(stamped.utc.dayOfWeek, 1);  // a Monday
  EXPECT_EQ(Payload(stamped)[L"utc"].GetWString(), L"2026/03/09 07:05:04.032");
  EXPECT_EQ(Payload(stamped)[L"td"].GetWString().size(), 23u);

  const std::wstring good = L"2024/12/31 23:59:58.999";
  auto read = ReadAs<JsonMsgCurTime>(LR"({"msg":"cur_time","msg_id":1,"td":")" + good + LR"(","utc":")" + good + L"\"}");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->utc.ToText(), good);

  // Letters in the minutes: read, and that record keeps its construction time.
  JsonMsgCurTime kept(clock);
  ErrInfo lenient = kept.Deserialize(
      Parse(LR"({"msg":"cur_time","msg_id":1,"td":"2024/12/31 23:ab:58.999","utc":")" + good + L"\"}"));
  EXPECT_TRUE(lenient.IsOk());
  EXPECT_EQ(kept.td, stamped.td);
  EXPECT_EQ(kept.utc.ToText(), good);
  // The day of the week is the text's date's (a Tuesday), not the one the record was made on.
  EXPECT_EQ(kept.utc.dayOfWeek, 2);
  // Days count from Sunday as 0. The fields start as a copy of a Monday, value 1, so a weekday
  // left over from before would fail both the Tuesday and the Sunday case.
  for (const auto& [text, weekday] : std::vector<std::pair<std::wstring, int>>{
           {L"2000/02/29 00:00:00.000", 2}, {L"2024/03/10 12:00:00.000", 0}}) {
    DateTimeFields fields = stamped.utc;
    ASSERT_TRUE(fields.FromText(text)) << text;
    EXPECT_EQ(fields.dayOfWeek, weekday) << text;
  }

  // These texts have 22 and 24 characters. A wrong length is an error, unlike the letters above,
  // which stand in a text of the right length.
  for (const std::wstring& td : {std::wstring(L"2024/12/31 23:59:58.99"), std::wstring(L"2024/12/31 23:59:58.9999")}) {
    JsonMsgCurTime msg;
    ErrInfo err = msg.Deserialize(Parse(LR"({"msg":"cur_time","msg_id":1,"td":")" + td + LR"(","utc":")" + good + L"\"}"));
    err.SetChecked();
    EXPECT_EQ(err.GetText(), L"Both time string parameters are mandatory for 'cur_time' message") << td;
  }
  // A missing utc key gives the same error as a text of the wrong length, even though td is good.
  JsonMsgCurTime missing;
  ErrInfo err = missing.Deserialize(Parse(LR"({"msg":"cur_time","msg_id":1,"td":")" + good + L"\"}"));
  err.SetChecked();
  EXPECT_EQ(err.GetText(), L"Both time string parameters are mandatory for 'cur_time' message");
}

TEST(JsonMsgBypassTest, OnlyTheExactTextOnIsTrue) {
  JsonMsgSetBypass on;
  on.bypass = true;
  EXPECT_EQ(Payload(on).ToString(), Norm(LR"({"bypass":"on"})"));
  EXPECT_EQ(Payload(JsonMsgBypass()).ToString(), Norm(LR"({"bypass":"off"})"));
  struct Case {
    const wchar_t* member;
    bool expected;
  };
  // Each member starts with its own comma so that it can be appended after msg_id, and the empty
  // one leaves the key out. Wrong case, a boolean or a missing key reads as false and does not
  // reject the message.
  for (const Case& c : {Case{LR"(,"bypass":"on")", true}, Case{LR"(,"bypass":"On")", false},
                        Case{LR"(,"bypass":"1")", false}, Case{LR"(,"bypass":true)", false}, Case{L"", false}}) {
    auto msg = ReadAs<JsonMsgBypass>(std::wstring(LR"({"msg":"bypass","msg_id":1)") + c.member + L"}");
    ASSERT_TRUE(msg) << c.member;
    EXPECT_EQ(msg->bypass, c.expected) << c.member;
  }
}

// Unlike the inputs lists, these lists keep no slot for a bad element: reading ends there, the
// values before it stay and the message is still accepted.
TEST(JsonMsgFmTest, ListsStopAtTheFirstWrongElement) {
  auto freq = ReadAs<JsonMsgFmFreq>(LR"({"msg":"fm_freq","msg_id":1,"freq":[100500,"x",99000]})");
  ASSERT_TRUE(freq);
  EXPECT_EQ(freq->freq, std::vector<int32_t>{100500});
  // 2147483648 is one more than the largest int32_t, so it counts as a wrong element and only the
  // 1 before it remains.
  auto big = ReadAs<JsonMsgFmFreq>(LR"({"msg":"fm_freq","msg_id":1,"freq":[1,2147483648]})");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->freq, std::vector<int32_t>{1});
  EXPECT_EQ(Payload(JsonMsgSetFmFreq()).ToString(), Norm(LR"({"freq":[]})"));

  auto quality = ReadAs<JsonMsgFmQuality>(
      LR"({"msg":"fm_quality","msg_id":1,"rssi":[1,2],"multipath":[3,4],"pilot":[5,6],"valid":[1,0]})");
  ASSERT_TRUE(quality);
  // A missing list reads as empty and is written back as an empty array, so the key reappears in
  // the output.
  EXPECT_TRUE(quality->snr.empty());
  EXPECT_EQ(quality->pilot, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Payload(*quality).ToString(), Norm(LR"({"rssi":[1,2],"snr":[],"multipath":[3,4],"pilot":[5,6],"valid":[1,0]})"));

  auto rds = ReadAs<JsonMsgRdsData>(LR"({"msg":"rds_data","msg_id":1,"psrv":["A","B"],"text":"x","time":["t",1,"u"]})");
  ASSERT_TRUE(rds);
  EXPECT_EQ(rds->psrv, (std::vector<std::wstring>{L"A", L"B"}));
  // A plain string where a list belongs gives an empty list, not a list of one.
  EXPECT_TRUE(rds->text.empty());
  EXPECT_EQ(rds->time, std::vector<std::wstring>{L"t"});
}

}  // namespace
}  // namespace Network
