#pragma once
// The descriptive record of one media item: text tags, dates, artist, author and category lists,
// broadcast bookkeeping fields and free named values, in JSON ("FONO_INFO" and "ValStorage"),
// column-map and column-source forms.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/library_init.h"

namespace JSON {
class Value;
}

namespace media {

struct UserAttributeValue {
  uint32_t ID = 0;
  std::wstring Name;
  int32_t Type = 0;  // the "Type" of the document it was read from; 0 when added from text
};

// Kind 1 categories, 2 artists, 3 authors; name is the kind's list name.
struct UserAttribute {
  uint32_t kind = 0;
  std::wstring name;
  std::vector<std::shared_ptr<UserAttributeValue>> values;
};

using UserAttributes = std::map<uint32_t, std::shared_ptr<UserAttribute>>;

// Named columns of a table row; each getter gives the default for a missing column.
class IMetadataColumnSource {
 public:
  virtual ~IMetadataColumnSource() = default;
  virtual std::string GetText(const std::string& key, const std::string& def) = 0;  // UTF-8
  virtual int32_t GetInt32(const std::string& key, int32_t def) = 0;
  virtual int64_t GetInt64(const std::string& key, int64_t def) = 0;
};

class IMediaMetadata {
 public:
  virtual ~IMediaMetadata() = default;
  // Every field copied; the attribute objects are shared with the original.
  virtual std::unique_ptr<IMediaMetadata> Clone() const = 0;
  virtual std::wstring GetTag(const wchar_t* name) const = 0;
  // The field the tag name names, the joined values of "Artist", "Author" and "Category", else the
  // stored value of that name, else the empty text.
  virtual std::wstring GetTag(const std::wstring& name) const = 0;
  virtual std::wstring GetArtists() const = 0;
  virtual std::wstring GetAuthors() const = 0;
  virtual std::wstring GetCategories() const = 0;
  virtual const std::wstring& GetAlbum() const = 0;
  virtual const std::wstring& GetAlbumArtist() const = 0;
  virtual const std::wstring& GetTitle() const = 0;
  virtual const std::wstring& GetComment() const = 0;
  virtual const std::wstring& GetDbName() const = 0;
  virtual const std::wstring& GetName() const = 0;
  virtual const std::wstring& GetGenre() const = 0;
  virtual uint64_t GetModifyDT() const = 0;
  virtual uint64_t GetCreateDT() const = 0;
  virtual int32_t GetYear() const = 0;
  // Writes nothing unless the root holds a "FONO_INFO" object.
  virtual void ToJson(JSON::Value& root) const = 0;
  // Clears, then reads. False (and the record cleared) for a "FONO_INFO" or "FONO_STRING_INFO" that
  // is not an object, a root that is not an object, and a "ValStorage" or "MediaMetadata" part of
  // the wrong type; nothing is thrown.
  virtual bool FromJson(const JSON::Value& root) = 0;
  virtual void FromColumnSource(const std::shared_ptr<IMetadataColumnSource>& source) = 0;
  // Empties every field but the stored values.
  virtual void Clear() = 0;
  virtual const std::vector<std::wstring>& GetTagNames() const = 0;
  virtual void ClearAttributes() = 0;
  virtual void AddAttributeValue(uint32_t kind, std::shared_ptr<UserAttributeValue> value) = 0;
  virtual const UserAttributes& GetAttributes() const = 0;
  virtual std::map<std::string, std::wstring> ToColumnMap() const = 0;
  virtual void SetTag(const wchar_t* name, const std::wstring& value) = 0;
  // "Artist", "Author" and "Category" add values; a name outside the table sets a stored value.
  virtual void SetTag(const std::wstring& name, const std::wstring& value) = 0;
  virtual void SetAlbum(const std::wstring& value) = 0;
  // ';'-separated values appended to the kind's list.
  virtual void AddArtists(const std::wstring& text) = 0;
  virtual void AddAuthors(const std::wstring& text) = 0;
  virtual void AddCategories(const std::wstring& text) = 0;
  virtual void SetAlbumArtist(const std::wstring& value) = 0;
  virtual void SetTitle(const std::wstring& value) = 0;
  virtual void SetComment(const std::wstring& value) = 0;
  virtual void SetDbName(const std::wstring& value) = 0;
  virtual void SetName(const std::wstring& value) = 0;
  virtual void SetGenre(const std::wstring& value) = 0;
  virtual void SetModifyDT(uint64_t value) = 0;
  virtual void SetCreateDT(uint64_t value) = 0;
  virtual void SetYear(int32_t value) = 0;
};

// Keeps the media library (and so the tag-name table) alive while it lives.
class MediaMetadata : public impl::LibraryInitTerm, public IMediaMetadata {
 public:
  static constexpr uint32_t kCategories = 1;
  static constexpr uint32_t kArtists = 2;
  static constexpr uint32_t kAuthors = 3;

