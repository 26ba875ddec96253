#pragma once
// Two-way name table of an enumeration that travels as a name: one name written per value, every
// accepted name read back, a default for unnamed values and for unknown names. Names compare
// exactly (same code units, case matters, no trimming).

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/unfit_items.h"
#include "json/value.h"

namespace CorvaneCommon {

template <class E>
class EnumNameTable {
 public:
  using Underlying = std::underlying_type_t<E>;
  using NameMap = std::map<std::wstring, E, JSON::KeyLess>;

  struct Pair {
    E value;
    const wchar_t* name;
  };
  struct MultiName {
    E value;
    std::vector<const wchar_t*> names;
  };

  // Pair list: a later pair for a value that already has a name is dropped altogether.
  EnumNameTable(std::initializer_list<Pair> pairs, E defaultValue = E{}, std::wstring defaultName = {})
      : _defaultValue(defaultValue), _defaultName(std::move(defaultName)) {
    for (const auto& p : pairs) _toName.emplace(static_cast<Underlying>(p.value), p.name);
    for (const auto& [value, name] : _toName) _fromName.emplace(name, static_cast<E>(value));
  }

  // A lower library's {number, name} rows, kept as the pair list keeps them.
  template <class Row, size_t N>
  explicit EnumNameTable(const Row (&rows)[N], E defaultValue = E{}) : _defaultValue(defaultValue) {
    for (const Row& r : rows) _toName.emplace(static_cast<Underlying>(r.number), r.name);
    for (const auto& [value, name] : _toName) _fromName.emplace(name, static_cast<E>(value));
  }

  // Multi-name list, taken in ascending order of value: the first name is written, every name
  // is read (a name already present keeps its first value).
  explicit EnumNameTable(std::initializer_list<MultiName> entries, E defaultValue = E{})
      : _defaultValue(defaultValue) {
    std::map<Underlying, const MultiName*> ordered;
    for (const auto& e : entries) ordered.emplace(static_cast<Underlying>(e.value), &e);
    for (const auto& [value, entry] : ordered) {
      if (entry->names.empty()) continue;
      _toName.emplace(value, entry->names.front());
      for (const wchar_t* name : entry->names) _fromName.emplace(name, entry->value);
    }
  }

  const std::wstring& ToString(E value) const {
    auto it = _toName.find(static_cast<Underlying>(value));
    return it == _toName.end() ? _defaultName : it->second;
  }
  // An unknown name is noted for whoever reads (JSON::NoteUnknownName) and gives the default.
  E FromString(std::wstring_view text) const {
    if (const std::optional<E> value = TryFromString(text)) return *value;
    JSON::NoteUnknownName({}, text);
    return _defaultValue;
  }
  std::optional<E> TryFromString(std::wstring_view text) const {
    auto it = _fromName.find(text);
    if (it == _fromName.end()) return std::nullopt;
    return it->second;
  }
  // Nothing for an absent text; a text that is no name gives nothing and is noted.
  std::optional<E> FromOptionalString(const std::optional<std::wstring>& text) const {
    if (!text) return std::nullopt;
    std::optional<E> value = TryFromString(*text);
    if (!value) JSON::NoteUnknownName({}, *text);
    return value;
  }

  const NameMap& Names() const { return _fromName; }
  E DefaultValue() const { return _defaultValue; }
  const std::wstring& DefaultName() const { return _defaultName; }

 private:
  std::map<Underlying, std::wstring> _toName;
  NameMap _fromName;
  E _defaultValue;
  std::wstring _defaultName;
};

}  // namespace CorvaneCommon

// Declares the table accessor and the ToString/FromString lookups of an enumeration; NameTableOf,
// found beside the enumeration, lets a record field table write and read the value as its name.
#define ORV_ENUM_NAME_LOOKUPS(Enum)                                                                     \
  const ::CorvaneCommon::EnumNameTable<Enum>& Enum##NameTable();                                        \
  inline const std::wstring& Enum##ToString(Enum value) { return Enum##NameTable().ToString(value); }   \
  inline Enum Enum##FromString(std::wstring_view text) { return Enum##NameTable().FromString(text); }   \
  inline Enum Enum##FromString(const std::wstring& text) { return Enum##NameTable().FromString(text); } \
  inline Enum Enum##FromString(const wchar_t* text) {                                                   \
    return Enum##NameTable().FromString(text ? text : L"");                                             \
  }                                                                                                     \
  inline const ::CorvaneCommon::EnumNameTable<Enum>& NameTableOf(Enum) { return Enum##NameTable(); }

// Adds the optional form: an absent text or one that is no name gives no value.
#define ORV_ENUM_OPTIONAL_LOOKUP(Enum)                                                   \
  inline std::optional<Enum> Enum##FromString(const std::optional<std::wstring>& text) { \
    return Enum##NameTable().FromOptionalString(text);                                   \
  }

// Defines the table accessor in a source file; the table is built on first use and never changes.
#define ORV_ENUM_NAME_TABLE(Enum, ...)                                    \
  const ::CorvaneCommon::EnumNameTable<Enum>& Enum##NameTable() {         \
    static const ::CorvaneCommon::EnumNameTable<Enum> table(__VA_ARGS__); \
    return table;                                                         \
  }
