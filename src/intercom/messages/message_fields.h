#pragma once
// Field readers and writers shared by the catalogue messages.

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "intercom/abonent_ref.h"
#include "intercom/json_record_helpers.h"
#include "intercom/messages/basic_setup.h"
#include "json/value.h"

namespace Network::Corvane {

// These signed fields go on the wire as their unsigned 32-bit pattern: -1 is written 4294967295.
inline unsigned int AsUnsigned(int32_t value) {
  return static_cast<unsigned int>(static_cast<uint32_t>(value));
}

// Cleared, then read when the key is present.
inline void ReadAbonentRef(const JSON::Value& source, const wchar_t* key,
                           CorvaneCommon::IntercomAbonentRef& ref) {
  ref.Clear();
  if (const JSON::Value* item = CorvaneCommon::FindMember(source, key)) ref.FromJson(*item);
}

using CorvaneCommon::ReadList;
using CorvaneCommon::ReadOptionalList;
using CorvaneCommon::WriteList;
using CorvaneCommon::WriteOptionalList;

template <class T>
void WriteIfPresent(JSON::Value& target, const wchar_t* key, const std::optional<T>& value) {
  if (!value) return;
  if constexpr (std::is_same_v<T, float>) {
    target[key] = static_cast<double>(*value);
  } else {
    target[key] = *value;
  }
}

// Writes the set elements of one per-channel sequence and returns the count of indexes written.
template <class T, class Write>
size_t WriteIndexed(JSON::Value& target, const wchar_t* prefix, const std::vector<std::optional<T>>& items,
                    Write write) {
  size_t count = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    write(target[MakeIndexedKey(prefix, i)], *items[i]);
    count = i + 1;
  }
  return count;
}

}  // namespace Network::Corvane
