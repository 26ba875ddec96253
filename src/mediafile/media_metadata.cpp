/*
 * Holds the descriptive data of a media item and converts it between tag names, JSON and a flat
 * column map. Text fields are plain members, artists, authors and categories are value lists in
 * Attributes, and tags outside the vocabulary go to ValStorage. FromJson and FromColumnSource
 * begin with Clear, so a load replaces the fields and lists, while ValStorage outlives it. Tag
 * lookup relies on the table behind GetMetadataTagNames; while that is not built, GetTag and
 * SetTag treat each name as a ValStorage key.
 */
#include "mediafile/media_metadata.h"

#include "base/string_utils.h"
#include "json/value.h"
#include "media/user_attribute_kind.h"
#include "mediafile/metadata_names.h"

namespace media {

namespace {

// ToJson and ReadJson both walk this list. A kind added here also needs a case in SingleTag, or
// its single-text form is looked up under an empty key.
constexpr uint32_t kJsonKinds[] = {MediaMetadata::kArtists, MediaMetadata::kAuthors, MediaMetadata::kCategories};

// Key of the older-style single text that ReadJson falls back to when the list key is missing,
// such as "Artist":"A;B" in place of an "Artists" list.
const wchar_t* SingleTag(uint32_t kind) {
  switch (kind) {
    case MediaMetadata::kCategories:
      return L"Category";
    case MediaMetadata::kArtists:
      return L"Artist";
    case MediaMetadata::kAuthors:
      return L"Author";
    default:
      return L"";
  }
}

// The value's Type is not written; on reading it comes from the "Type" member of the root.
void WriteValue(JSON::Value& out, const UserAttributeValue& v) {
  out.MakeObject();
  out[L"ID"] = static_cast<unsigned int>(v.ID);
  out[L"Name"] = v.Name;
}

std::shared_ptr<UserAttributeValue> ReadValue(const JSON::Value& in, int32_t type) {
  auto v = std::make_shared<UserAttributeValue>();
  v->ID = in.GetUInt32Or(L"ID", 0);
  v->Name = in.GetWStringOr(L"Name", L"");
  v->Type = type;
  return v;
}

}  // namespace

std::shared_ptr<MediaMetadata> MediaMetadata::Create() { return std::make_shared<MediaMetadata>(); }

// The copy holds the same attribute objects through shared pointers, so a value appended to an
// existing list on one side shows on the other. Text fields and ValStorage are separate copies.
std::unique_ptr<IMediaMetadata> MediaMetadata::Clone() const { return std::make_unique<MediaMetadata>(*this); }

const std::vector<std::wstring>& MediaMetadata::GetTagNames() const {
  // Static, so that the returned reference stays valid when there is no table.
  static const std::vector<std::wstring> none;
  const auto* names = GetMetadataTagNames();
  return names ? *names : none;
}

// The table closes with an empty string, which the loop leaves out: with 11 entries i runs from 0
// to 9, and an empty name yields -1. Writing i + 1 < size also avoids unsigned wrap-around on an
// empty table.
int MediaMetadata::TagIndex(const std::wstring& name) const {
  const auto& names = GetTagNames();
  for (size_t i = 0; i + 1 < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// The case numbers are positions in the table built by InitMetadataTagNames, so reordering that
// table means renumbering here and in SetTag.
std::wstring MediaMetadata::GetTag(const std::wstring& name) const {
  switch (TagIndex(name)) {
    case 0:
      return Album;
    case 1:
      return GetArtists();
    case 2:
      return GetAuthors();
    case 3:
      return GetCategories();
    case 4:
      return Comment;
    case 5:
      return DbName;
    case 6:
      return Name;
    case 7:
      return AlbumArtist;
    case 8:
      return Title;
    case 9:
      return Genre;
    default: {
      // find rather than operator[], so asking for an unknown tag adds no entry.
      const auto it = ValStorage.find(name);
      return it == ValStorage.end() ? std::wstring() : it->second;
    }
  }
}

void MediaMetadata::SetTag(const std::wstring& name, const std::wstring& value) {
  switch (TagIndex(name)) {
    case 0:
      Album = value;
      break;
    // The three list tags append where the others overwrite: setting "Artist" to "C" on "A;B"
    // gives "A;B;C".
    case 1:
      AddArtists(value);
      break;
    case 2:
      AddAuthors(value);
      break;
    case 3:
      AddCategories(value);
      break;
    case 4:
      Comment = value;
      break;
    case 5:
      DbName = value;
      break;
    case 6:
      Name = value;
      break;
    case 7:
      AlbumArtist = value;
      break;
    case 8:
      Title = value;
      break;
    case 9:
      Genre = value;
      break;
    default:
      ValStorage[name] = value;
      break;
  }
}

// Reverses AddFromText for names without ';'. A name that contains one would split into two values
// if the text were added again, and the IDs are lost.
std::wstring MediaMetadata::Joined(uint32_t kind) const {
  std::wstring out;
  const auto it = Attributes.find(kind);
  if (it == Attributes.end() || !it->second) return out;
  const auto& values = it->second->values;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += L';';
    out += values[i]->Name;
  }
  return out;
}

// Creates the attribute on first use, and also replaces a null entry. The map keeps ownership; the
// reference is for immediate use and must not be kept across Clear.
UserAttribute& MediaMetadata::AttributeOf(uint32_t kind) {
  auto& slot = Attributes[kind];
  if (!slot) {
    slot = std::make_shared<UserAttribute>();
    slot->kind = kind;
    slot->name = UserAttributeKindToString(kind);
  }
  return *slot;
}

void MediaMetadata::AddAttributeValue(uint32_t kind, std::shared_ptr<UserAttributeValue> value) {
  AttributeOf(kind).values.push_back(std::move(value));
}

void MediaMetadata::AddFromText(uint32_t kind, const std::wstring& text, int32_t type) {
  // Returning before AttributeOf keeps an empty text from leaving an attribute without values
  // behind.
  if (text.empty()) return;
  UserAttribute& attribute = AttributeOf(kind);
  for (const std::wstring& piece : cmn::SplitString(text, L';')) {
    auto v = std::make_shared<UserAttributeValue>();
    v->Name = piece;
    v->Type = type;
    attribute.values.push_back(std::move(v));
  }
}

// ValStorage is left out: FromJson clears on failure too, and the stored values have to survive
// that. Clearing Attributes drops this record's references, so a clone keeps its lists.
void MediaMetadata::Clear() {
  Album.clear(), AlbumArtist.clear(), Title.clear(), Comment.clear(), DbName.clear(), Name.clear(), Genre.clear();
  EndCode.clear(), FirstReportLine.clear(), LastReportLine.clear(), Headline.clear();
  ModifyDT = CreateDT = NextPlayTime = 0;
  Year = 0;
  Archive = false;
  Attributes.clear();
}

// Fills an existing document. Without a "FONO_INFO" object in root nothing is changed, not even
// "ValStorage".
void MediaMetadata::ToJson(JSON::Value& root) const {
  if (root.GetType() != JSON::ValueType::Object) return;
  const JSON::Value* fonoItem = root.FindItem(L"FONO_INFO");
  if (!fonoItem || fonoItem->GetType() != JSON::ValueType::Object) return;
  JSON::Value& info = root[L"FONO_INFO"][L"FONO_STRING_INFO"];
  // Starts from a new object, so keys of an earlier write, such as a list that is now empty, do
  // not linger.
  info = JSON::Value();
  info.MakeObject();
  for (uint32_t kind : kJsonKinds) {
    const auto it = Attributes.find(kind);
    if (it == Attributes.end() || !it->second || it->second->values.empty()) continue;
    const auto& values = it->second->values;
    JSON::Value& list = info[UserAttributeKindToString(kind)];
    // One value is written as a bare object, several as an array; ReadJson tells them apart by the
    // item's type.
    if (values.size() == 1) {
      WriteValue(list, *values.front());
    } else {
      list.MakeArray();
      list.ResizeArray(values.size());
      for (size_t i = 0; i < values.size(); ++i) WriteValue(list[i], *values[i]);
    }
  }
  info[L"Album"] = Album;
  info[L"Comment"] = Comment;
  info[L"DbName"] = DbName;
  info[L"Name"] = Name;
  info[L"Genre"] = Genre;
  info[L"AlbumArtist"] = AlbumArtist;
  info[L"Title"] = Title;
  info[L"CreateDT"] = CreateDT;
  info[L"ModifyDT"] = ModifyDT;
  info[L"Year"] = static_cast<unsigned int>(Year);
  info[L"EndCode"] = EndCode;
  info[L"Archive"] = static_cast<unsigned int>(Archive ? 1 : 0);
  info[L"FirstReportLine"] = FirstReportLine;
  info[L"LastReportLine"] = LastReportLine;
  info[L"NextPlayTime"] = NextPlayTime;

  // Written only if root already has this object. Unlike the section above it is merged: keys that
  // this record does not hold stay as they were.
  const JSON::Value* storage = root.FindItem(L"ValStorage");
  if (!storage || storage->GetType() != JSON::ValueType::Object) return;
  JSON::Value& stored = root[L"ValStorage"][L"MediaMetadata"];
  if (stored.GetType() != JSON::ValueType::Object) stored.MakeObject();
  for (const auto& [key, text] : ValStorage) stored[key] = text;
}

// Either a false result or a JSON exception from ReadJson ends in a second Clear, so the caller
// sees a full load or empty fields.
bool MediaMetadata::FromJson(const JSON::Value& root) {
  Clear();
  try {
    if (ReadJson(root)) return true;
  } catch (const JSON::Exception&) {
  }
  Clear();
  return false;
}

// Writes straight into the members and can stop halfway, which is why it is called through
// FromJson. A missing section counts as success; one of the wrong type does not.
bool MediaMetadata::ReadJson(const JSON::Value& root) {
  const JSON::Value* fono = root.FindItem(L"FONO_INFO");
  // Staging area, needed because Clear does not undo changes to ValStorage: with {"A":"a","B":5}
  // reading B fails, and "A" must not stay behind.
  std::map<std::wstring, std::wstring> stored;
  if (fono) {
    if (fono->GetType() != JSON::ValueType::Object) return false;
    const JSON::Value* info = fono->FindItem(L"FONO_STRING_INFO");
    if (info) {
      if (info->GetType() != JSON::ValueType::Object) return false;
      const int32_t type = root.GetInt32Or(L"Type", 0);
      for (uint32_t kind : kJsonKinds) {
        const JSON::Value* list = info->FindItem(UserAttributeKindToString(kind));
        // The list key wins; the single text is looked at only when the list is absent.
        if (!list) {
          AddFromText(kind, info->GetWStringOr(SingleTag(kind), L""), type);
          continue;
        }
        // An empty array still creates the attribute, with no values; ToJson skips such an entry.
        UserAttribute& attribute = AttributeOf(kind);
        if (list->GetType() == JSON::ValueType::Array) {
          for (size_t i = 0; i < list->ArraySize(); ++i) attribute.values.push_back(ReadValue((*list)[i], type));
        } else {
          attribute.values.push_back(ReadValue(*list, type));
        }
      }
      Album = info->GetWStringOr(L"Album", L"");
      Comment = info->GetWStringOr(L"Comment", L"");
      DbName = info->GetWStringOr(L"DbName", L"");
      Name = info->GetWStringOr(L"Name", L"");
      AlbumArtist = info->GetWStringOr(L"AlbumArtist", L"");
      Title = info->GetWStringOr(L"Title", L"");
      Genre = info->GetWStringOr(L"Genre", L"");
      CreateDT = info->GetUInt64Or(L"CreateDT", 0);
      ModifyDT = info->GetUInt64Or(L"ModifyDT", 0);
      Year = static_cast<int32_t>(info->GetUInt32Or(L"Year", 0));
      Archive = info->GetInt64Or(L"Archive", 0) != 0;
      EndCode = info->GetWStringOr(L"EndCode", L"");
      FirstReportLine = info->GetWStringOr(L"FirstReportLine", L"");
      LastReportLine = info->GetWStringOr(L"LastReportLine", L"");
      NextPlayTime = info->GetUInt64Or(L"NextPlayTime", 0);
    }
  }
  // The stored values are taken only once all of them read.
  if (const JSON::Value* storage = root.FindItem(L"ValStorage")) {
    if (const JSON::Value* items = storage->FindItem(L"MediaMetadata"))
      items->ForEachItem([&](const std::wstring& key, const JSON::Value& v) { stored[key] = v.GetWString(); });
  }
  // Merges into what is there: equal keys are overwritten, others kept.
  for (auto& [key, text] : stored) ValStorage[key] = std::move(text);
  return true;
}

// Column names differ from the members in places: ModifyDT goes out as ModifyFT and Year as
// SongYear. A zero NextPlayTime becomes the text NULL, while the other numbers become "0".
std::map<std::string, std::wstring> MediaMetadata::ToColumnMap() const {
  return {{"Name", Name},
          {"Genre", Genre},
          {"AlbumArtist", AlbumArtist},
          {"Title", Title},
          {"Album", Album},
          {"Comment", Comment},
          {"ModifyFT", std::to_wstring(ModifyDT)},
          {"Archive", Archive ? L"1" : L"0"},
          {"SongYear", std::to_wstring(Year)},
          {"EndCode", EndCode},
          {"FirstReportLine", FirstReportLine},
          {"LastReportLine", LastReportLine},
          {"Headline", Headline},
          {"NextPlayTime", NextPlayTime ? std::to_wstring(NextPlayTime) : L"NULL"}};
}

// A null source leaves the record cleared. Title, Genre and AlbumArtist are not read back although
// ToColumnMap writes them, so they are empty after a load.
void MediaMetadata::FromColumnSource(const std::shared_ptr<IMetadataColumnSource>& source) {
  Clear();
  if (!source) return;
  const auto text = [&](const char* key) { return cmn::Utf8ToWide(source->GetText(key, "")); };
  Name = text("Name");
  Album = text("Album");
  Comment = text("Comment");
  EndCode = text("EndCode");
  FirstReportLine = text("FirstReportLine");
  LastReportLine = text("LastReportLine");
  Headline = text("Headline");
  ModifyDT = static_cast<uint64_t>(source->GetInt64("ModifyFT", 0));
  // Any nonzero number counts as true, so a 2 read here goes out again as "1".
  Archive = source->GetInt32("Archive", 0) != 0;
  Year = source->GetInt32("SongYear", 0);
  NextPlayTime = static_cast<uint64_t>(source->GetInt64("NextPlayTime", 0));
}

}  // namespace media
