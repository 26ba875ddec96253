/*
 * Checks that one list of entries gives a record its JSON reading and writing, equality, reset,
 * new values, restart flags, lookup, copying and bounds. Sample tries what an entry can be told on
 * its own, Linked the entries whose handlers look at the rest of the record. The tests reach each
 * list through Fields(), and Written and ParseOrFail carry a record to text and back. In Linked
 * the order of entries matters: a later one may depend on a field read earlier, or be cut off by a
 * stop.
 */
#include "core/record_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "json_testing/parse_or_fail.h"

namespace {

using Storage::FieldCheck;
using Storage::FieldEditor;
using Storage::Member;
using Storage::NamedBy;
namespace Restart = Storage::Restart;

struct Part {
  uint32_t Size = 1;
  void ToJson(JSON::Value& target) const { target[L"Size"] = Size; }
  // A missing Size gives 7, not the initial 1, so a Part read from an empty object can be told
  // from one that was never read.
  bool FromJson(const JSON::Value& source) {
    Size = source.GetUInt32Or(L"Size", 7);
    return true;
  }
  bool operator==(const Part&) const = default;
};

// A settings record of its own: each field is one entry, the settings screen's one among them, and
// reading, writing, equality, the defaults and the restart rule all follow from the entries.
struct Sample {
  std::wstring Name;
  std::wstring Host;
  uint32_t Port = 0;
  bool Enabled = false;
  int32_t Offset = 0;
  float Gain = 0;
  std::optional<bool> Flag;
  Part Inner;
  uint32_t Revision = 0;
  uint32_t Volume = 0;  // added by its one entry below