  static std::shared_ptr<MediaMetadata> Create();
  MediaMetadata() = default;

  std::unique_ptr<IMediaMetadata> Clone() const override;
  std::wstring GetTag(const wchar_t* name) const override { return GetTag(std::wstring(name ? name : L"")); }
  std::wstring GetTag(const std::wstring& name) const override;
  std::wstring GetArtists() const override { return Joined(kArtists); }
  std::wstring GetAuthors() const override { return Joined(kAuthors); }
  std::wstring GetCategories() const override { return Joined(kCategories); }
  const std::wstring& GetAlbum() const override { return Album; }
  const std::wstring& GetAlbumArtist() const override { return AlbumArtist; }
  const std::wstring& GetTitle() const override { return Title; }
  const std::wstring& GetComment() const override { return Comment; }
  const std::wstring& GetDbName() const override { return DbName; }
  const std::wstring& GetName() const override { return Name; }
  const std::wstring& GetGenre() const override { return Genre; }
  uint64_t GetModifyDT() const override { return ModifyDT; }
  uint64_t GetCreateDT() const override { return CreateDT; }
  int32_t GetYear() const override { return Year; }
  void ToJson(JSON::Value& root) const override;
  bool FromJson(const JSON::Value& root) override;
  void FromColumnSource(const std::shared_ptr<IMetadataColumnSource>& source) override;
  void Clear() override;
  const std::vector<std::wstring>& GetTagNames() const override;
  void ClearAttributes() override { Attributes.clear(); }
  void AddAttributeValue(uint32_t kind, std::shared_ptr<UserAttributeValue> value) override;
  const UserAttributes& GetAttributes() const override { return Attributes; }
  std::map<std::string, std::wstring> ToColumnMap() const override;
  void SetTag(const wchar_t* name, const std::wstring& value) override {
    SetTag(std::wstring(name ? name : L""), value);
  }
  void SetTag(const std::wstring& name, const std::wstring& value) override;
  void SetAlbum(const std::wstring& value) override { Album = value; }
  void AddArtists(const std::wstring& text) override { AddFromText(kArtists, text, 0); }
  void AddAuthors(const std::wstring& text) override { AddFromText(kAuthors, text, 0); }
  void AddCategories(const std::wstring& text) override { AddFromText(kCategories, text, 0); }
  void SetAlbumArtist(const std::wstring& value) override { AlbumArtist = value; }
  void SetTitle(const std::wstring& value) override { Title = value; }
  void SetComment(const std::wstring& value) override { Comment = value; }
  void SetDbName(const std::wstring& value) override { DbName = value; }
  void SetName(const std::wstring& value) override { Name = value; }
  void SetGenre(const std::wstring& value) override { Genre = value; }
  void SetModifyDT(uint64_t value) override { ModifyDT = value; }
  void SetCreateDT(uint64_t value) override { CreateDT = value; }
  void SetYear(int32_t value) override { Year = value; }

  std::wstring Album, AlbumArtist, Title, Comment, DbName, Name, Genre;
  uint64_t ModifyDT = 0;
  uint64_t CreateDT = 0;
  int32_t Year = 0;
  bool Archive = false;
  std::wstring EndCode, FirstReportLine, LastReportLine, Headline;
  uint64_t NextPlayTime = 0;
  UserAttributes Attributes;
  std::map<std::wstring, std::wstring> ValStorage;

 private:
  std::wstring Joined(uint32_t kind) const;
  UserAttribute& AttributeOf(uint32_t kind);
  void AddFromText(uint32_t kind, const std::wstring& text, int32_t type);
  // Index in the tag-name table; -1 for a name outside it.
  int TagIndex(const std::wstring& name) const;
  bool ReadJson(const JSON::Value& root);
};

}  // namespace media
