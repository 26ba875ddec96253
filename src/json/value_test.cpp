/*
 * Checks JSON::Value from the outside: how an undefined value takes on a type when it is assigned
 * or indexed, which message a wrong access throws, how arrays grow, what copies and moves leave
 * behind, and in which order objects keep their members. Error tests pass a lambda to ThrownText
 * and compare the full message, so rewording an exception breaks them. Order tests build an object
 * by access or from text, then walk it beside a std::map holding the expected pairs. Random input
 * comes from fixed seeds, so a failing run can be repeated.
 */
#include "json/value.h"

#include <gtest/gtest.h>

#include "json/parsing_builder.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/string_utils.h"

namespace JSON {

// Reaches the element storage to check the growth rule.
struct ValueInspector {
  // Capacity rather than size, since only the capacity shows the rounding to blocks of elements.
  static size_t Capacity(const Value& v) { return v.elements_.capacity(); }
};

namespace {

// Runs fn and returns the message of the JSON Exception it throws. When nothing is thrown the
// marker text comes back, so the comparison fails with a readable result. Other exception types
// are not caught here and fail the calling test.
template <class Fn>
std::string ThrownText(Fn fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no exception>";
}

TEST(JsonValue, DefaultIsUndefinedAndCreatingAccessMakesObject) {
  Value v;
  EXPECT_EQ(v.GetType(), ValueType::Undefined);
  // Looking up a key does not turn an undefined value into an object; it throws. The non-const
  // operator[] below is what creates the object and the member.
  EXPECT_EQ(ThrownText([&] { v.FindItem(L"a"); }), "access object{} item for non-object object");
  v[L"a"] = 1;
  EXPECT_EQ(v.GetType(), ValueType::Object);
  EXPECT_EQ(v.ObjectSize(), 1u);
  EXPECT_EQ(v[L"a"].GetInt32(), 1);
}

TEST(JsonValue, AssignmentReplacesOtherTypes) {
  Value v;
  v[0] = 1;
  v = std::wstring(L"text");
  EXPECT_EQ(v.GetType(), ValueType::String);
  EXPECT_EQ(v.GetWString(), L"text");
  v = 5;
  // Integers share one type whatever their width, so replacing an int with an int64_t keeps the
  // value an integer.
  v = int64_t{-7};
  EXPECT_EQ(v.GetInt64(), -7);
  v = 2.5;
  EXPECT_EQ(v.GetType(), ValueType::Real);
  v = true;
  EXPECT_EQ(v.GetType(), ValueType::Literal);
  EXPECT_TRUE(v.GetBool());
  // Unsigned 64-bit input keeps its bit pattern: all ones reads as -1 through GetInt64 and comes
  // back whole through GetUInt64.
  v = uint64_t{0xFFFFFFFFFFFFFFFFull};
  EXPECT_EQ(v.GetInt64(), -1);
  EXPECT_EQ(v.GetUInt64(), 0xFFFFFFFFFFFFFFFFull);
  v = static_cast<uint16_t>(65535);
  EXPECT_EQ(v.GetUInt16(), 65535);
  // Assigning a string that lives inside the value itself.
  Value o;
  o[L"s"] = L"inner";
  // The assignment drops the object that holds the source string, so the text has to be secured
  // before the members are released.
  o = o[L"s"].GetWString();
  EXPECT_EQ(o.GetWString(), L"inner");
}

// Capacity is the needed size rounded up to a multiple of 16: index 5 needs 6 elements and gets
// 16, index 16 needs 17 and gets 32, and a resize to 33 gets 48.
TEST(JsonValue, ArrayGrowsToMultiplesOfSixteen) {
  Value v;
  v[5] = true;
  ASSERT_EQ(v.ArraySize(), 6u);
  // Writing past the end fills the gap with undefined elements, here indexes 0 to 4.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[static_cast<size_t>(i)].GetType(), ValueType::Undefined);
  EXPECT_EQ(ValueInspector::Capacity(v), 16u);
  v[16] = 1;
  EXPECT_EQ(v.ArraySize(), 17u);
  EXPECT_EQ(ValueInspector::Capacity(v), 32u);
  Value huge;
  // The largest size_t as an index would need one element more than size_t can count, so index + 1
  // would wrap to 0. The request has to be refused with std::length_error, which is not a JSON
  // Exception and would pass through ThrownText.
  EXPECT_THROW(huge[static_cast<size_t>(-1)], std::length_error);
  EXPECT_THROW(huge.ResizeArray(static_cast<size_t>(-1)), std::length_error);
  Value r;
  r.ResizeArray(33);
  EXPECT_EQ(ValueInspector::Capacity(r), 48u);
}

TEST(JsonValue, IndexErrors) {
  Value v;
  // The sign is checked before the undefined value becomes an array, so a refused index leaves the
  // type as it was.
  EXPECT_EQ(ThrownText([&] { v[-1]; }), "access array[] element with negative index");
  EXPECT_EQ(v.GetType(), ValueType::Undefined);
  Value s;
  s = L"x";
  EXPECT_EQ(ThrownText([&] { s[0]; }), "access array[] element for non-array object");
  EXPECT_EQ(ThrownText([&] { s[L"k"]; }), "access object{} item for non-object object");
  // Reading through a const reference selects the read-only operator[], which throws where the
  // other one would create or grow.
  const Value& cs = s;
  EXPECT_EQ(ThrownText([&] { cs[0]; }), "access array[] element for non-array object");
  Value a;
  a[0] = 1;
  const Value& ca = a;
  // The array has one element, so index 1 is just past the end; the non-const operator would have
  // added it.
  EXPECT_EQ(ThrownText([&] { ca[1]; }), "index out of array bounds in array[] element access");
  EXPECT_EQ(ThrownText([&] { ca[-1]; }), "access array[] element with negative index");
  EXPECT_EQ(ca[0].GetInt32(), 1);
}

TEST(JsonValue, ReadOnlyKeyAccess) {
  Value v;
  v.MakeObject();
  const Value& c = v;
  // An object without members and an object lacking the key give two different messages.
  EXPECT_EQ(ThrownText([&] { c[L"a"]; }), "access item in empty object{}");
  v[L"a"] = 1;
  EXPECT_EQ(ThrownText([&] { c[L"b"]; }), "key not found in object{} for item access");
  EXPECT_EQ(c[L"a"].GetInt32(), 1);
  // FindItem reports a missing key with a null pointer, so callers can probe a key without
  // catching anything.
  EXPECT_EQ(c.FindItem(L"b"), nullptr);
  Value arr;
  arr.MakeArray();
  EXPECT_EQ(ThrownText([&] { static_cast<const Value&>(arr)[L"a"]; }),
            "access object{} item for non-object object");
}

// One row of the getter table: set gives a fresh value its type and content, get makes the call
// that must throw, and error is the exact message expected. The name is printed only when the row
// fails.
struct GetterCase {
  const char* name;
  std::function<void(Value&)> set;
  std::function<void(const Value&)> get;
  const char* error;
};

// Each row puts a value of the wrong type or range behind a getter. The limits are tested one step
// outside: 2147483648 and -2147483649 are the nearest integers that do not fit int32_t. GetUInt16
// on a real reports the type, not an overflow, and GetFloat shares the message of GetDouble.
TEST(JsonValue, TypedGetterErrors) {
  const GetterCase cases[] = {
      {"uint16 overflow", [](Value& v) { v = 70000; }, [](const Value& v) { v.GetUInt16(); },
       "overflow 'uint16_t' value"},
      {"uint16 negative", [](Value& v) { v = -1; }, [](const Value& v) { v.GetUInt16(); },
       "overflow 'uint16_t' value"},
      {"uint16 type", [](Value& v) { v = 1.0; }, [](const Value& v) { v.GetUInt16(); },
       "access 'unsigned int' value for object with another type"},
      {"uint32 negative", [](Value& v) { v = -1; }, [](const Value& v) { v.GetUInt32(); },
       "overflow 'uint32_t' value"},
      {"uint32 type", [](Value& v) { v = L"1"; }, [](const Value& v) { v.GetUInt32(); },
       "access 'unsigned int' value for object with another type"},
      {"int32 overflow", [](Value& v) { v = int64_t{2147483648}; }, [](const Value& v) { v.GetInt32(); },
       "overflow 'int32_t' value"},
      {"int32 underflow", [](Value& v) { v = int64_t{-2147483649}; }, [](const Value& v) { v.GetInt32(); },
       "overflow 'int32_t' value"},
      {"int32 type", [](Value& v) { v = true; }, [](const Value& v) { v.GetInt32(); },
       "access 'int' value for object with another type"},
      {"int64 type", [](Value& v) { v = 3.0; }, [](const Value& v) { v.GetInt64(); },
       "access 'int64_t' value for object with another type"},
      {"uint64 type", [](Value& v) { v = 3.0; }, [](const Value& v) { v.GetUInt64(); },
       "access 'uint64_t' value for object with another type"},
      {"double type", [](Value& v) { v = L"3"; }, [](const Value& v) { v.GetDouble(); },
       "access 'double' value for object with another type"},
      {"float type", [](Value& v) { v = true; }, [](const Value& v) { v.GetFloat(); },
       "access 'double' value for object with another type"},
      {"bool type", [](Value& v) { v = L"yes"; }, [](const Value& v) { v.GetBool(); },
       "access numeric value for object with another type"},
      {"wstring type", [](Value& v) { v = 1; }, [](const Value& v) { v.GetWString(); },
       "access 'wstring' value for non-string object"},
      {"wstring view type", [](Value& v) { v = 1; }, [](const Value& v) { v.GetWStringView(); },
       "access 'wstring' value for non-string object"},
      {"array size", [](Value& v) { v.MakeObject(); }, [](const Value& v) { v.ArraySize(); },
       "access array[] size for non-array object"},
      {"object size", [](Value& v) { v.MakeArray(); }, [](const Value& v) { v.ObjectSize(); },
       "access array[] size for non-array object"},
      {"foreach", [](Value& v) { v.MakeArray(); },
       [](const Value& v) { v.ForEachItem([](const std::wstring&, const Value&) {}); },
       "enumerate object{} items for non-object object"},
  };
  for (const auto& c : cases) {
    // A new value for each row, since one that already has a type would refuse MakeObject or
    // MakeArray.
    Value v;
    c.set(v);
    EXPECT_EQ(ThrownText([&] { c.get(v); }), c.error) << c.name;
  }
}

TEST(JsonValue, TypedGetterValues) {
  Value v;
  v = 70000;
  EXPECT_EQ(v.GetInt32(), 70000);
  v = -1;
  // GetUInt64 reinterprets a negative number instead of refusing it, unlike GetUInt32, which
  // throws an overflow for -1.
  EXPECT_EQ(v.GetUInt64(), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(v.GetInt32(), -1);
  v = int64_t{-2147483648};
  // The lowest int32_t is still accepted; one less is the underflow row of the error table.
  EXPECT_EQ(v.GetInt32(), INT32_MIN);
  v = 3;
  EXPECT_EQ(v.GetDouble(), 3.0);
  EXPECT_EQ(v.GetFloat(), 3.0f);
  v = 0xFFFFFFFFu;
  EXPECT_EQ(v.GetUInt32(), 0xFFFFFFFFu);
  // GetBool tests a number against zero. NaN differs from zero and so is true, while -0.0 compares
  // equal to zero and is false.
  v = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(v.GetBool());
  v = -0.0;
  EXPECT_FALSE(v.GetBool());
  v = 0;
  EXPECT_FALSE(v.GetBool());
  v = false;
  EXPECT_FALSE(v.GetBool());
}

TEST(JsonValue, SetTypeAndResize) {
  Value v;
  v = 1;
  // A value that already has a type cannot be turned into another by MakeObject; it has to be
  // cleared or assigned first.
  EXPECT_EQ(ThrownText([&] { v.MakeObject(); }), "invalid set type attempt; object already has another type");
  Value o;
  o[L"a"] = 1;
  // Asking for the type the value already has is allowed and must keep the members.
  o.MakeObject();
  EXPECT_EQ(o.ObjectSize(), 1u);
  Value r;
  // The second argument is the type given to the new elements. Shrinking afterwards keeps the
  // leading elements as they were, so element 0 is still an object.
  r.ResizeArray(3, ValueType::Object);
  ASSERT_EQ(r.ArraySize(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r[i].GetType(), ValueType::Object);
  r.ResizeArray(1);
  ASSERT_EQ(r.ArraySize(), 1u);
  EXPECT_EQ(r[0u].GetType(), ValueType::Object);
  r.Clear();
  EXPECT_EQ(r.GetType(), ValueType::Undefined);
}

TEST(JsonValue, CopyAndMove) {
  Value v;
  v[L"a"][0] = L"x";
  v[L"b"] = 2;
  Value copy(v);
  // A copy is deep: changing a string two levels down in the copy must not show in the source.
  copy[L"a"][0] = L"y";
  EXPECT_EQ(v[L"a"][0].GetWString(), L"x");
  Value moved(std::move(v));
  EXPECT_EQ(moved.ObjectSize(), 2u);
  EXPECT_EQ(v.GetType(), ValueType::Object);  // NOLINT: the source keeps its tag, without members
  EXPECT_EQ(v.ObjectSize(), 0u);
  // Moving a member over its own parent.
  Value tree;
  tree[L"child"][L"leaf"] = 1;
  // The source is a member of the target, so its content has to be taken out before the target
  // releases its old members. Afterwards the former child is the root and \"leaf\" is its only
  // member.
  tree = std::move(tree[L"child"]);
  EXPECT_EQ(tree.ObjectSize(), 1u);
  EXPECT_EQ(tree[L"leaf"].GetInt32(), 1);
  Value self;
  self[L"k"] = 1;
  // Assigning a value to itself must not clear it before copying.
  self = self;
  EXPECT_EQ(self.ObjectSize(), 1u);
}

// Members never move: a reference taken before others are added stays valid, on an object
// built by access and on one read from text (whose members share one block), before and after
// a copy. Keys in random order with repeats are checked against std::map.
TEST(JsonValue, MemberReferencesSurviveInsertions) {
  for (const bool parsed : {false, true}) {
    Value v;
    if (parsed)
      ASSERT_TRUE(ParseText(L"{\"m\":1,\"c\":2,\"x\":3}", v));
    else
      for (const wchar_t* k : {L"m", L"c", L"x"}) v[k] = 0;
    // Taken before the 300 insertions below. Both the address and the write through this reference
    // are checked after them.
    Value& m = v[L"m"];
    Value* const first = &m;
    // The expected value of \"m\" is 7 already, although it is written only after the insertions.
    // The random keys consist of digits, so none of them can overwrite the three letters.
    std::map<std::wstring, int> expected{{L"m", 7}, {L"c", v[L"c"].GetInt32()}, {L"x", v[L"x"].GetInt32()}};
    std::mt19937 rng(parsed ? 2 : 1);
    for (int i = 0; i < 300; ++i) {
      // 300 draws from 200 keys are sure to repeat some, so the loop mixes insertions with
      // overwrites of existing members.
      const std::wstring key = std::to_wstring(rng() % 200);
      const int value = static_cast<int>(rng() % 1000);
      v[key] = value;
      expected[key] = value;
    }
    m = 7;
    // A member that had moved would give another address here, and the 7 written through the old
    // reference would be missing from the walk below.
    EXPECT_EQ(&v[L"m"], first);
    ASSERT_EQ(v.ObjectSize(), expected.size());
    const Value copy(v);
    // The original and its copy must both list the same pairs in the order of std::map. Plain
    // ASCII keys sort alike in the map's default order and in the object's.
    for (const Value* tree : {static_cast<const Value*>(&v), &copy}) {
      auto it = expected.begin();
      tree->ForEachItem([&](const std::wstring& key, const Value& member) {
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(key, it->first);
        EXPECT_EQ(member.GetInt32(), it->second);
        ++it;
      });
      // Reaching the end shows that no expected member was left out; the assertion inside the walk
      // catches extra ones.
      EXPECT_EQ(it, expected.end());
    }
    Value reread;
    ASSERT_TRUE(ParseText(copy.ToString(), reread));
    EXPECT_EQ(reread.ToString(), v.ToString());
  }
}

// An object read from text is kept in key order; of repeated keys the first value counts.
TEST(JsonValue, ParsedObjectInKeyOrderFirstRepeatWins) {
  // 500 members over 300 possible keys guarantee repeats. Each value is the position in the text,
  // which tells which of the repeats was kept.
  std::mt19937 rng(3);
  std::map<std::wstring, int> expected;
  std::wstring text = L"{";
  for (int i = 0; i < 500; ++i) {
    const std::wstring key = L"k" + std::to_wstring(rng() % 300);
    if (i) text += L",";
    text += L"\"" + key + L"\":" + std::to_wstring(i);
    // emplace leaves an existing key alone, so the map keeps the first value, as the reader must.
    expected.emplace(key, i);
  }
  text += L"}";
  Value v;
  ASSERT_TRUE(ParseText(text, v));
  ASSERT_EQ(v.ObjectSize(), expected.size());
  for (const auto& [key, value] : expected) EXPECT_EQ(v[key.c_str()].GetInt32(), value);
  std::wstring previous;
  bool firstKey = true;
  v.ForEachItem([&](const std::wstring& key, const Value&) {
    // Strictly less between neighbours proves the order and also that no key appears twice.
    if (!firstKey) { EXPECT_TRUE(KeyLess::Less(previous, key)); }
    firstKey = false;
    previous = key;
  });
}

// key as a JSON string: NUL escaped, the characters past ASCII escaped (as \u units) or as they are.
std::wstring Quoted(const std::wstring& key, bool escape) {
  // Quotes, backslashes and controls other than NUL are not escaped here, so the keys passed in
  // must not contain them.
  std::wstring text = L"\"";
  const auto unit = [&text](uint32_t u) {
    // The escape is six characters and a terminator, so eight are enough.
    wchar_t hex[8];
    std::swprintf(hex, 8, L"\\u%04x", u);
    text += hex;
  };
  for (const wchar_t c : key) {
    if (c == 0 || (escape && c > 0x7F && c < 0x10000)) {
      unit(static_cast<uint32_t>(c));
    } else if (escape && c >= 0x10000) {
      // Splits a character past U+FFFF into its surrogate pair. For U+1F600 the offset is F600,
      // whose upper bits give 3D and so D83D; the lower ten bits are 200 and give DE00.
      unit(0xD800 + ((static_cast<uint32_t>(c) - 0x10000) >> 10));
      unit(0xDC00 + (static_cast<uint32_t>(c) & 0x3FF));
    } else {
      text += c;
    }
  }
  return text + L"\"";
}

// Keys in any order, repeated, past ASCII, holding NUL or sharing long heads: both readers build the
// object in key order with the first value of a repeated key.
TEST(JsonValue, ParsedObjectsInKeyOrderWhateverTheText) {
  std::vector<std::wstring> counting;
  // Counting order is not key order either: \"chan-id-10\" sorts before \"chan-id-2\".
  for (int i = 0; i < 3000; ++i) counting.push_back(L"chan-id-" + std::to_wstring(i));
  std::vector<std::wstring> shuffled = counting;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::mt19937 rng(11);
  std::vector<std::wstring> repeated;
  for (int i = 0; i < 3000; ++i) repeated.push_back(L"k" + std::to_wstring(rng() % 700));
  // Keys around eight characters long, one the head of the next, and two with a NUL inside. The
  // explicit lengths keep the NUL, at which a plain literal would end.
  std::vector<std::wstring> mixed = {L"", L"abcdefg", L"abcdefgh", L"abcdefghi", L"abcdefghijklmnop",
                                     std::wstring(L"abcdefgh\0", 9), std::wstring(L"abc\0def", 7)};
  for (const wchar_t c : {wchar_t(0xE9), wchar_t(0xD7FF), wchar_t(0xE000), wchar_t(0xFFFD), wchar_t(0x1F600)})
    mixed.push_back(std::wstring(L"abcdefgh") + c);
  // The list grows while it is drawn from, so a later key may extend one that was itself extended,
  // giving longer shared heads and some repeats.
  for (int i = 0; i < 400; ++i) mixed.push_back(mixed[rng() % mixed.size()] + std::to_wstring(rng() % 30));
  std::shuffle(mixed.begin(), mixed.end(), rng);

  for (const std::vector<std::wstring>* keys : {&counting, &shuffled, &repeated, &mixed}) {
    // The map needs KeyLess because its default order compares whole characters and would put
    // U+1F600 after U+FFFD.
    std::map<std::wstring, int, KeyLess> expected;
    std::wstring text = L"{";
    for (size_t i = 0; i < keys->size(); ++i) {
      // Every other key is written with escapes, so one key can occur in both spellings and must
      // still count as a repeat.
      text += (i ? L"," : L"") + Quoted((*keys)[i], i % 2) + L":" + std::to_wstring(i);
      expected.emplace((*keys)[i], static_cast<int>(i));
    }
    text += L"}";
    Value wide;
    Value utf8;
    ASSERT_TRUE(ParseText(text, wide));
    // The same text as UTF-8 goes through the second reader, which has to build an equal object.
    ASSERT_TRUE(ParseUtf8Text(cmn::WideToUtf8(text), utf8));
    for (const Value* v : {&wide, &utf8}) {
      auto at = expected.begin();
      v->ForEachItem([&](const std::wstring& key, const Value& item) {
        ASSERT_NE(at, expected.end());
        EXPECT_EQ(key, at->first);
        EXPECT_EQ(item.GetInt32(), at->second) << cmn::WideToUtf8(key);
        ++at;
      });
      EXPECT_EQ(at, expected.end());
    }
  }
}

// The members that share a prefix, and only they, in key order, those added later among them.
TEST(JsonValue, ItemsWithAPrefix) {
  Value v;
  ASSERT_TRUE(ParseText(LR"({"b":1,"ab2":1,"a":1,"abc":1,"ab":1,"ab1":1,"aB":1})", v));
  // Added after parsing, so the prefix walk must find a later member at its place among those read
  // from text.
  v[L"ab0"] = 1;
  const auto keys = [&v](std::wstring_view prefix) {
    std::wstring seen;
    v.ForEachItemWithPrefix(prefix, [&](std::wstring_view key, const Value&) { (seen += key) += L"|"; });
    return seen;
  };
  EXPECT_EQ(keys(L"ab"), L"ab|ab0|ab1|ab2|abc|");
  EXPECT_EQ(keys(L"ab1"), L"ab1|");
  // An empty prefix matches every key. \"aB\" comes before \"ab\" because capital letters have
  // lower codes.
  EXPECT_EQ(keys(L""), L"a|aB|ab|ab0|ab1|ab2|abc|b|");
  EXPECT_EQ(keys(L"abd"), L"");
  EXPECT_EQ(keys(L"c"), L"");
  Value empty;
  empty.MakeObject();
  // Without members the callback must not run at all.
  empty.ForEachItemWithPrefix(L"", [](std::wstring_view, const Value&) { ADD_FAILURE(); });
  Value number;
  number = 1;
  // The type is checked even though the prefix is empty and the callback does nothing.
  EXPECT_EQ(ThrownText([&] { number.ForEachItemWithPrefix(L"", [](std::wstring_view, const Value&) {}); }),
            "enumerate object{} items for non-object object");
}

TEST(JsonValue, GetByPath) {
  Value v;
  // GetByPath creates the missing objects on its way and returns the last member still undefined.
  // Two separators in a row name a member with an empty key.
  Value& leaf = v.GetByPath(L"a//b", L'/');
  EXPECT_EQ(leaf.GetType(), ValueType::Undefined);
  leaf = 1;
  EXPECT_EQ(v[L"a"][L""][L"b"].GetInt32(), 1);
  v.GetByPath(L"Core/CPU/min", L'/') = 5;
  EXPECT_EQ(v[L"Core"][L"CPU"][L"min"].GetInt32(), 5);
  EXPECT_EQ(&v.GetByPath(L"Core/CPU/min", L'/'), &v[L"Core"][L"CPU"][L"min"]);
  // An empty path is one empty key, not the value itself.
  Value& empty = v.GetByPath(L"", L'/');
  EXPECT_EQ(&empty, &v[L""]);
  v[L"n"] = 1;
  // A path cannot lead through a number: \"n\" holds 1, so looking for \"x\" below it throws.
  EXPECT_EQ(ThrownText([&] { v.GetByPath(L"n/x", L'/'); }), "access object{} item for non-object object");
}

TEST(JsonValue, MembersInUtf16Order) {
  Value v;
  // Inserted out of order, so the result shows the sorting and not the order of insertion.
  for (const wchar_t* k : {L"B", L"a", L"ab", L"A"}) v[k] = 1;
  // U+1F600 is the pair D83D DE00 in UTF-16, so it sorts before U+E000 and U+FFFD.
  v[std::wstring(1, wchar_t(0xFFFD))] = 1;
  v[std::wstring(1, wchar_t(0x1F600))] = 1;
  v[std::wstring(1, wchar_t(0xE000))] = 1;
  v[std::wstring(1, wchar_t(0xD7FF))] = 1;
  std::wstring order;
  v.ForEachItem([&](const std::wstring& k, const Value&) { order += k + L"|"; });
  std::wstring expected = L"A|B|a|ab|";
  for (wchar_t c : {wchar_t(0xD7FF), wchar_t(0x1F600), wchar_t(0xE000), wchar_t(0xFFFD)}) {
    expected += c;
    expected += L"|";
  }
  EXPECT_EQ(order, expected);
}

TEST(JsonValue, ExceptionIsCutTo255Characters) {
  const std::string longText(300, 'x');
  // The stored message is limited to 255 characters, so 300 are cut without an error, and a copy
  // carries the same cut text.
  Exception e(longText);
  EXPECT_EQ(std::string(e.what()), longText.substr(0, 255));
  Exception copy(e);
  EXPECT_EQ(std::string(copy.what()).size(), 255u);
  JSON::Object o;
  EXPECT_EQ(o.GetType(), ValueType::Object);
  EXPECT_EQ(o.ObjectSize(), 0u);
}

}  // namespace
}  // namespace JSON
