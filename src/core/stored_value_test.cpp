/*
 * Checks how records become text and back, what the type registry answers, and how the config and
 * network state readers treat missing or unfit values. Most record cases go through FromText,
 * which parses a whole record and owns the result, so they exercise the registry lookup as well as
 * the reader of the type. That needs NumberRecord to be registered by the global object here and
 * the core types by the linked library. Otherwise the tests share no state, apart from one that
 * adds a temporary type and removes it again.
 */
#include "core/brain_config.h"
#include "core/stored_value.h"

#include "json/parsing_builder.h"
#include "json/value.h"
#include "testing/test_records.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Never registered anywhere.
struct UnregisteredRecord {
  void ToJson(JSON::Value&) const {}
  bool FromJson(const JSON::Value&) { return true; }
};
constexpr const wchar_t* UnregisteredRecordTypeId = L"TestUnregistered";
}  // namespace

// Gives the record a type id without a registration object, unlike NumberRecord below. It can thus
// be named as a stored value while CreateValue finds no factory for it.
STORAGE_VALUE_TYPE(UnregisteredRecord, UnregisteredRecordTypeId);

namespace {

using namespace CoreTest;

// A namespace-scope object, so the type is registered before the first test runs.
const Storage::ValueTypeRegistration<NumberRecord> g_numberRegistration;

std::unique_ptr<Storage::ValueBase> FromText(const std::string& text, std::wstring* key = nullptr) {
  return std::unique_ptr<Storage::ValueBase>(Storage::ValueFromRecordText(text, key));
}

TEST(StoredValue, RecordTextReadsTypeKeyAndValue) {
  // The starting text shows that the key is really written: first with "k1", then with an empty
  // text for the record that has no key.
  std::wstring key = L"unchanged";
  auto v = FromText(R"({"type":"TestNumber","key":"k1","value":{}})", &key);
  ASSERT_TRUE(v);
  EXPECT_EQ(key, L"k1");
  EXPECT_EQ(v->TypeId(), L"TestNumber");
  EXPECT_EQ(dynamic_cast<Storage::Value<NumberRecord>&>(*v).N, 0);

  // Parsing stops at the closing brace of the record, so the trailing words do no harm here.
  // ValueFromWholeRecordText would refuse the same input.
  v = FromText(R"({"type":"TestNumber","value":{"N":7}}  trailing text)", &key);
  ASSERT_TRUE(v);
  EXPECT_EQ(key, L"");
  EXPECT_EQ(dynamic_cast<Storage::Value<NumberRecord>&>(*v).N, 7);
}

TEST(StoredValue, BrokenOrUnknownRecordTextsGiveNull) {
  // The cases fail at different stages: the parser rejects the truncated and the empty text, the
  // object check the array, the registry lookup an unknown or absent type, and the value's own
  // reader the record without "value".
  const char* cases[] = {
      R"({"type":"TestNumber","key":"k"})",             // no "value"
      R"({"type":"NoSuchType","key":"k","value":{}})",  // not registered
      R"([{"type":"TestNumber","value":{}}])",          // not an object
      R"({"type":"TestNumber","value":{"N":)",          // truncated
      R"({"key":"k","value":{}})",                      // no "type"
      "",
  };
  for (const char* text : cases) EXPECT_FALSE(FromText(text)) << text;
}

TEST(StoredValue, RecordTextIsCompactInKeyOrder) {
  Storage::Value<NumberRecord> v;
  v.N = 5;
  std::wstring key = L"k";
  // Storage compares and mirrors records as text, so the exact form matters: members in key order,
  // no spaces, and no "key" member when none is passed.
  EXPECT_EQ(v.ToRecordText(&key), R"({"key":"k","type":"TestNumber","value":{"N":5}})");
  EXPECT_EQ(v.ToRecordText(nullptr), R"({"type":"TestNumber","value":{"N":5}})");
}

TEST(StoredValue, RegistryCreatesByTypeIdAndForgetsUnregistered) {
  std::unique_ptr<Storage::ValueBase> v(Storage::CreateValue(L"TestNumber"));
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->IsValid());
  EXPECT_TRUE(Storage::CreateValue<NumberRecord>());
  EXPECT_FALSE(Storage::CreateValue<UnregisteredRecord>());
  // The type id is taken up to its first NUL.
  std::unique_ptr<Storage::ValueBase> cut(Storage::CreateValue(std::wstring(L"TestNumber\0x", 12)));
  EXPECT_TRUE(cut);
  // The factory of TextRecord is registered under a foreign id, which shows that the lookup goes
  // by the id given at registration. The entry is removed again so that it does not leak into
  // other tests.
  Storage::RegisterValueType(L"Temp", &Storage::ValueFactoryOf<TextRecord>);
  std::unique_ptr<Storage::ValueBase> t(Storage::CreateValue(L"Temp"));
  EXPECT_TRUE(t);
  Storage::UnregisterValueType(L"Temp");
  EXPECT_EQ(Storage::CreateValue(L"Temp"), nullptr);
}

