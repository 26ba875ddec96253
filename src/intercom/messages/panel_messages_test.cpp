/*
 * Checks the table-driven reading and writing of the panel messages: which keys appear, how
 * integers of different widths and signs are converted, and what happens to missing or mistyped
 * items. Many cases first give a member a non-default value and then read into the same object,
 * because this tells a field that was reset from one that was left alone. A local message type
 * adds the string, 16-bit and Number fields so that those branches of the base class run too. The
 * last tests cover copying and reading a bare envelope.
 */
#include "intercom/messages/panel_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"
#include "json/value.h"

namespace Network::Corvane {
namespace {

using namespace IntercomTest;
using Keys = std::set<std::wstring>;

// The kinds none of the panel messages registers.
class AllKindsMsg : public EasySerializableMsgBase {
 public:
  // Registers its members just as the real messages do, so the base class converts them with no
  // override involved.
  AllKindsMsg()
      : EasySerializableMsgBase(L"all-kinds",
                                {Bind(L"text", &AllKindsMsg::text), Bind(L"small", &AllKindsMsg::small),
                                 Bind(L"word", &AllKindsMsg::word), Bind(L"num", &AllKindsMsg::num)}) {}
  std::wstring text;
  uint8_t small = 0;
  uint16_t word = 0;
  Number num;
};

// Covers the key sets first, with device_id missing from btn and screen while it is unset, and
// then reads over filled objects to show that absent keys clear their members.
TEST(PanelMessages, WrittenKeysAndEnvelopeOnlyReads) {
  JsonMsgButtonEvent btn;
  JsonMsgLed led;
  JsonMsgScreen screen;
  JsonMsgPartnerInfoList partner;
  EXPECT_EQ(OwnKeys(btn), (Keys{L"btn_id", L"direction_id", L"action"}));
  EXPECT_EQ(OwnKeys(led), (Keys{L"led_id", L"red", L"green", L"blue"}));
  EXPECT_EQ(OwnKeys(screen), (Keys{L"screen_id", L"x", L"y", L"width", L"height"}));
  EXPECT_EQ(OwnKeys(partner), (Keys{L"intercom_self_state", L"intercom_partner_state"}));
  EXPECT_EQ(Serialized(led)[L"msg"].GetWString(), L"led");
  EXPECT_EQ(Serialized(partner)[L"msg"].GetWString(), L"partner-info-list");

  // direction_id stays at its default while the other members are set, and setting device_id is
  // what makes the fourth key appear.
  btn.btn_id = 4;
  btn.action = -3;
  btn.device_id = L"dev";
  EXPECT_EQ(OwnKeys(btn), (Keys{L"btn_id", L"direction_id", L"action", L"device_id"}));
  // The unknown key must be ignored without an error, and the three keys missing from the text
  // must bring the members back to 0 and unset.
  ReadInto(btn, R"({"msg_id":1,"unknown":5})");
  EXPECT_EQ(btn.btn_id, 0);
  EXPECT_EQ(btn.action, 0);
  EXPECT_FALSE(btn.device_id);

  // x goes through the base table and device_id through the override, so this read checks the
  // reset on both paths.
  screen.x = 7;
  screen.device_id = L"dev";
  ReadInto(screen, R"({"msg_id":1})");
  EXPECT_EQ(screen.x, 0);
  EXPECT_FALSE(screen.device_id);

  partner.intercom_partner_state = 3;
  EXPECT_EQ(ReadInto(partner, R"({"msg_id":1})").intercom_partner_state, 0);
}

// Shows that narrowing happens after the 32-bit unsigned read: an accepted number loses its high
// bits, while a rejected item becomes 0.
TEST(PanelMessages, UnsignedMembersKeepTheLowBits) {
  struct Case {
    const char* item;
    uint8_t red;
  };
  // 300 - 256 leaves 44. -1 gives 0 and not 255, because it is refused before the cast to 8 bits.
  // The real 2.0 and the string "7" are not converted to integers, and 4294967296 is one more than
  // 32 bits can hold.
  const Case cases[] = {{"255", 255}, {"300", 44}, {"-1", 0}, {"2.0", 0}, {"\"7\"", 0}, {"4294967296", 0}};
  for (const auto& c : cases) {
    JsonMsgLed held;
    // Starting from 9 makes a 0 in the result proof of a reset, since a member that was merely
    // skipped would still be 9.
    held.red = 9;
    EXPECT_EQ(ReadInto(held, std::string(R"({"msg_id":1,"red":)") + c.item + "}").red, c.red) << c.item;
  }
}

// Contrasts two reading rules for 32-bit members: the screen takes the unsigned pattern it writes,
// while the button event takes signed numbers.
TEST(PanelMessages, SignRulesOfThe32BitMembers) {
  JsonMsgScreen screen;
  screen.x = -5;
  screen.height = 480;
  JSON::Value written = Serialized(screen);
  // 2^32 - 5 = 4294967291. The check goes through 64 bits because the number is too large for
  // int32_t.
  EXPECT_EQ(written[L"x"].GetInt64(), 4294967291);
  JsonMsgScreen back;
  ASSERT_TRUE(back.Deserialize(written).IsOk());
  EXPECT_EQ(back.x, -5);
  EXPECT_EQ(back.height, 480);
  // The literal -5 is refused by the unsigned read, so x is 0 although -5 survived the round trip
  // above.
  EXPECT_EQ(ReadMsg<JsonMsgScreen>(R"({"msg_id":1,"x":-5})")->x, 0);

  // "btn" reads its numbers signed: the written form of -1 does not come back, a -1 on the wire does.
  struct Case {
    const char* item;
    int32_t btn_id;
  };
  // Includes both ends of the int32_t range and the first value above it, which falls to 0. 1.0
  // and true are also 0, so neither reals nor booleans are taken as integers.
  const Case cases[] = {{"4294967295", 0},
                        {"-1", -1},
                        {"2147483647", 2147483647},
                        {"2147483648", 0},
                        {"-2147483648", INT32_MIN},
                        {"1.0", 0},
                        {"true", 0}};
  JsonMsgButtonEvent btn;
  btn.btn_id = -1;
  EXPECT_EQ(Serialized(btn)[L"btn_id"].GetInt64(), 4294967295);
  for (const auto& c : cases) {
    auto m = ReadMsg<JsonMsgButtonEvent>(std::string(R"({"msg_id":1,"btn_id":)") + c.item + "}");
    EXPECT_EQ(m->btn_id, c.btn_id) << c.item;
  }
}

// Separates three outcomes: a string is kept, a number or null counts as unset, and an empty
// string is set but empty.
TEST(PanelMessages, DeviceIdIsAnOptionalString) {
  JsonMsgButtonEvent btn;
  btn.direction_id = 2;
  btn.device_id = L"panel-1";
  auto back = IntercomTest::RoundTrip(btn);
  EXPECT_EQ(back->device_id, L"panel-1");
  EXPECT_EQ(back->direction_id, 2);
  EXPECT_FALSE(ReadMsg<JsonMsgButtonEvent>(R"({"msg_id":1,"device_id":5})")->device_id);
  EXPECT_FALSE(ReadMsg<JsonMsgScreen>(R"({"msg_id":1,"device_id":null})")->device_id);
  // Comparing the optional with a value fails if it is unset, so this also proves that the empty
  // string was stored.
  EXPECT_EQ(ReadMsg<JsonMsgScreen>(R"({"msg_id":1,"device_id":""})")->device_id, L"");
}

TEST(PanelMessages, StringWordAndNumberKinds) {
  AllKindsMsg m;
  // Fixes the envelope's number, since the comparison below is against the complete text.
  m.msg_id = 0;
  m.text = L"tx";
  m.small = 200;
  m.word = 65535;
  // 1.5 is exact as a float and as a double, so the written text has no rounding digits.
  m.num = 1.5f;
  EXPECT_EQ(Serialized(m).ToString(),
            LR"({"msg":"all-kinds","msg_id":0,"num":1.5,"small":200,"text":"tx","word":65535})");
  auto back = IntercomTest::RoundTrip(m);
  EXPECT_EQ(back->text, m.text);
  EXPECT_EQ(back->word, 65535);
  // Comparing variants checks the alternative as well as the value, so a number that came back as
  // an integer would fail here.
  EXPECT_EQ(back->num, m.num);

  struct Case {
    const char* body;
    std::wstring text;
    uint16_t word;
    AllKindsMsg::Number num;
  };
  // 65537 - 65536 = 1 remains in the 16-bit word, and -2 is refused and becomes 0. For num, -7
  // must select the int32_t alternative and 2.25 the float one. The 0.5 expected in the last two
  // rows is the value set before the read.
  const Case cases[] = {
      {R"(,"text":"a","word":65537,"num":-7)", L"a", 1, int32_t{-7}},
      {R"(,"text":3,"word":-2,"num":2.25)", L"", 0, 2.25f},
      {R"(,"num":"9")", L"", 0, 0.5f},  // not a number: the member keeps its value
      {"", L"", 0, 0.5f},
  };
  for (const auto& c : cases) {
    // A new object for each row, filled with values that differ from the defaults, so text and
    // word show a reset and num shows that it was kept.
    AllKindsMsg held;
    held.text = L"old";
    held.word = 3;
    held.num = 0.5f;
    auto& read = ReadInto(held, std::string(R"({"msg_id":1)") + c.body + "}");
    EXPECT_EQ(read.text, c.text) << c.body;
    EXPECT_EQ(read.word, c.word) << c.body;
    EXPECT_EQ(read.num, c.num) << c.body;
  }

  // One above the int32_t maximum is still a JSON integer, so it takes the integer branch and
  // throws there. This differs from the plain integer members, where an unsuitable number quietly
  // becomes 0.
  AllKindsMsg overflow;
  EXPECT_THROW(overflow.Deserialize(Json(R"({"msg_id":1,"num":2147483648})")).SetChecked(), JSON::Exception);
}

// Guards the choice of pointers to members in the field table. If the table held addresses, the
// copy would go on writing and reading the original's green.
TEST(PanelMessages, CopiesUseTheirOwnMembers) {
  JsonMsgLed original;
  original.green = 10;
  JsonMsgLed copy = original;
  copy.green = 20;
  EXPECT_EQ(Serialized(copy)[L"green"].GetUInt32(), 20u);
  // Reads through the table copied from original; 30 must land in copy while original keeps its
  // 10.
  ASSERT_TRUE(copy.Deserialize(Json(R"({"msg_id":1,"green":30})")).IsOk());
  EXPECT_EQ(copy.green, 30);
  EXPECT_EQ(original.green, 10);
}

// The types are listed by hand, so a new panel message is covered only once it is added here.
TEST(PanelMessages, EnvelopeOnlyReadsAsNew) {
  IntercomTest::ExpectEnvelopeOnlyReadsAsNew<JsonMsgButtonEvent, JsonMsgLed, JsonMsgScreen,
                                             JsonMsgPartnerInfoList>();
}

}  // namespace
}  // namespace Network::Corvane
