/*
 * Checks how the intercom payload records turn into JSON text and back. Round trips write a
 * record, read the text again and compare the two for equality; the other tests feed hand-written
 * texts and compare single fields. Several of these start from a record that already holds values,
 * so they show whether a read resets a field or leaves it alone. Failure takes different forms
 * here: a default value, a false return that leaves the record untouched, or a JSON::Exception.
 */
#include "intercom/payload_records.h"

#include <gtest/gtest.h>

#include "intercom/abonent_info.h"
#include "intercom/json_record_helpers.h"
#include "intercom_testing/record_test_util.h"
#include "json/value.h"

namespace CorvaneCommon {
namespace {

using IntercomTest::Json;
using IntercomTest::Read;
using IntercomTest::WriteAndRead;
using IntercomTest::Written;
using SA = EConnectionSpecialAbility;

TEST(PayloadRecords, RoundTrips) {
  // The second page has a negative number, so page numbers must survive as signed values, while
  // the selected page is an optional unsigned one.
  CommutatorAbonentsRowState row{PageSlotType::Destination, 3u,
                                 std::vector<Vq5xxPageInfo>{{1, L"one"}, {-2, L"two"}}};
  EXPECT_EQ(WriteAndRead(row), row);
  // A list that is set but empty must not come back as an unset one; the two are different states
  // of the optional.
  CommutatorAbonentsRowState emptyPages{PageSlotType::Source, std::nullopt, std::vector<Vq5xxPageInfo>{}};
  EXPECT_EQ(WriteAndRead(emptyPages), emptyPages);
  // 4000000000 is above the signed 32-bit maximum of 2147483647, so a path through int would spoil
  // it. The 0 beside it must come back as a set slot, not as a missing one.
  CommutatorAbonentSlotState slot{PageSlotType::Destination, L"ab", 4000000000u, 0u};
  EXPECT_EQ(WriteAndRead(slot), slot);
  // The two ends differ in both type and id, so a swap of source and destination would show.
  AbonentPair pair{{AbonentType::Group, L"g"}, {AbonentType::Abonent, L"a"}};
  EXPECT_EQ(WriteAndRead(pair), pair);
  IcomStateAndGain tap{IntercomConnectionState::Tap, 0.5f};
  EXPECT_EQ(WriteAndRead(tap), tap);
  // The second set holds None rather than nothing, because an empty set is written as [""] and
  // that reads back as {None}, which would not compare equal.
  SpecialAbilities abilities{{SA::HangUp, SA::EditInGain}, {SA::None}};
  EXPECT_EQ(WriteAndRead(abilities), abilities);
  ConversationSipAbonent sip{L"d", L"a", L"t", SipStatus::Connecting};
  EXPECT_EQ(WriteAndRead(sip), sip);

  // The values differ from what a missing key reads as, so a field lost in writing or reading
  // breaks the equality.
  AbonentInfo info{{AbonentType::Group, L"g1"},
                   L"Name",
                   AbonentCellType::PreAssigned,
                   IntercomPartnerCaps::WithControl,
                   DeviceType::Vq550,
                   SipStatus::Online,
                   SystemName::Linux};
  EXPECT_EQ(WriteAndRead(info), info);
  AbonentStateInfo state{info, {}, IntercomNetworkStatus::NetConnected, true};
  state.IcomState.OperationMode = IntercomOperationMode::Any;
  state.IcomState.ConnectState = IntercomConnectionState::Speak;
  EXPECT_EQ(WriteAndRead(state), state);
  AggrPartnerInfo aggr{
      {AbonentType::Abonent, L"p"}, IntercomConnectionState::Dialog, IntercomNetworkStatus::NetConnected};
  EXPECT_EQ(WriteAndRead(aggr), aggr);
}

// Reading a row does not fail on bad items: a number that does not fit becomes unset, an unknown
// slot type becomes Source, and a missing page list clears the one held before.
TEST(PayloadRecords, RowAndSlotReadingRules) {
  // Unset optionals leave their keys out of the text altogether instead of writing null.
  EXPECT_EQ(Written(CommutatorAbonentsRowState{}), LR"({"SlotType":"Source"})");
  // One text with the row expected from it; the page count is compared only when the list is set.
  struct Case {
    const char* text;
    std::optional<uint32_t> selected;
    bool pagesSet;
    size_t pages;
    PageSlotType type;
  };
  // -1 and 2.5 are not valid unsigned page numbers, so the selection ends up unset. "Pages":7
  // still sets the list, but to an empty one, unlike a text without the key.
  const Case cases[] = {
      {R"({"SelectedPageNumber":-1})", std::nullopt, false, 0, PageSlotType::Source},
      {R"({"SelectedPageNumber":3,"SlotType":"Destination"})", 3u, false, 0, PageSlotType::Destination},
      {R"({"SelectedPageNumber":2.5,"SlotType":"Sink"})", std::nullopt, false, 0, PageSlotType::Source},
      {R"({"Pages":[]})", std::nullopt, true, 0, PageSlotType::Source},
      {R"({"Pages":[{"Number":1},{"Name":"b"}]})", std::nullopt, true, 2, PageSlotType::Source},
      // The page reader never fails: an element that is no object reads as a default page.
      {R"({"Pages":[{"Number":1},5,{"Name":"c"}]})", std::nullopt, true, 3, PageSlotType::Source},
      {R"({"Pages":7})", std::nullopt, true, 0, PageSlotType::Source},
  };
  for (const auto& c : cases) {
    CommutatorAbonentsRowState row;
    // Starts with one old page so that a text without "Pages" proves the read clears the list: the
    // first case must end with it unset, not with page 9.
    row.Pages = std::vector<Vq5xxPageInfo>{{9, L"old"}};
    row = Read(c.text, row);
    EXPECT_EQ(row.SelectedPageNumber, c.selected) << c.text;
    EXPECT_EQ(row.Pages.has_value(), c.pagesSet) << c.text;
    // EXPECT does not stop the test, so the list is checked again before it is dereferenced; an
    // unset one has already been reported above.
    if (row.Pages) { EXPECT_EQ(row.Pages->size(), c.pages) << c.text; }
    EXPECT_EQ(row.SlotType, c.type) << c.text;
  }
  // A whole number is accepted where a float is held.
  EXPECT_EQ(Read<IcomStateAndGain>(R"({"OutGain":3})").OutGain, 3.0f);
  // Names match by exact case: "listen" is not "Listen", so the state falls back to Off.
  EXPECT_EQ(Read<IcomStateAndGain>(R"({"IcomState":"listen"})").IcomState, IntercomConnectionState::Off);
}

// A pair needs its destination. Read on its own, a pair without one throws; read as an array
// element, it makes the array read return false and keeps the pairs read before it.
TEST(PayloadRecords, PairWithoutDestinationEndsTheArray) {
  std::vector<AbonentPair> pairs;
  // The second element lacks "Destination". The third has both keys but comes after the failure,
  // so it must not be added.
  const JSON::Value list = Json(R"([{"Source":{"Id":"a"},"Destination":{"Id":"b"}},{"Source":{"Id":"c"}},)"
                                R"({"Source":{},"Destination":{}}])");
  EXPECT_FALSE(list.GetArray<AbonentPair>(pairs, &ReadArrayElement<AbonentPair>));
  // ASSERT rather than EXPECT, since indexing the first pair would be undefined if the vector were
  // empty.
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].Destination.Id, L"b");
  AbonentPair p;
  EXPECT_THROW(p.FromJson(Json("{}")), JSON::Exception);
  EXPECT_THROW(p.FromJson(Json("[]")), JSON::Exception);
}

