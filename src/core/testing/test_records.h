/*
 * Supplies two one-field records, registers them as storage value types under their ids, and wraps
 * them for tests. Num and Text build shared immutable values; NumOf goes the other way and reads
 * the number back.
 */
#pragma once
// Small record types for storage tests.

#include "core/stored_value.h"
#include "json/value.h"

namespace CoreTest {

inline constexpr const wchar_t* NumberRecordTypeId = L"TestNumber";
inline constexpr const wchar_t* TextRecordTypeId = L"TestText";

struct NumberRecord {
  int N = 0;
  void ToJson(JSON::Value& target) const {
    target.Clear();
    target[L"N"] = N;
  }
  bool FromJson(const JSON::Value& source) {
    // The current N is the fallback, so a source without that item leaves the record as it was and
    // still counts as read.
    N = source.GetInt32Or(L"N", N);
    return true;
  }
  bool operator==(const NumberRecord&) const = default;
};

struct TextRecord {
  std::wstring Text;
  void ToJson(JSON::Value& target) const {
    target.Clear();
    target[L"Text"] = Text;
  }
  bool FromJson(const JSON::Value& source) {
    Text = source.GetWStringOr(L"Text", Text);
    return true;
  }
};

}  // namespace CoreTest

STORAGE_VALUE_TYPE(CoreTest::NumberRecord, CoreTest::NumberRecordTypeId);
STORAGE_VALUE_TYPE(CoreTest::TextRecord, CoreTest::TextRecordTypeId);

namespace CoreTest {

inline Storage::ValuePtr Num(int n) {
  Storage::Value<NumberRecord> v;
  v.N = n;
  return std::make_shared<const Storage::Value<NumberRecord>>(v);
}

inline Storage::ValuePtr Text(const std::wstring& t) {
  Storage::Value<TextRecord> v;
  v.Text = t;
  return std::make_shared<const Storage::Value<TextRecord>>(v);
}

inline int NumOf(const Storage::ValuePtr& v) {
  auto typed = Storage::ValueCast<NumberRecord>(v);
  // A value of another type gives -1, which looks the same as a stored -1.
  return typed ? typed->N : -1;
}

}  // namespace CoreTest