  // The list is built at the first call and shared by later ones. The restart rule of Inner
  // compares sizes by their tens: 1 and 9 both divide to 0 and ask for nothing, while 10 divides
  // to 1 and asks for ServerSetup.
  static const Storage::RecordFields<Sample>& Fields() {
    static const Storage::RecordFields<Sample> fields{
        Member(L"Name", &Sample::Name).Reset(L"new"),
        Member(L"Host", &Sample::Host).Reset(L"").Restarts(Restart::ServerLinks),
        // A missing port is the default, not the value held.
        Member(L"Port", &Sample::Port).WhenMissing(80).Reset(80).Restarts(Restart::ServerLinks),
        Member(L"Enabled", &Sample::Enabled).Reset(true).New(false),
        Member(L"Offset", &Sample::Offset),
        Member(L"Gain", &Sample::Gain).Reset(1.5f),
        Member(L"Flag", &Sample::Flag).WhenMissing(std::nullopt).Reset(std::nullopt),
        Member(L"Inner", &Sample::Inner)
            .Restarts(Restart::ServerSetup,
                      [](const Part& a, const Part& b) { return a.Size / 10 != b.Size / 10; }),
        Member(L"Revision", &Sample::Revision).NotCompared(),
        Member(L"Volume", &Sample::Volume)
            .Reset(50)
            .Restarts(Restart::ServerSetup)
            .Shown({"Audio", "Volume (%)", FieldEditor::Number, FieldCheck::QueueMs}),
    };
    return fields;
  }
};

using JsonTest::ParseOrFail;

std::wstring Written(const Sample& s) {
  JSON::Value v;
  // Starts from an empty object, so the text shows just what Write put there.
  v.MakeObject();
  Sample::Fields().Write(s, v);
  return v.ToString();
}

TEST(RecordFields, WritesEachEntryAsItsItemAndReadsItBack) {
  Sample s;
  s.Name = L"Пульт";
  s.Host = L"10.0.0.1";
  s.Port = 4000;
  s.Enabled = true;
  s.Offset = -3;
  s.Gain = 0.5f;
  s.Flag = false;
  s.Inner.Size = 12;
  s.Revision = 9;
  s.Volume = 70;
  // Keys come out in alphabetical order, not entry order: Name is the first entry but stands after
  // Inner.
  EXPECT_EQ(Written(s),
            L"{\"Enabled\":true,\"Flag\":false,\"Gain\":0.5,\"Host\":\"10.0.0.1\",\"Inner\":{\"Size\":12},"
            L"\"Name\":\"Пульт\",\"Offset\":-3,\"Port\":4000,\"Revision\":9,\"Volume\":70}");
  Sample back;
  Sample::Fields().Read(ParseOrFail(cmn::WideToUtf8(Written(s))), back);
  EXPECT_TRUE(Sample::Fields().Equal(back, s));
  // Equal skips Revision, which is marked NotCompared, so its reading needs a check of its own.
  EXPECT_EQ(back.Revision, 9u);

  // An unset optional writes nothing.
  s.Flag.reset();
  EXPECT_EQ(Written(s).find(L"Flag"), std::wstring::npos);
}

TEST(RecordFields, AMissingOrMistypedItemKeepsTheValueUnlessTheEntryGivesOne) {
  Sample s;
  s.Name = L"kept";
  s.Port = 4000;
  s.Flag = true;
  s.Inner.Size = 12;
  s.Volume = 70;
  // Name and Volume are present with the wrong type and keep their values. Port and Flag are
  // absent, and their WhenMissing values replace 4000 and true.
  Sample::Fields().Read(ParseOrFail(R"({"Name": 5, "Volume": "loud"})"), s);
  EXPECT_EQ(s.Name, L"kept");
  EXPECT_EQ(s.Volume, 70u);
  EXPECT_EQ(s.Port, 80u);
  EXPECT_FALSE(s.Flag.has_value());
  EXPECT_EQ(s.Inner.Size, 12u);  // a record item is read only when present
  // The item is present but has no Size, so Part::FromJson runs and puts its own 7 in place of 12.
  Sample::Fields().Read(ParseOrFail(R"({"Inner": {}})"), s);
  EXPECT_EQ(s.Inner.Size, 7u);
}

TEST(RecordFields, ResetNewEqualityAndRestarts) {
  Sample s;
  s.Offset = 4;
  Sample::Fields().Reset(s);
  EXPECT_EQ(s.Name, L"new");
  EXPECT_EQ(s.Port, 80u);
  EXPECT_TRUE(s.Enabled);
  EXPECT_EQ(s.Offset, 4);  // no reset value: left as it was
  EXPECT_EQ(s.Gain, 1.5f);
  EXPECT_EQ(s.Volume, 50u);
  Sample fresh;
  // New takes precedence over Reset: Enabled is false here though Reset makes it true. Volume has
  // no New and takes its reset value, 50.
  Sample::Fields().MakeNew(fresh);
  EXPECT_FALSE(fresh.Enabled);
  EXPECT_EQ(fresh.Volume, 50u);

  struct Case {
    const char* what;
    void (*change)(Sample&);
    bool equal;
    // Restart flags combined with OR, one contribution from each changed entry that has a restart
    // rule.
    uint32_t restarts;
  } cases[] = {
      {"Revision", [](Sample& x) { x.Revision = 2; }, true, Restart::Nothing},
      {"Offset", [](Sample& x) { x.Offset = 1; }, false, Restart::Nothing},
      {"Host", [](Sample& x) { x.Host = L"h"; }, false, Restart::ServerLinks},
      {"Host and Volume",
       [](Sample& x) {
         x.Host = L"h";
         x.Volume = 1;
       },
       false, Restart::ServerLinks | Restart::ServerSetup},
      {"Inner within its tens", [](Sample& x) { x.Inner.Size = 9; }, false, Restart::Nothing},
      {"Inner past them", [](Sample& x) { x.Inner.Size = 10; }, false, Restart::ServerSetup},
      {"Volume", [](Sample& x) { x.Volume = 1; }, false, Restart::ServerSetup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes its own copy of fresh, so changes do not add up. Inner.Size starts at 1
    // there: setting 9 makes the records unequal without a restart, since equality ignores the
    // tens rule.
    Sample changed = fresh;
    c.change(changed);
    EXPECT_EQ(Sample::Fields().Equal(fresh, changed), c.equal);
    EXPECT_EQ(Sample::Fields().ChangedRestarts(fresh, changed), c.restarts);
  }

  const Storage::RecordField<Sample>* volume = Sample::Fields().Find(L"Volume");
  // Find gives null for an unknown key, so the test must stop here before using the pointer.
  ASSERT_TRUE(volume);
  EXPECT_STREQ(volume->ui.label, "Volume (%)");
  EXPECT_EQ(volume->ui.editor, FieldEditor::Number);
  EXPECT_EQ(Sample::Fields().Find(L"Missing"), nullptr);
}

// Entries whose read, write or reset needs the rest of the record are handed their own key and
// member; a read of its own item may stop the reading.
struct Linked {
  bool Secure = false;
  uint32_t Port = 0;
  int64_t Big = 0;
  int Mode = 0;
  uint32_t Count = 0;
  std::wstring After;
  std::wstring Note;

  // Depends on Secure, so the Secure entry has to stand before Port. With Port first, the second
  // case below would take 80 from the old Secure and then write it, as 80 is not the secure
  // default.
  static uint32_t DefaultPort(const Linked& l) { return l.Secure ? 443 : 80; }
  static const Storage::RecordFields<Linked>& Fields() {
    static const Storage::RecordFields<Linked> fields{
        Member(L"Secure", &Linked::Secure),
        // A default port is not written; a missing one is the security's default.
        Member(L"Port", &Linked::Port)
            .Reads([](const JSON::Value& object, const std::wstring& key, uint32_t& port, const Linked& l) {
              // The record passed in is the one being filled, with Secure already read.
              port = object.GetUInt32Or(key, DefaultPort(l));
            })
            .Writes([](const uint32_t& port, const Linked& l, JSON::Value& object, const std::wstring& key) {
              // Leaving the default out loses nothing: Secure is written, and reading derives the
              // same port from it again.
              if (port != DefaultPort(l)) object[key] = port;
            })
            .ResetWith([](uint32_t& port, const Linked& l) { port = DefaultPort(l); }),
        Member(L"Big", &Linked::Big),
        Member(L"Mode", &Linked::Mode)
            .Item(NamedBy<int>([](int mode) { return mode ? L"On" : L"Off"; },
                               [](const std::wstring& name) { return name == L"On" ? 1 : 0; })),
        // No count ends the reading.
        Member(L"Count", &Linked::Count)
            .ReadsOrStops([](const JSON::Value& object, const std::wstring& key, uint32_t& count) {
              // The count is stored before the stop is decided, so a zero stays in the record.
              // Returning false makes Read return false and leaves After untouched.
              count = object.GetUInt32Or(key, 0);
              return count != 0;
            }),
        Member(L"After", &Linked::After),
        Member(L"Note", &Linked::Note).NotRead(),
    };
    return fields;
  }
};

// The entry of a number under a check says whether a record's lies within the check's bounds; every
// entry copies its field from another record.
TEST(RecordFields, BoundsOfACheckAndCopies) {
  const auto* volume = Sample::Fields().Find(L"Volume");
  ASSERT_TRUE(volume && volume->withinBound);
  Sample s;
  // The values sit on both sides of each bound: 0 and 10000 fall outside, 1 and 9999 inside.
  for (const auto& [value, within] : {std::pair{0u, false}, {1u, true}, {9999u, true}, {10000u, false}}) {
    s.Volume = value;
    EXPECT_EQ(volume->withinBound(s), within) << value;
  }
  // Port is given no check, so its withinBound is empty and must not be called.
  EXPECT_FALSE(Sample::Fields().Find(L"Port")->withinBound);
  Sample from;
  from.Name = L"from";
  from.Volume = 7;
  Sample to;
  // The destination comes first in copy, the source second.
  for (const wchar_t* key : {L"Name", L"Volume"}) Sample::Fields().Find(key)->copy(to, from);
  EXPECT_EQ(to.Name, L"from");
  EXPECT_EQ(to.Volume, 7u);
}

TEST(RecordFields, EntriesAreHandedTheirKeyAndMember) {
  struct Case {
    const char* text;
    bool read;
    const wchar_t* written;
  } cases[] = {
      {R"({"Secure":true,"Port":8443,"Big":5000000000,"Mode":"On","Count":2,"After":"a","Note":"n"})", true,
       LR"({"After":"a","Big":5000000000,"Count":2,"Mode":"On","Note":"kept","Port":8443,"Secure":true})"},
      {R"({"Secure":true,"Big":"many","Mode":7,"Count":1})", true,
       LR"({"After":"old","Big":-1,"Count":1,"Mode":"Off","Note":"kept","Secure":true})"},
      {R"({"Port":80,"Count":0,"After":"a"})", false,
       LR"({"After":"old","Big":-1,"Count":0,"Mode":"Off","Note":"kept","Secure":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Linked l;
    // Starting values differ from the defaults, so a kept field shows in the output. Big stays -1
    // when missing or mistyped, but Mode does not stay 1: without a readable name it becomes Off.
    l.Big = -1;
    l.Mode = 1;
    l.After = L"old";
    l.Note = L"kept";
    EXPECT_EQ(Linked::Fields().Read(ParseOrFail(c.text), l), c.read);
    JSON::Value v;
    v.MakeObject();
    Linked::Fields().Write(l, v);
    EXPECT_EQ(v.ToString(), c.written);
  }

  Linked l;
  // Secure has no reset value and stays true, so resetting Port gives 443 rather than 80.
  l.Secure = true;
  Linked::Fields().Reset(l);
  EXPECT_EQ(l.Port, 443u);
}

}  // namespace
