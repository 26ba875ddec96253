#pragma once
// Two-way number/name table of a media vocabulary: the first row of a number gives its name, and
// the first number (in ascending order) of a name is what the name reads as.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "json/unfit_items.h"
#include "json/value.h"

namespace media::impl {

class NameTable {
 public:
  NameTable(std::initializer_list<std::pair<int64_t, const wchar_t*>> rows) {
    for (const auto& [number, name] : rows) names_.try_emplace(number, name);
    for (const auto& [number, name] : names_) numbers_.try_emplace(name, number);
  }
  // The empty text for a number without a name.
  const std::wstring& ToString(int64_t number) const {
    static const std::wstring empty;
    auto it = names_.find(number);
    return it == names_.end() ? empty : it->second;
  }
  // Nothing for an unknown name, which is noted for whoever reads (JSON::NoteUnknownName) under `key`.
  std::optional<int64_t> FromString(const std::wstring& name, std::wstring_view key = {}) const {
    auto it = numbers_.find(name);
    if (it == numbers_.end()) {
      JSON::NoteUnknownName(key, name);
      return std::nullopt;
    }
    return it->second;
  }
  // The number named under `key` in `json`; `fallback` where the item is absent, is no text or names
  // nothing here (noted either way).
  int64_t Read(const JSON::Value& json, std::wstring_view key, int64_t fallback) const {
    const std::optional<std::wstring> name = json.GetOptionalWString(key);
    if (!name) return fallback;
    return FromString(*name, key).value_or(fallback);
  }

 private:
  std::map<int64_t, std::wstring> names_;
  std::map<std::wstring, int64_t> numbers_;
};

}  // namespace media::impl
