#pragma once
// The element adapters the JSON array helpers call for record arrays and the item forms the records'
// field tables share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/record_fields.h"
#include "json/value.h"

namespace CorvaneCommon {

// A new record read from one array element; the reader's result is not used.
template <class T>
T ReadArrayElement(const JSON::Value& element) {
  T record;
  record.FromJson(element);
  return record;
}

template <class T>
void WriteArrayElement(JSON::Value& element, const T& record) {
  record.ToJson(element);
}

// The member, or null when it is missing or the source is not an object.
inline const JSON::Value* FindMember(const JSON::Value& source, std::wstring_view key) {
  return source.GetType() == JSON::ValueType::Object ? source.FindItem(key) : nullptr;
}

template <class T>
void WriteList(JSON::Value& target, std::wstring_view key, const std::vector<T>& list) {
  target[key].SetArray<T>(list, &WriteArrayElement<T>);
}

// Emptied first; a missing key or an item that is no array leaves the list empty, and an element
// the reader throws on ends the list.
template <class T>
void ReadList(const JSON::Value& source, std::wstring_view key, std::vector<T>& list) {
  list.clear();
  if (const JSON::Value* item = FindMember(source, key)) item->GetArray<T>(list, &ReadArrayElement<T>);
}

// Absent without the key; otherwise present and holding what the array reader could read.
template <class T>
void ReadOptionalList(const JSON::Value& source, std::wstring_view key, std::optional<std::vector<T>>& list) {
  list.reset();
  const JSON::Value* item = FindMember(source, key);
  if (!item) return;
  list.emplace();
  item->GetArray<T>(*list, &ReadArrayElement<T>);
}

template <class T>
void WriteOptionalList(JSON::Value& target, std::wstring_view key,
                       const std::optional<std::vector<T>>& list) {
  if (list) WriteList(target, key, *list);
}

// Item forms of the field tables (Storage::Member::Item). A nested record is written as its own
// object; the forms differ in how it is read.
namespace Items {

template <class T>
void WriteRecord(const T& record, JSON::Value& object, const std::wstring& key) {
  record.ToJson(object[key]);
}

// Made new, then read when the item is there.
template <class T>
Storage::ItemForm<T> ClearedRecord() {
  return {WriteRecord<T>, [](const JSON::Value& source, const std::wstring& key, T& record) {
            record = T();
            if (const JSON::Value* item = FindMember(source, key)) record.FromJson(*item);
          }};
}

// Read when the item is there, kept as it was otherwise.
template <class T>
Storage::ItemForm<T> KeptRecord() {
  return {WriteRecord<T>, [](const JSON::Value& source, const std::wstring& key, T& record) {
            if (const JSON::Value* item = FindMember(source, key)) record.FromJson(*item);
          }};
}

// Read from the item, or from an empty object when it is missing.
template <class T>
Storage::ItemForm<T> RecordOrEmpty() {
  return {WriteRecord<T>, [](const JSON::Value& source, const std::wstring& key, T& record) {
            const JSON::Value* item = FindMember(source, key);
            record.FromJson(item ? *item : JSON::Object());
          }};
}

// Read from the item, which must be there (JSON::Exception otherwise).
template <class T>
Storage::ItemForm<T> RequiredRecord() {
  return {WriteRecord<T>, [](const JSON::Value& source, const std::wstring& key, T& record) {
            record.FromJson(source[key.c_str()]);
          }};
}

// Written when set; a new record read from the item when it is there, kept as it was otherwise.
template <class T>
Storage::ItemForm<std::optional<T>> RecordIfPresent() {
  return {[](const std::optional<T>& record, JSON::Value& object, const std::wstring& key) {
            if (record) record->ToJson(object[key]);
          },
          [](const JSON::Value& source, const std::wstring& key, std::optional<T>& record) {
            if (const JSON::Value* item = FindMember(source, key)) {
              T read;
              read.FromJson(*item);
              record = std::move(read);
            }
          }};
}

template <class T>
Storage::ItemForm<std::vector<T>> List() {
  return {[](const std::vector<T>& list, JSON::Value& object, const std::wstring& key) {
            WriteList(object, key, list);
          },
          [](const JSON::Value& source, const std::wstring& key, std::vector<T>& list) {
            ReadList(source, key, list);
          }};
}

template <class T>
Storage::ItemForm<std::optional<std::vector<T>>> OptionalList() {
  return {[](const std::optional<std::vector<T>>& list, JSON::Value& object, const std::wstring& key) {
            WriteOptionalList(object, key, list);
          },
          [](const JSON::Value& source, const std::wstring& key, std::optional<std::vector<T>>& list) {
            ReadOptionalList(source, key, list);
          }};
}

// Written when set; read when the item is an unsigned 32-bit integer, absent otherwise.
inline Storage::ItemForm<std::optional<uint32_t>> OptionalIndex() {
  return {[](const std::optional<uint32_t>& index, JSON::Value& object, const std::wstring& key) {
            if (index) object[key] = *index;
          },
          [](const JSON::Value& source, const std::wstring& key, std::optional<uint32_t>& index) {
            index = source.TryGetInt(key);
          }};
}

// Written when set; read when the item has the member's type, absent otherwise.
template <class T>
Storage::ItemForm<std::optional<T>> Optional() {
  return {[](const std::optional<T>& value, JSON::Value& object, const std::wstring& key) {
            if (!value) return;
            if constexpr (std::is_same_v<T, float>)
              object[key] = static_cast<double>(*value);
            else
              object[key] = *value;
          },
          [](const JSON::Value& source, const std::wstring& key, std::optional<T>& value) {
            if constexpr (std::is_same_v<T, bool>)
              value = source.TryGetBool(key);
            else if constexpr (std::is_same_v<T, uint32_t>)
              value = source.TryGetInt(key);
            else if constexpr (std::is_same_v<T, float>)
              value = source.TryGetFloat(key);
            else
              value = source.GetOptionalWString(key);
          }};
}

// Written when set; read when the item is a text (a text that is no name gives the table's
// default), absent otherwise.
template <class E>
Storage::ItemForm<std::optional<E>> OptionalName() {
  return {[](const std::optional<E>& value, JSON::Value& object, const std::wstring& key) {
            if (value) object[key] = NameTableOf(*value).ToString(*value);
          },
          [](const JSON::Value& source, const std::wstring& key, std::optional<E>& value) {
            const JSON::Value* item = FindMember(source, key);
            value = item && item->GetType() == JSON::ValueType::String
                        ? std::optional(NameTableOf(E{}).FromString(item->GetWString()))
                        : std::nullopt;
          }};
}

// The given value when the item is missing; an item that is no text throws JSON::Exception.
template <class E>
Storage::ItemForm<E> StrictName(E missing) {
  return {[](const E& value, JSON::Value& object, const std::wstring& key) {
            object[key] = NameTableOf(value).ToString(value);
          },
          [missing](const JSON::Value& source, const std::wstring& key, E& value) {
            const JSON::Value* item = source.FindItem(key);
            value = item ? NameTableOf(value).FromString(item->GetWString()) : missing;
          }};
}

// A signed member that goes on the wire as its unsigned 32-bit pattern: -1 is written 4294967295.
inline void WriteUnsigned(const int32_t& value, JSON::Value& object, const std::wstring& key) {
  object[key] = static_cast<unsigned int>(static_cast<uint32_t>(value));
}

}  // namespace Items

}  // namespace CorvaneCommon