// Abilities are written as two arrays of names, one for each set, with None standing as the empty
// name.
TEST(PayloadRecords, SpecialAbilitiesNames) {
  EXPECT_EQ(Written(SpecialAbilities{}), LR"([[""],[""]])");
  const auto emptyBack = Read<SpecialAbilities>(R"([[""],[""]])");
  EXPECT_EQ(emptyBack.First, (std::set<SA>{SA::None}));
  EXPECT_EQ(emptyBack.Second, (std::set<SA>{SA::None}));
  // The sets are ordered containers, so the names do not follow the order of the initializer:
  // HangUp is listed first here but written second.
  EXPECT_EQ(Written(SpecialAbilities{{SA::HangUp, SA::EditInGain}, {}}),
            LR"([["EditInGain","HangUp"],[""]])");

  struct Case {
    const char* text;
    std::set<SA> first, second;
  };
  // An unknown name is skipped and reading goes on, so HangUp after "NoSuchAbility" is kept. An
  // item that is no string ends its own list, so "OffAir" after 3 is lost while the second list is
  // still read. A first item that is no array leaves the first set empty without shifting the
  // second, and a third array is ignored.
  const Case cases[] = {
      {R"([["EditInGain","NoSuchAbility","HangUp"]])", {SA::EditInGain, SA::HangUp}, {}},
      {R"([["OnAir",3,"OffAir"],["HangUp"]])", {SA::OnAir}, {SA::HangUp}},
      {R"(["OnAir",["HangUp"],["OffAir"]])", {}, {SA::HangUp}},
      {R"({"a":1})", {}, {}},
      {R"([])", {}, {}},
  };
  for (const auto& c : cases) {
    // Both sets start filled, so the cases expecting empty sets prove that the read clears old
    // abilities even when the text is an object or an empty array.
    SpecialAbilities s{{SA::CallAnyNumber}, {SA::CallAnyNumber}};
    s = Read(c.text, s);
    EXPECT_EQ(s.First, c.first) << c.text;
    EXPECT_EQ(s.Second, c.second) << c.text;
  }
}