TEST(StoredValue, CoreRecordTypesAreRegisteredBeforeMain) {
  // Nothing in this program refers to the registration objects: they survive static linking
  // only because the library is linked whole.
  for (const wchar_t* id : {L"BaseBrainConfig", L"NetworkState"}) {
    std::unique_ptr<Storage::ValueBase> v(Storage::CreateValue(id));
    ASSERT_TRUE(v) << id;
    EXPECT_EQ(v->TypeId(), id);
  }
}

TEST(StoredValue, ValueCastChecksTheTypeId) {
  Storage::ValuePtr num = Num(3);
  EXPECT_TRUE(Storage::ValueCast<NumberRecord>(num));
  EXPECT_FALSE(Storage::ValueCast<TextRecord>(num));
  // A null pointer may be passed and simply gives a null result.
  EXPECT_FALSE(Storage::ValueCast<NumberRecord>(nullptr));
}

TEST(StoredValue, RedundancyTexts) {
  // Out-of-range numbers differ by function: a role falls back to "A", while a mode or a server
  // state gives "Invalid". Texts are matched with case, so "active" reads as 0 but "Active" as 2.
  EXPECT_EQ(Redundancy::RoleToString(7), L"A");
  EXPECT_EQ(Redundancy::RoleToString(1), L"B");
  EXPECT_EQ(Redundancy::RoleFromString(L"b"), 0);
  EXPECT_EQ(Redundancy::OperationModeToString(7), L"Invalid");
  EXPECT_EQ(Redundancy::OperationModeFromString(L"Redundancy"), 2);
  EXPECT_EQ(Redundancy::OperationModeFromString(L"x"), 0);
  EXPECT_EQ(Redundancy::ServerStateFromString(L"active"), 0);
  EXPECT_EQ(Redundancy::ServerStateFromString(L"Active"), 2);
  EXPECT_EQ(Redundancy::ServerStateToString(-1), L"Invalid");
}

std::shared_ptr<Storage::Value<Core::BaseBrainConfig>> ConfigFrom(const std::string& valueText) {
  auto v = FromText(R"({"type":"BaseBrainConfig","value":)" + valueText + "}");
  auto* typed = dynamic_cast<Storage::Value<Core::BaseBrainConfig>*>(v.get());
  if (!typed) return {};
  // Ownership moves only after the cast has succeeded. If it fails, v still owns the value and
  // frees it; without the release, both pointers would delete it.
  v.release();
  return std::shared_ptr<Storage::Value<Core::BaseBrainConfig>>(typed);
}

TEST(BaseBrainConfig, StoredValuesOverrideDefaultsAndAllKeysAreWritten) {
  // Only two settings are stored, so the 365 days below come from the default, while the 30
  // seconds come from the record.
  auto c = ConfigFrom(R"({"WatchDogTimeoutSec":30,"NetworkMonitorEnabled":true})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetWatchDogTimeoutSec(), 30u);
  EXPECT_EQ(c->GetOperationLogRetentionDays(), 365u);
  EXPECT_TRUE(c->GetRedundancyOperationLogEnabled());
  EXPECT_TRUE(*c->NetworkMonitorEnabled);
  JSON::Value out;
  c->ToJson(out);
  // Seven members in key order, though the input had two: settings that were absent are written
  // with their effective values.
  EXPECT_EQ(
      out.ToString(),
      L"{\"IgnoreStorageReadFailure\":false,\"NetworkMonitorEnabled\":false,\"OperationLogEnabled\":false,"
      L"\"OperationLogRetentionDays\":365,\"OperationLogTotalBytesLimit\":0,"
      L"\"RedundancyOperationLogEnabled\":true,\"WatchDogTimeoutSec\":30}");
}

TEST(BaseBrainConfig, ValuesOfTheWrongTypeStayAbsent) {
  auto c =
      ConfigFrom(R"({"WatchDogTimeoutSec":"30","OperationLogRetentionDays":-1,"OperationLogEnabled":1})");
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->WatchDogTimeoutSec);
  EXPECT_EQ(c->GetWatchDogTimeoutSec(), 0u);
  EXPECT_FALSE(c->OperationLogRetentionDays);
  EXPECT_TRUE(c->GetOperationLogEnabled());  // a non-zero number reads as true
}

TEST(NetworkState, LaterElementOfTheSameNameWinsAndBadElementsAreSkipped) {
  auto v = FromText(
      R"({"type":"NetworkState","value":[{"Name":"eth0","MTU":1500},5,{"Name":"eth0","MTU":9000},{"MTU":1}]})");
  auto* state = dynamic_cast<Storage::Value<Core::NetworkState>*>(v.get());
  ASSERT_TRUE(state);
  ASSERT_EQ(state->Interfaces.size(), 1u);
  EXPECT_EQ(state->Interfaces.at(L"eth0")->GetUInt32Or(L"MTU", 0), 9000u);
  // Bad elements are tolerated, but a value that is an object instead of an array fails the whole
  // record.
  EXPECT_FALSE(FromText(R"({"type":"NetworkState","value":{}})"));
}

}  // namespace
