/*
 * Checks that the lenient getters and item readers note what they could not take, and that each
 * note lands in the right list. Every row of a table names one object, one read done inside a
 * collecting scope, and the note expected from it, or none. Separate tests cover a read with no
 * scope open, nested scopes and fields, and the bounds on the number and length of notes.
 */
#include "json/unfit_items.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/value.h"
#include "json_testing/parse_or_fail.h"

namespace JSON {
namespace {

using JsonTest::ParseOrFail;

struct Row {
  const char* name;
  const wchar_t* object;
  std::function<void(const Value&)> read;
  // Empty: nothing is noted.
  std::wstring text;
  // Stays null in rows with an empty text, because the test returns before it compares this.
  const wchar_t* expected = nullptr;
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class UnfitItemsRead : public testing::TestWithParam<Row> {};

// Each lenient getter falls back as before; what it could not take is noted as it was given.
TEST_P(UnfitItemsRead, NotesWhatTheReaderCouldNotTake) {
  const Row& row = GetParam();
  const Value object = ParseOrFail(row.object);
  UnfitItems unfit;
  {
    // The scope closes before the checks, so only the row's own read can add notes.
    const UnfitItems::Collect collect(unfit);
    row.read(object);
  }
  if (row.text.empty()) {
    EXPECT_TRUE(unfit.Empty());
    return;
  }
  // An assertion that ends the test, since the lines below index the first item.
  ASSERT_EQ(unfit.Items().size(), 1u);
  EXPECT_EQ(unfit.Items()[0].key, L"k");
  EXPECT_EQ(unfit.Items()[0].text, row.text);
  EXPECT_EQ(unfit.Items()[0].expected, row.expected);
}

// The numeric rows sit on either side of a limit: 4294967295 fits an unsigned 32-bit number and
// 4294967296 does not, 2147483648 is one past the signed maximum, and 3.4e38 is just below the
// largest float while 1e39 is above it. The function at the end names each test after its row, so
// row names must be unique and hold only characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    Getters, UnfitItemsRead,
    testing::Values(
        Row{"Uint32Fraction", LR"({"k":50.5})", [](const Value& v) { EXPECT_EQ(v.GetUInt32Or(L"k", 7), 7u); },
            L"50.5", kTakesUInt32},
        Row{"Uint32Negative", LR"({"k":-1})", [](const Value& v) { EXPECT_EQ(v.GetUInt32Or(L"k", 7), 7u); },
            L"-1", kTakesUInt32},
        Row{"Uint32Literal", LR"({"k":true})", [](const Value& v) { EXPECT_EQ(v.GetUInt32Or(L"k", 7), 7u); },
            L"true", kTakesUInt32},
        Row{"Uint32Beyond", LR"({"k":4294967296})", [](const Value& v) { v.TryGetInt(L"k"); }, L"4294967296",
            kTakesUInt32},
        Row{"Uint32Fits", LR"({"k":4294967295})", [](const Value& v) { v.GetUInt32Or(L"k", 7); }, L""},
        Row{"Int32Beyond", LR"({"k":2147483648})", [](const Value& v) { v.GetInt32Or(L"k", 0); },
            L"2147483648", kTakesInt32},
        Row{"FloatBeyond", LR"({"k":1e39})", [](const Value& v) { EXPECT_EQ(v.GetFloatOr(L"k", 2.f), 2.f); },
            L"1e39", kTakesFloat},
        Row{"FloatFarBeyond", LR"({"k":-1e308})", [](const Value& v) { EXPECT_FALSE(v.TryGetFloat(L"k")); },
            L"-1e308", kTakesFloat},
        Row{"FloatAtItsTop", LR"({"k":3.4e38})", [](const Value& v) { EXPECT_TRUE(v.TryGetFloat(L"k")); },
            L""},
        Row{"FloatText", LR"({"k":"NaN"})", [](const Value& v) { v.GetOptionalFloatOr(L"k", std::nullopt); },
            L"\"NaN\"", kTakesFloat},
        Row{"BoolText", LR"({"k":"yes"})", [](const Value& v) { v.TryGetBool(L"k"); }, L"\"yes\"",
            kTakesBool},
        Row{"TextNumber", LR"({"k":12})", [](const Value& v) { v.GetWStringOr(L"k", L""); }, L"12",
            kTakesText},
        Row{"TextObject", LR"({"k":{"a":[1,2]}})", [](const Value& v) { v.GetOptionalWString(L"k"); },
            L"an object", kTakesText},
        Row{"ItemUint32Negative", LR"({"k":-1})",
            [](const Value& v) { EXPECT_FALSE(TryUInt32Item(v[L"k"], L"k")); }, L"-1", kTakesUInt32},
        Row{"ItemFloatText", LR"({"k":"x"})",
            [](const Value& v) { EXPECT_FALSE(TryFloatItem(v[L"k"], L"k")); }, L"\"x\"", kTakesFloat},
        Row{"ItemBoolList", LR"({"k":[]})",
            [](const Value& v) { EXPECT_FALSE(TryBoolItem(v[L"k"], L"k")); }, L"a list", kTakesBool},
        Row{"ItemTextNumber", LR"({"k":12})",
            [](const Value& v) { EXPECT_FALSE(TryWStringItem(v[L"k"], L"k")); }, L"12", kTakesText},
        Row{"ItemsTaken", LR"({"k":"a","n":0.5,"t":1})",
            [](const Value& v) {
              EXPECT_EQ(TryWStringItem(v[L"k"], L"k"), L"a");
              EXPECT_EQ(TryFloatItem(v[L"n"], L"n"), 0.5f);
              // The integer 1 is taken both as a bool and, in the next line, as an unsigned
              // number, so neither read leaves a note.
              EXPECT_EQ(TryBoolItem(v[L"t"], L"t"), true);
              EXPECT_EQ(TryUInt32Item(v[L"t"], L"t"), 1u);
            },
            L""},
        Row{"Missing", LR"({})", [](const Value& v) { v.GetUInt32Or(L"k", 7); }, L""},
        Row{"UnknownName", LR"({})", [](const Value&) { NoteUnknownName(L"k", L"Bogus"); }, L"\"Bogus\"",
            kTakesKnownName}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(UnfitItems, NoCollectionNoNote) {
  const Value object = ParseOrFail(LR"({"k":-1})");
  // The fallback does not depend on a scope: -1 is refused and 3 comes back, with nowhere to note
  // it.
  EXPECT_EQ(object.GetUInt32Or(L"k", 3), 3u);
  EXPECT_FALSE(CollectingUnfitItems());
}

TEST(UnfitItems, InnermostCollectsAndTheOutermostFieldNamesTheItem) {
  const Value object = ParseOrFail(LR"({"a":-1,"b":"x"})");
  UnfitItems outer, inner;
  {
    const UnfitItems::Collect collectOuter(outer);
    const UnfitItems::InField record(L"Queue");
    {
      // Queue is already open on this list, so this name is ignored and the refused -1 is filed
      // under Queue.
      const UnfitItems::InField nested(L"Delay");
      object.GetUInt32Or(L"a", 0);
    }
    {
      // The open field belongs to the outer list, not to the thread, so the note made here has an
      // empty field.
      const UnfitItems::Collect collectInner(inner);
      object.TryGetBool(L"b");
    }
    // The inner scope has ended and handed collecting back to the outer one.
    EXPECT_TRUE(CollectingUnfitItems());
  }
  EXPECT_FALSE(CollectingUnfitItems());
  ASSERT_EQ(outer.Items().size(), 1u);
  EXPECT_EQ(outer.Items()[0].field, L"Queue");
  EXPECT_EQ(outer.OfField(L"Queue").size(), 1u);
  ASSERT_EQ(inner.Items().size(), 1u);
  EXPECT_EQ(inner.Items()[0].field, L"");
}

TEST(UnfitItems, BoundedWhateverTheText) {
  std::wstring text = L"{";
  for (size_t i = 0; i < 3 * kMaxUnfitItems; ++i) text += L"\"k" + std::to_wstring(i) + L"\":-1,";
  text += L"\"long\":\"" + std::wstring(10000, L'x') + L"\"}";
  const Value object = ParseOrFail(text.c_str());
  UnfitItems unfit;
  {
    const UnfitItems::Collect collect(unfit);
    // The long text is read first so that its note is item 0; after the numbered keys the list
    // would be full and it would be dropped.
    object.GetUInt32Or(L"long", 0);
    for (size_t i = 0; i < 3 * kMaxUnfitItems; ++i) object.GetUInt32Or(L"k" + std::to_wstring(i), 0);
  }
  ASSERT_EQ(unfit.Items().size(), kMaxUnfitItems);
  // The two extra characters allow for quotes around the text; GivenText cuts after quoting, so
  // the note is within the bound without them.
  EXPECT_LE(unfit.Items()[0].text.size(), kMaxUnfitText + 2);
}

}  // namespace
}  // namespace JSON
