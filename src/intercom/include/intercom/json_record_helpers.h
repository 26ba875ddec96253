#pragma once
// The element adapters the JSON array helpers call for record arrays, and the one getter the
// records need beyond the JSON library's own.

#include <cstdint>
#include <string_view>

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

// The member as an unsigned 16-bit integer; the default when it is missing, not an integer or
// outside 0..65535.
// The member, or null when it is missing or the source is not an object.
inline const JSON::Value* FindMember(const JSON::Value& source, std::wstring_view key) {
  return source.GetType() == JSON::ValueType::Object ? source.FindItem(key) : nullptr;
}

uint16_t GetUInt16Or(const JSON::Value& source, std::wstring_view key, uint16_t def) noexcept;

}  // namespace CorvaneCommon
