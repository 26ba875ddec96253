// Lenient readers of JSON::Value: look up, convert strictly, catch everything, fall back; an item
// present but not taken is noted (NoteUnfitItem).
#include "json/unfit_items.h"
#include "json/value.h"

namespace JSON {

namespace {

// The member converted, or nothing when it is missing or not taken (then noted as `takes` says).
template <class T, class Fn>
std::optional<T> Converted(const Value& value, std::wstring_view key, const wchar_t* takes,
                           Fn convert) noexcept {
  const Value* member = nullptr;
  try {
    member = value.FindItem(key);
    if (!member) return std::nullopt;
    return convert(*member);
  } catch (...) {
    if (member) NoteUnfitItem(key, *member, takes);
    return std::nullopt;
  }
}

template <class T, class Fn>
T MemberOr(const Value& value, std::wstring_view key, const T& def, const wchar_t* takes,
           Fn convert) noexcept {
  std::optional<T> converted = Converted<T>(value, key, takes, convert);
  return converted ? std::move(*converted) : def;
}

template <class T, class Fn>
std::optional<T> TryMember(const Value& value, std::wstring_view key, const wchar_t* takes,
                           Fn convert) noexcept {
  return Converted<T>(value, key, takes, convert);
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

std::wstring Value::GetWStringOr(std::wstring_view key, const std::wstring& def) const {
  try {
    const Value* member = FindItem(key);
    if (member && member->GetType() == String) return member->text_;
    if (member) NoteUnfitItem(key, *member, kTakesText);
  } catch (...) {
  }
  return def;
}

Value Value::GetValueOr(std::wstring_view key, const Value& def) const {
  try {
    if (const Value* member = FindItem(key)) return *member;
  } catch (...) {
  }
  return def;
}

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

std::optional<std::wstring> Value::GetOptionalWStringOr(std::wstring_view key,
                                                        const std::optional<std::wstring>& def) const {
  try {
    const Value* member = FindItem(key);
    if (member && member->GetType() == String) return member->text_;
    if (member) NoteUnfitItem(key, *member, kTakesText);
  } catch (...) {
  }
  return def;
}

std::optional<std::wstring> Value::GetOptionalWString(std::wstring_view key) const {
  return GetOptionalWStringOr(key, std::nullopt);
}

std::optional<uint32_t> Value::TryGetInt(std::wstring_view key) const noexcept {
  return TryMember<uint32_t>(*this, key, kTakesUInt32, [](const Value& v) { return v.GetUInt32(); });
}

std::optional<int64_t> Value::TryGetInt64(std::wstring_view key) const noexcept {
  return TryMember<int64_t>(*this, key, kTakesInt64, [](const Value& v) { return v.GetInt64(); });
}

std::optional<float> Value::TryGetFloat(std::wstring_view key) const noexcept {
  return TryMember<float>(*this, key, kTakesFloat, [](const Value& v) { return v.GetFloat(); });
}

std::optional<bool> Value::TryGetBool(std::wstring_view key) const noexcept {
  return TryMember<bool>(*this, key, kTakesBool, [](const Value& v) { return v.GetBool(); });
}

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
  out.clear();
  try {
    const Value* member = FindItem(key);
    return member && member->ToUInt16Array(out);
  } catch (...) {
    return false;
  }
}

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

}  // namespace JSON