// "Ref" decides whether an abonent is read at all; the other fields fall back to defaults when
// they are missing.
TEST(AbonentInfoRecords, ReadingRules) {
  AbonentInfo info;
  info.Name = L"keep";
  // Without "Ref" the read returns false before changing anything, so the old name stays although
  // the text offers a new one.
  EXPECT_FALSE(info.FromJson(Json(R"({"Name":"A"})")));
  EXPECT_EQ(info.Name, L"keep");

  // Sets both optionals first, so that the next read has to clear them and cannot pass on values
  // that were never set.
  info.Sip = SipStatus::Online;
  info.DesktopSystemName = SystemName::Windows;
  // With "Ref" present the read succeeds and resets whatever the text leaves out: the name goes
  // from "keep" to empty and both optionals become unset.
  EXPECT_TRUE(info.FromJson(Json(R"({"Ref":{"Id":"x"}})")));
  EXPECT_EQ(info.Name, L"");
  EXPECT_EQ(info.CellType, AbonentCellType::Regular);
  EXPECT_EQ(info.Caps, IntercomPartnerCaps::WithoutControl);
  EXPECT_EQ(info.DevType, DeviceType::None);
  EXPECT_EQ(info.Sip, std::nullopt);
  EXPECT_EQ(info.DesktopSystemName, std::nullopt);
  // An unknown capability name gives WithControl, whereas a missing key gives WithoutControl, as
  // checked above; the two fallbacks must not be merged.
  EXPECT_EQ(Read<AbonentInfo>(R"({"Ref":{},"Caps":"NoControl"})").Caps, IntercomPartnerCaps::WithControl);
  // A status that is no string leaves the optional unset.
  EXPECT_EQ(Read<AbonentInfo>(R"({"Ref":{},"SipStatus":3})").Sip, std::nullopt);
  EXPECT_EQ(Written(AbonentInfo{}).find(L"SipStatus"), std::wstring::npos);
  EXPECT_EQ(Written(AbonentInfo{}).find(L"DesktopSystemName"), std::wstring::npos);

  AggrPartnerInfo aggr;
  aggr.Self.Id = L"keep";
  // A value that is no object is refused and leaves the record as it was.
  EXPECT_FALSE(aggr.FromJson(Json("[]")));
  EXPECT_EQ(aggr.Self.Id, L"keep");
  // An empty object, by contrast, is a valid text: it succeeds and resets the record to its
  // defaults, dropping the old id.
  EXPECT_TRUE(aggr.FromJson(Json("{}")));
  EXPECT_EQ(aggr, AggrPartnerInfo());
  // Uses try and catch instead of EXPECT_THROW because the message is checked as well as the type.
  try {
    aggr.FromJson(Json(R"({"PartnerAggrState":1})"));
    // Reached only if the read did not throw; without it the test would pass silently in that
    // case.
    ADD_FAILURE() << "a state that is no string must throw";
  } catch (const JSON::Exception& e) {
    // Pins the exact wording, so a change to the JSON library's message fails here. EXPECT_STREQ
    // compares the characters, not the pointers.
    EXPECT_STREQ(e.what(), "access 'wstring' value for non-string object");
  }

  EXPECT_FALSE(Read<AbonentStateInfo>("{}").IsIgnoringConnection);
  // A number is accepted for this flag, with 1 read as true.
  EXPECT_TRUE(Read<AbonentStateInfo>(R"({"IsIgnoringConnection":1})").IsIgnoringConnection);
}

}  // namespace
}  // namespace CorvaneCommon
