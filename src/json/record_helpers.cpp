// Lenient readers of JSON::Value: look up, convert strictly, catch everything, fall back; an item
// present but not taken is noted (NoteUnfitItem).
#include "json/unfit_items.h"
#include "json/value.h"

namespace JSON {

namespace {

// The item converted, or nothing when it is not taken (then noted under key as `takes` says).
template <class T, class Fn>
std::optional<T> ConvertedItem(const Value& item, std::wstring_view key, const wchar_t* takes,
                               Fn convert) noexcept {
  // The function is noexcept, so an exception leaving convert would end the program; here it
  // becomes a note and an empty result.
  try {
    return convert(item);
  } catch (...) {
    NoteUnfitItem(key, item, takes);
    return std::nullopt;
  }
}

// The member under key; null when it is missing or value is no object.
const Value* Found(const Value& value, std::wstring_view key) noexcept {
  // A lookup that throws counts as a missing key and, unlike a failed conversion, is not noted.
  try {
    return value.FindItem(key);
  } catch (...) {
    return nullptr;
  }
}

// The member converted, or nothing when it is missing or not taken.
template <class T, class Fn>
std::optional<T> Converted(const Value& value, std::wstring_view key, const wchar_t* takes,
                           Fn convert) noexcept {
  // A missing member gives an empty result without a note; one that is present but fails to
  // convert is noted by ConvertedItem.
  const Value* member = Found(value, key);
  return member ? ConvertedItem<T>(*member, key, takes, convert) : std::nullopt;
}

// T is deduced from def, so the type of the fallback fixes the type of the result. def is copied
// when the member is missing or not taken.
template <class T, class Fn>
T MemberOr(const Value& value, std::wstring_view key, const T& def, const wchar_t* takes,
           Fn convert) noexcept {
  std::optional<T> converted = Converted<T>(value, key, takes, convert);
  return converted ? std::move(*converted) : def;
}

}  // namespace

int32_t Value::GetInt32Or(std::wstring_view key, const int32_t& def) const noexcept {
  return MemberOr(*this, key, def, kTakesInt32, [](const Value& v) { return v.GetInt32(); });
}

uint32_t Value::GetUInt32Or(std::wstring_view key, const uint32_t& def) const noexcept {
  return MemberOr(*this, key, def, kTakesUInt32, [](const Value& v) { return v.GetUInt32(); });
}

int64_t Value::GetInt64Or(std::wstring_view key, const int64_t& def) const noexcept {
  return MemberOr(*this, key, def, kTakesInt64, [](const Value& v) { return v.GetInt64(); });
}

uint64_t Value::GetUInt64Or(std::wstring_view key, const uint64_t& def) const noexcept {
  return MemberOr(*this, key, def, kTakesInt64, [](const Value& v) { return v.GetUInt64(); });
}

float Value::GetFloatOr(std::wstring_view key, const float& def) const noexcept {
  return MemberOr(*this, key, def, kTakesFloat, [](const Value& v) { return v.GetFloat(); });
}

double Value::GetDoubleOr(std::wstring_view key, const double& def) const noexcept {
  return MemberOr(*this, key, def, kTakesDouble, [](const Value& v) { return v.GetDouble(); });
}

bool Value::GetBoolOr(std::wstring_view key, const bool& def) const noexcept {
  return MemberOr(*this, key, def, kTakesBool, [](const Value& v) { return v.GetBool(); });
}

// Not noexcept, because the final copy of def sits outside the try block and can run out of
// memory. TryWStringItem checks the type itself, and an item of another type falls through to def.
std::wstring Value::GetWStringOr(std::wstring_view key, const std::wstring& def) const {
  try {
    if (const Value* member = FindItem(key))
      if (std::optional<std::wstring> text = TryWStringItem(*member, key)) return std::move(*text);
  } catch (...) {
  }
  return def;
}

// Returns a copy of the member whatever its type, so there is nothing to note; def is for a
// missing key, or a lookup or copy that throws.
Value Value::GetValueOr(std::wstring_view key, const Value& def) const {
  try {
    if (const Value* member = FindItem(key)) return *member;
  } catch (...) {
  }
  return def;
}

// T is std::optional<bool> here, so Converted returns an optional inside an optional. The outer
// one tells whether the conversion worked, and MemberOr removes just that one; the lambda supplies
// the inner one, which holds a value. An empty result can therefore only come from def.
std::optional<bool> Value::GetOptionalBoolOr(std::wstring_view key,
                                             const std::optional<bool>& def) const noexcept {
  return MemberOr(*this, key, def, kTakesBool,
                  [](const Value& v) { return std::optional<bool>(v.GetBool()); });
}

std::optional<uint32_t> Value::GetOptionalUInt32Or(std::wstring_view key,
                                                   const std::optional<uint32_t>& def) const noexcept {
  return MemberOr(*this, key, def, kTakesUInt32,
                  [](const Value& v) { return std::optional<uint32_t>(v.GetUInt32()); });
}

std::optional<uint64_t> Value::GetOptionalUInt64Or(std::wstring_view key,
                                                   const std::optional<uint64_t>& def) const noexcept {
  return MemberOr(*this, key, def, kTakesInt64,
                  [](const Value& v) { return std::optional<uint64_t>(v.GetUInt64()); });
}

std::optional<float> Value::GetOptionalFloatOr(std::wstring_view key,
                                               const std::optional<float>& def) const noexcept {
  return MemberOr(*this, key, def, kTakesFloat,
                  [](const Value& v) { return std::optional<float>(v.GetFloat()); });
}

// A missing key and an item that is not text both end in def; they differ only in the note
// TryWStringItem makes for the second.
std::optional<std::wstring> Value::GetOptionalWStringOr(std::wstring_view key,
                                                        const std::optional<std::wstring>& def) const {
  try {
    if (const Value* member = FindItem(key))
      if (std::optional<std::wstring> text = TryWStringItem(*member, key)) return text;
  } catch (...) {
  }
  return def;
}

std::optional<std::wstring> Value::GetOptionalWString(std::wstring_view key) const {
  return GetOptionalWStringOr(key, std::nullopt);
}

// The result is unsigned despite the name: the member is read with GetUInt32.
std::optional<uint32_t> Value::TryGetInt(std::wstring_view key) const noexcept {
  const Value* member = Found(*this, key);
  return member ? TryUInt32Item(*member, key) : std::nullopt;
}

std::optional<int64_t> Value::TryGetInt64(std::wstring_view key) const noexcept {
  return Converted<int64_t>(*this, key, kTakesInt64, [](const Value& v) { return v.GetInt64(); });
}

std::optional<float> Value::TryGetFloat(std::wstring_view key) const noexcept {
  const Value* member = Found(*this, key);
  return member ? TryFloatItem(*member, key) : std::nullopt;
}

std::optional<bool> Value::TryGetBool(std::wstring_view key) const noexcept {
  const Value* member = Found(*this, key);
  return member ? TryBoolItem(*member, key) : std::nullopt;
}

// out is filled as the elements convert, so after a failure it keeps those before the bad one: if
// the third of four throws, the result is false and out holds two. Callers must go by the result,
// not by the size of out. Nothing is noted.
bool Value::ToUInt16Array(std::vector<uint16_t>& out) const noexcept {
  out.clear();
  try {
    const size_t n = ArraySize();
    for (size_t i = 0; i < n; ++i) out.push_back(elements_[i].GetUInt16());
    return true;
  } catch (...) {
    return false;
  }
}

bool Value::GetUInt16Array(std::wstring_view key, std::vector<uint16_t>& out) const noexcept {
  // Cleared before the lookup, since with a missing key ToUInt16Array is not reached and old
  // elements would stay.
  out.clear();
  try {
    const Value* member = FindItem(key);
    return member && member->ToUInt16Array(out);
  } catch (...) {
    return false;
  }
}

// Like ToUInt16Array, keeps the elements read before a failure.
bool Value::ToWStringArray(std::vector<std::wstring>& out) const {
  out.clear();
  try {
    const size_t n = ArraySize();
    for (size_t i = 0; i < n; ++i) out.push_back(elements_[i].GetWString());
    return true;
  } catch (...) {
    return false;
  }
}

// ---- items already found ----

std::optional<uint32_t> TryUInt32Item(const Value& item, std::wstring_view key) noexcept {
  // The item has already been found, so key serves only to label the note.
  return ConvertedItem<uint32_t>(item, key, kTakesUInt32, [](const Value& v) { return v.GetUInt32(); });
}

std::optional<float> TryFloatItem(const Value& item, std::wstring_view key) noexcept {
  return ConvertedItem<float>(item, key, kTakesFloat, [](const Value& v) { return v.GetFloat(); });
}

std::optional<bool> TryBoolItem(const Value& item, std::wstring_view key) noexcept {
  return ConvertedItem<bool>(item, key, kTakesBool, [](const Value& v) { return v.GetBool(); });
}

std::optional<std::wstring> TryWStringItem(const Value& item, std::wstring_view key) {
  // The type is tested up front and nothing is caught here, so a failed copy of the text reaches
  // the caller; GetWStringOr and GetOptionalWStringOr catch it and return def.
  if (item.GetType() == ValueType::String) return item.GetWString();
  NoteUnfitItem(key, item, kTakesText);
  return std::nullopt;
}

}  // namespace JSON
