/*
 * Checks how a JSON Value hands its members to plain C++ types: getters that fall back to a
 * default, getters that return an optional, readers that fill a vector, and arrays of records
 * converted by callbacks. The cases settle which numbers count as out of range, which types are
 * converted, and what an output vector holds after a failed read. Texts come in through
 * ParseOrFail, so one that does not parse fails the test by itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "json/value.h"
#include "json_testing/parse_or_fail.h"

namespace JSON {
namespace {

using JsonTest::ParseOrFail;

TEST(JsonRecordHelpers, GettersWithDefault) {
  EXPECT_EQ(ParseOrFail(L"{}").GetInt32Or(L"n", 5), 5);
  EXPECT_EQ(ParseOrFail(L"{\"n\":7}").GetInt32Or(L"n", 5), 7);
  // A quoted number is not converted and gives the default. So does 7.0 on the next line: the
  // decimal point makes it a real, even though its value is whole.
  EXPECT_EQ(ParseOrFail(L"{\"n\":\"7\"}").GetInt32Or(L"n", 5), 5);
  EXPECT_EQ(ParseOrFail(L"{\"n\":7.0}").GetInt32Or(L"n", 5), 5);
  // 4294967296 is 2^32, which cut to 32 bits would be 0; getting 5 shows that the range is
  // checked, not truncated.
  EXPECT_EQ(ParseOrFail(L"{\"n\":4294967296}").GetInt32Or(L"n", 5), 5);
  EXPECT_EQ(ParseOrFail(L"[1]").GetInt32Or(L"n", 5), 5);
  EXPECT_EQ(Value().GetInt32Or(L"n", 5), 5);
  EXPECT_EQ(ParseOrFail(L"{\"att\":-1}").GetUInt32Or(L"att", 0), 0u);
  EXPECT_EQ(ParseOrFail(L"{\"att\":4294967295}").GetUInt32Or(L"att", 0), 4294967295u);
  EXPECT_EQ(ParseOrFail(L"{\"x\":-5}").GetInt64Or(L"x", 1), -5);
  // Unlike the 32-bit getter, the 64-bit unsigned one accepts a negative number: -1 comes back as
  // its bit pattern, 2^64 - 1, and not as the default 1.
  EXPECT_EQ(ParseOrFail(L"{\"x\":-1}").GetUInt64Or(L"x", 1), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(ParseOrFail(L"{\"x\":3}").GetDoubleOr(L"x", 0.5), 3.0);
  EXPECT_EQ(ParseOrFail(L"{\"x\":null}").GetDoubleOr(L"x", 0.5), 0.5);
  EXPECT_EQ(ParseOrFail(L"{\"x\":1.5}").GetFloatOr(L"x", 0.5f), 1.5f);
  // For a bool, null reads as false and does not give the default, whereas GetDoubleOr above
  // answers null with its default.
  EXPECT_FALSE(ParseOrFail(L"{\"b\":null}").GetBoolOr(L"b", true));
  EXPECT_FALSE(ParseOrFail(L"{\"b\":0.0}").GetBoolOr(L"b", true));
  EXPECT_TRUE(ParseOrFail(L"{\"b\":\"yes\"}").GetBoolOr(L"b", true));
  EXPECT_TRUE(ParseOrFail(L"{\"b\":2}").GetBoolOr(L"b", false));
  EXPECT_EQ(ParseOrFail(L"{\"s\":\"t\"}").GetWStringOr(L"s", L"d"), L"t");
  EXPECT_EQ(ParseOrFail(L"{\"s\":1}").GetWStringOr(L"s", L"d"), L"d");
  EXPECT_EQ(ParseOrFail(L"7").GetWStringOr(L"s", L"d"), L"d");
  EXPECT_EQ(ParseOrFail(L"{\"v\":[1,{}]}").GetValueOr(L"v", Object()).ToString(), L"[1,{}]");
  EXPECT_EQ(ParseOrFail(L"[]").GetValueOr(L"v", Object()).ToString(), L"{}");
}

TEST(JsonRecordHelpers, OptionalGetters) {
  const Value v =
      ParseOrFail(L"{\"k\":-1,\"u\":4294967295,\"f\":2.5,\"s\":\"x\",\"b\":true,\"big\":9223372036854775807}");
  // TryGetInt goes by the unsigned 32-bit range, so -1 has no value while 4294967295 does.
  EXPECT_FALSE(v.TryGetInt(L"k").has_value());
  EXPECT_EQ(v.TryGetInt(L"u"), 4294967295u);
  EXPECT_EQ(v.TryGetInt64(L"big"), INT64_MAX);
  EXPECT_EQ(v.TryGetInt64(L"k"), -1);
  EXPECT_FALSE(v.TryGetInt64(L"f").has_value());
  EXPECT_FALSE(v.TryGetInt64(L"missing").has_value());
  EXPECT_EQ(v.TryGetFloat(L"f"), 2.5f);
  EXPECT_EQ(v.TryGetBool(L"b"), true);
  EXPECT_FALSE(v.TryGetBool(L"s").has_value());
  EXPECT_FALSE(v.GetOptionalWStringOr(L"missing", std::nullopt).has_value());
  EXPECT_EQ(v.GetOptionalWStringOr(L"missing", std::wstring(L"d")), L"d");
  EXPECT_EQ(v.GetOptionalWStringOr(L"s", std::nullopt), L"x");
  EXPECT_EQ(v.GetOptionalWString(L"s"), L"x");
  EXPECT_FALSE(v.GetOptionalWString(L"b").has_value());
  EXPECT_EQ(v.GetOptionalBoolOr(L"missing", false), false);
  // The member is there, but -1 does not fit an unsigned 32-bit number, so it is answered like a
  // missing one.
  EXPECT_EQ(v.GetOptionalUInt32Or(L"k", 3u), 3u);
  EXPECT_EQ(v.GetOptionalUInt64Or(L"u", std::nullopt), 4294967295u);
  EXPECT_EQ(v.GetOptionalFloatOr(L"s", std::nullopt), std::nullopt);
  EXPECT_FALSE(Value().TryGetBool(L"b").has_value());
}

TEST(JsonRecordHelpers, ArrayReaders) {
  std::vector<uint16_t> u16;
  EXPECT_TRUE(ParseOrFail(L"[1,65535]").ToUInt16Array(u16));
  EXPECT_EQ(u16, (std::vector<uint16_t>{1, 65535}));
  // 65536 is one past the range. Reading stops there: the 1 before it stays, the 2 after it is not
  // reached, and the contents of the earlier read are gone.
  EXPECT_FALSE(ParseOrFail(L"[1,65536,2]").ToUInt16Array(u16));
  EXPECT_EQ(u16, (std::vector<uint16_t>{1}));
  // A missing member empties the vector too, so a caller that ignores the result sees no old
  // elements.
  EXPECT_FALSE(ParseOrFail(L"{}").GetUInt16Array(L"g", u16));
  EXPECT_TRUE(u16.empty());
  EXPECT_TRUE(ParseOrFail(L"{\"g\":[3]}").GetUInt16Array(L"g", u16));
  EXPECT_EQ(u16, (std::vector<uint16_t>{3}));
  std::vector<std::wstring> texts;
  EXPECT_FALSE(ParseOrFail(L"[\"a\",1]").ToWStringArray(texts));
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"a"}));
  EXPECT_EQ(ParseOrFail(L"\"s\"").GetWStringCopy(), L"s");
  EXPECT_THROW(ParseOrFail(L"1").GetWStringCopy(), Exception);
}

struct Rec {
  int32_t id = 0;
  std::wstring name;
};

TEST(JsonRecordHelpers, SetAndGetArray) {
  const std::vector<Rec> recs = {{1, L"a"}, {2, L"b"}, {3, L"c"}};
  auto writer = [](Value& v, const Rec& r) {
    v[L"id"] = r.id;
    v[L"name"] = r.name;
  };
  auto reader = [](const Value& v) { return Rec{v.GetInt32Or(L"id", 0), v.GetWStringOr(L"name", L"")}; };
  Value doc;
  EXPECT_TRUE(doc.SetArray<Rec>(L"list", recs, writer));
  EXPECT_EQ(doc.ToString(),
            L"{\"list\":[{\"id\":1,\"name\":\"a\"},{\"id\":2,\"name\":\"b\"},{\"id\":3,\"name\":\"c\"}]}");
  std::vector<Rec> back;
  EXPECT_TRUE(doc.GetArray<Rec>(L"list", back, reader));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].name, L"c");
  // Unkeyed forms.
  Value arr;
  EXPECT_TRUE(arr.SetArray<Rec>(recs, writer));
  EXPECT_TRUE(arr.GetArray<Rec>(back, reader));
  EXPECT_EQ(back.size(), 3u);
  // Shorter vector truncates; an empty one gives [].
  EXPECT_TRUE(arr.SetArray<Rec>(std::vector<Rec>{{9, L"z"}}, writer));
  EXPECT_EQ(arr.ArraySize(), 1u);
  Value empty;
  EXPECT_TRUE(empty.SetArray<Rec>(std::vector<Rec>{}, writer));
  EXPECT_EQ(empty.ToString(), L"[]");
  // Failures.
  EXPECT_FALSE(doc.GetArray<Rec>(L"missing", back, reader));
  EXPECT_TRUE(back.empty());
  const Value objectMember = ParseOrFail(L"{\"list\":{\"a\":1}}");
  EXPECT_FALSE(objectMember.GetArray<Rec>(L"list", back, reader));
  EXPECT_TRUE(back.empty());
  int calls = 0;
  // Throws at the third of three elements. GetArray turns the exception into false and keeps the
  // two records read before it.
  auto throwing = [&](const Value& v) {
    if (++calls == 3) throw std::runtime_error("third");
    return reader(v);
  };
  EXPECT_FALSE(doc.GetArray<Rec>(L"list", back, throwing));
  EXPECT_EQ(back.size(), 2u);
  Value number;
  number = 1;
  // A value that already holds a number is not turned into an array or object; both forms throw
  // instead of returning false.
  EXPECT_THROW(number.SetArray<Rec>(recs, writer), Exception);
  EXPECT_THROW(number.SetArray<Rec>(L"k", recs, writer), Exception);
}

}  // namespace
}  // namespace JSON
