/*
 * Tests MediaMetadata through its three outward forms, JSON, tags and columns, and the name tables
 * it depends on. The JSON tests pair a full round trip with a table of malformed documents,
 * checking that a failed load leaves empty fields but untouched stored values. The remaining tests
 * cover appending tags, lists shared between clones, a stub column source and lookups in the
 * vocabularies.
 */
#include "mediafile/media_metadata.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "json/parsing_builder.h"
#include "json/value.h"
#include "media/library_init.h"
#include "mediafile/metadata_names.h"

namespace media {
namespace {

// Uses EXPECT because the fatal ASSERT macros need a function returning void; the text is streamed
// so that a failure shows which input broke.
JSON::Value Parse(const std::wstring& text) {
  JSON::Value v;
  EXPECT_TRUE(JSON::ParseText(text, v)) << text;
  return v;
}

// Flattens one list to (name, ID) pairs for comparison and checks the Type of each value on the
// way. A missing attribute gives an empty list, so type goes unchecked there.
std::vector<std::pair<std::wstring, uint32_t>> Values(const MediaMetadata& m, uint32_t kind, int32_t type) {
  std::vector<std::pair<std::wstring, uint32_t>> out;
  const auto it = m.Attributes.find(kind);
  if (it == m.Attributes.end()) return out;
  for (const auto& v : it->second->values) {
    EXPECT_EQ(type, v->Type) << v->Name;
    out.emplace_back(v->Name, v->ID);
  }
  return out;
}

TEST(MediaMetadata, JsonRoundTrip) {
  auto m = MediaMetadata::Create();
  m->SetAlbum(L"Album ä");
  m->SetTitle(L"Title");
  m->SetComment(L"Comment");
  m->SetDbName(L"Db");
  m->SetName(L"Name");
  m->SetGenre(L"Genre");
  m->SetAlbumArtist(L"Band");
  // 2 to the power of 40 does not fit in 32 bits, so a narrowing on the way through JSON would
  // show. The NextPlayTime below is chosen above 4294967296 too.
  m->SetCreateDT(1ull << 40);
  m->SetModifyDT(7);
  m->SetYear(1999);
  m->Archive = true;
  m->EndCode = L"E";
  m->FirstReportLine = L"first";
  m->LastReportLine = L"last";
  m->Headline = L"not in JSON";
  m->NextPlayTime = 123456789012ull;
  // The Type here is 0, yet the value comes back with 7, the "Type" of the root document.
  m->AddAttributeValue(MediaMetadata::kArtists, std::make_shared<UserAttributeValue>(UserAttributeValue{5, L"Solo", 0}));
  m->AddAuthors(L"A1;A2");
  m->ValStorage[L"Custom"] = L"kept";

  // ToJson needs both objects in place before it writes. "Other" is there to show that stored
  // values are merged and not replaced.
  JSON::Value root = Parse(LR"({"Type":7,"FONO_INFO":{},"ValStorage":{"MediaMetadata":{"Other":"x"}}})");
  m->ToJson(root);
  const JSON::Value& info = root[L"FONO_INFO"][L"FONO_STRING_INFO"];
  EXPECT_EQ(JSON::ValueType::Object, info[L"Artists"].GetType());  // one value: an object
  EXPECT_EQ(5u, info[L"Artists"][L"ID"].GetUInt32());
  EXPECT_EQ(JSON::ValueType::Array, info[L"Authors"].GetType());  // two: an array
  EXPECT_EQ(2u, info[L"Authors"].ArraySize());
  // A kind without values leaves no key at all, not an empty array.
  EXPECT_EQ(nullptr, info.FindItem(L"Categories"));
  EXPECT_EQ(nullptr, info.FindItem(L"Headline"));
  for (const wchar_t* key : {L"Album", L"Comment", L"DbName", L"Name", L"Genre", L"AlbumArtist", L"Title", L"CreateDT",
                             L"ModifyDT", L"Year", L"EndCode", L"Archive", L"FirstReportLine", L"LastReportLine",
                             L"NextPlayTime"})
    EXPECT_NE(nullptr, info.FindItem(key)) << key;
  EXPECT_EQ(1u, info[L"Archive"].GetUInt32());
  EXPECT_EQ(L"kept", root[L"ValStorage"][L"MediaMetadata"][L"Custom"].GetWString());
  EXPECT_EQ(L"x", root[L"ValStorage"][L"MediaMetadata"][L"Other"].GetWString());

  // Through text and back: every field written is restored.
  JSON::Value reread = Parse(root.ToString());
  MediaMetadata back;
  ASSERT_TRUE(back.FromJson(reread));
  EXPECT_EQ(m->Album, back.Album);
  EXPECT_EQ(m->Title, back.Title);
  EXPECT_EQ(m->Comment, back.Comment);
  EXPECT_EQ(m->DbName, back.DbName);
  EXPECT_EQ(m->Name, back.Name);
  EXPECT_EQ(m->Genre, back.Genre);
  EXPECT_EQ(m->AlbumArtist, back.AlbumArtist);
  EXPECT_EQ(m->CreateDT, back.CreateDT);
  EXPECT_EQ(m->ModifyDT, back.ModifyDT);
  EXPECT_EQ(m->Year, back.Year);
  EXPECT_TRUE(back.Archive);
  EXPECT_EQ(m->EndCode, back.EndCode);
  EXPECT_EQ(m->FirstReportLine, back.FirstReportLine);
  EXPECT_EQ(m->LastReportLine, back.LastReportLine);
  EXPECT_EQ(m->NextPlayTime, back.NextPlayTime);
  // Headline was set on the source record, so an empty result shows that it does not travel
  // through JSON.
  EXPECT_EQ(L"", back.Headline);
  EXPECT_EQ((std::vector<std::pair<std::wstring, uint32_t>>{{L"Solo", 5}}), Values(back, MediaMetadata::kArtists, 7));
  // Both names came from the text "A1;A2", which carries no IDs, hence the zeros.
  EXPECT_EQ((std::vector<std::pair<std::wstring, uint32_t>>{{L"A1", 0}, {L"A2", 0}}),
            Values(back, MediaMetadata::kAuthors, 7));
  EXPECT_EQ(L"Authors", back.Attributes.at(MediaMetadata::kAuthors)->name);
  EXPECT_EQ(L"kept", back.ValStorage.at(L"Custom"));
  EXPECT_EQ(L"x", back.ValStorage.at(L"Other"));

  // Without a "FONO_INFO" object nothing is written.
  JSON::Value bare = Parse(LR"({"Type":7,"ValStorage":{}})");
  // The root has "ValStorage" but no "FONO_INFO", which shows that the early return comes before
  // the stored values as well.
  m->ToJson(bare);
  EXPECT_EQ(nullptr, bare[L"ValStorage"].FindItem(L"MediaMetadata"));
}

TEST(MediaMetadata, FromJsonCases) {
  // One record serves the whole test, so each load must also remove what the previous one left.
  MediaMetadata m;
  // Single texts split at ';' when the list item is missing.
  ASSERT_TRUE(m.FromJson(Parse(LR"({"Type":7,"FONO_INFO":{"FONO_STRING_INFO":{"Artist":"A;B","Category":"News"}}})")));
  EXPECT_EQ((std::vector<std::pair<std::wstring, uint32_t>>{{L"A", 0}, {L"B", 0}}), Values(m, MediaMetadata::kArtists, 7));
  EXPECT_EQ(L"A;B", m.GetTag(L"Artist"));
  EXPECT_EQ(L"News", m.GetCategories());
  // Neither "Authors" nor "Author" is present; the fallback text is empty and adds nothing.
  EXPECT_EQ(L"", m.GetAuthors());
  ASSERT_TRUE(m.FromJson(Parse(
      LR"({"FONO_INFO":{"FONO_STRING_INFO":{"Artists":[{"ID":1,"Name":"X"},{"ID":2,"Name":"Y"}],"Artist":"ignored"}}})")));
  // This document has no "Type", so the values get the default 0.
  EXPECT_EQ((std::vector<std::pair<std::wstring, uint32_t>>{{L"X", 1}, {L"Y", 2}}), Values(m, MediaMetadata::kArtists, 0));

  // Placed before the table of cases to check that it outlives successful and failed loads alike.
  m.ValStorage[L"Before"] = L"stays";
  m.SetTitle(L"t");
  const struct {
    const wchar_t* json;
    bool ok;
  } cases[] = {
      {LR"({"Type":1})", true},                                    // no FONO_INFO: cleared
      {LR"({"FONO_INFO":{}})", true},                              // no FONO_STRING_INFO
      {LR"({"FONO_INFO":"text"})", false},                         // not an object
      {LR"({"FONO_INFO":{"FONO_STRING_INFO":[]}})", false},        // not an object
      {LR"([1,2])", false},                                        // the root is not an object
      {LR"({"FONO_INFO":{"FONO_STRING_INFO":{"Title":"x"}},"ValStorage":[]})", false},
      {LR"({"FONO_INFO":{"FONO_STRING_INFO":{"Title":"x"}},"ValStorage":{"MediaMetadata":5}})", false},
      {LR"({"FONO_INFO":{"FONO_STRING_INFO":{"Title":"x"}},"ValStorage":{"MediaMetadata":{"A":"a","B":5}}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Refilled for each case, since otherwise the previous round's clearing would hide a load that
    // forgets to clear.
    m.SetTitle(L"t");
    m.AddArtists(L"Z");
    EXPECT_EQ(c.ok, m.FromJson(Parse(c.json)));
    EXPECT_EQ(L"", m.Title);  // cleared, never half read
    EXPECT_TRUE(m.Attributes.empty());
    EXPECT_EQ(L"stays", m.ValStorage.at(L"Before"));
    // "A" occurs in the last case, next to a "B" that is not text. It must not reach ValStorage
    // even though it could be read by itself.
    EXPECT_EQ(0u, m.ValStorage.count(L"A"));
  }
}

TEST(MediaMetadata, TagsColumnsAndClones) {
  MediaMetadata m;
  m.AddArtists(L"A;B");
  m.SetTag(L"Artist", L"C");  // appends
  EXPECT_EQ(L"A;B;C", m.GetTag(L"Artist"));
  m.SetTag(std::wstring(L"Title"), L"T");
  m.SetTag(L"Mood", L"calm");
  // Adds no value; a stray empty one would show as an extra ';' in the clone's artists below.
  m.AddArtists(L"");
  EXPECT_EQ(L"T", m.GetTitle());
  EXPECT_EQ(L"calm", m.GetTag(L"Mood"));
  EXPECT_EQ(L"", m.GetTag(L"Unknown"));
  EXPECT_EQ(L"", m.GetTag(L"title"));  // case-sensitive
  // Ten names and the closing empty string.
  EXPECT_EQ(11u, m.GetTagNames().size());

  auto clone = m.Clone();
  // Appends to the existing list object instead of calling AddArtists, so the result rests on the
  // sharing alone.
  m.Attributes.at(MediaMetadata::kArtists)->values.push_back(std::make_shared<UserAttributeValue>(UserAttributeValue{0, L"D", 0}));
  EXPECT_EQ(L"A;B;C;D", clone->GetArtists());  // shared attribute objects
  EXPECT_EQ(L"T", clone->GetTag(L"Title"));
  EXPECT_EQ(L"calm", clone->GetTag(L"Mood"));

  m.Clear();
  EXPECT_EQ(L"calm", m.GetTag(L"Mood"));  // the stored values stay
  // Clear empties this record's map and does not touch the list object that the clone still refers
  // to.
  EXPECT_EQ(L"", m.GetArtists());
  const std::map<std::string, std::wstring> cleared = m.ToColumnMap();
  EXPECT_EQ(L"NULL", cleared.at("NextPlayTime"));
  EXPECT_EQ(L"0", cleared.at("Archive"));
  EXPECT_EQ(L"0", cleared.at("SongYear"));
  EXPECT_EQ(L"0", cleared.at("ModifyFT"));
  EXPECT_EQ(14u, cleared.size());

  // Answers a few keys with fixed values and the rest with the caller's default. "Title" has an
  // answer so that its emptiness afterwards proves that the column is not used.
  struct Columns : IMetadataColumnSource {
    std::string GetText(const std::string& key, const std::string& def) override {
      // The bytes C3 A4 are the UTF-8 form of U+00E4, which checks the conversion to wide text.
      return key == "Name" ? "N\xC3\xA4" : key == "Headline" ? "H" : key == "Title" ? "never read" : def;
    }
    // Archive is 2 here and is expected as "1" in the column map, because loading reduces it to a
    // flag.
    int32_t GetInt32(const std::string& key, int32_t def) override { return key == "SongYear" ? 2001 : key == "Archive" ? 2 : def; }
    int64_t GetInt64(const std::string& key, int64_t def) override { return key == "NextPlayTime" ? 99 : key == "ModifyFT" ? 5 : def; }
  };
  m.FromColumnSource(std::make_shared<Columns>());
  const auto columns = m.ToColumnMap();
  EXPECT_EQ(L"N\u00e4", columns.at("Name"));
  EXPECT_EQ(L"H", columns.at("Headline"));
  EXPECT_EQ(L"", columns.at("Title"));
  EXPECT_EQ(L"2001", columns.at("SongYear"));
  EXPECT_EQ(L"1", columns.at("Archive"));
  EXPECT_EQ(L"99", columns.at("NextPlayTime"));
  EXPECT_EQ(L"5", columns.at("ModifyFT"));
}

TEST(MetadataNames, StepsArePresentInTheStaticLink) {
  // Each of the four steps is registered once under its number: a second registration is refused.
  for (LibraryStep step : {LibraryStep::MetadataFadeNames, LibraryStep::MetadataTagNames,
                           LibraryStep::MetadataItemNames, LibraryStep::MetadataBroadcastNames})
    EXPECT_FALSE(RegisterLibraryStep(step, nullptr, nullptr)) << static_cast<int>(step);
  // Has to stay in scope until the last lookup, as the tables exist only while the library is
  // initialised.
  auto record = MediaMetadata::Create();  // holds the library
  ASSERT_NE(nullptr, GetMetadataTagNames());
  EXPECT_EQ(L"Genre", GetMetadataTagNames()->at(9));
  EXPECT_EQ(L"DBLinear", MetadataNameToString(MetadataVocabulary::FadeType, 2));
  EXPECT_EQ(L"Movie", MetadataNameToString(MetadataVocabulary::ItemKind, 16));
  EXPECT_EQ(L"News", MetadataNameToString(MetadataVocabulary::Category, 5));
  // -1 is a row of its own in this table, not a fallback; the number 3 below has no row and gives
  // an empty text.
  EXPECT_EQ(L"Unknown", MetadataNameToString(MetadataVocabulary::BroadcastKind, -1));
  EXPECT_EQ(L"Regular", MetadataNameToString(MetadataVocabulary::ContentKind, 1073741824));
  EXPECT_EQ(L"", MetadataNameToString(MetadataVocabulary::ContentKind, 3));
}

}  // namespace
}  // namespace media
