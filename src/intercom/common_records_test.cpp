/*
 * Tests the shared records in two ways: through the type registry as record text, and directly
 * from small JSON texts that show what missing or malformed keys become. The last test pins the
 * tables that give the I/O and GPIO counts for each device type. Expected defaults are written
 * out, so a changed default in a record or table fails here.
 */
#include "intercom/common_records.h"

#include <gtest/gtest.h>

#include <memory>

#include "intercom/core_client_records.h"
#include "intercom/device_type_rules.h"
#include "intercom/json_record_helpers.h"
#include "intercom_testing/record_test_util.h"

namespace CorvaneCommon {
namespace {

using Corvane::Core::ConnectionInfo;
using Corvane::Core::DeviceVersion;
using IntercomTest::Json;
using IntercomTest::Read;
using IntercomTest::WriteAndRead;

// Writes the record as a storage record text and reads it back through the type registry.
template <class T>
T ThroughRecordText(const T& record) {
  const Storage::Value<T> value(record);
  const std::wstring key = L"k1";
  const std::string text = value.ToRecordText(&key);
  std::wstring keyBack;
  std::unique_ptr<Storage::ValueBase> back(Storage::ValueFromRecordText(text, &keyBack));
  // EXPECT is used because ASSERT returns without a value and does not compile in a function that
  // returns T. The lines below therefore have to cope with a null result.
  EXPECT_TRUE(back) << text;
  EXPECT_EQ(keyBack, key);
  auto* typed = dynamic_cast<Storage::Value<T>*>(back.get());
  EXPECT_TRUE(typed) << text;
  // A failed read returns a default record, so the caller's comparison fails instead of a null
  // pointer being followed.
  return typed ? typed->Record() : T();
}

TEST(StoredRecords, RegisteredBeforeMainAndRoundTripAsRecordFiles) {
  for (const wchar_t* id : {L"ClientRedundancyState", L"DeviceVersion", L"CrvConnectionInfo"}) {
    std::unique_ptr<Storage::ValueBase> v(Storage::CreateValue(std::wstring(id)));
    ASSERT_TRUE(v) << "not registered";
    EXPECT_EQ(v->TypeId(), id);
  }
  // 2^40 + 3 does not fit into 32 bits; a narrower read or write of NetworkIdx would lose the
  // upper part.
  const ClientRedundancyState redundancy{1, 2, (uint64_t{1} << 40) + 3};
  EXPECT_EQ(ThroughRecordText(redundancy), redundancy);
  const DeviceVersion version{L"1.2.3.4", L"2026-12-01", L"hw", L"fp"};
  EXPECT_EQ(ThroughRecordText(version), version);
  // The texts and ports all differ, so two swapped fields would break the equality, and the two
  // TLS flags have opposite values for the same reason.
  const ConnectionInfo connection{L"10.0.0.2", L"10.1.0.2", 6799,  L"a1", L"a2", 15352,
                                  L"b1",       L"b2",       15351, false, true};
  EXPECT_EQ(ThroughRecordText(connection), connection);
}

TEST(StoredRecords, RedundancyStateReading) {
  // Lower case is not recognised as server B.
  EXPECT_EQ(Read<ClientRedundancyState>(R"({"CurrentServer":"b"})").CurrentServer, 0);
  const auto b =
      Read<ClientRedundancyState>(R"({"CurrentServer":"B","ServerState":"Standby","NetworkIdx":1})");
  EXPECT_EQ(b, (ClientRedundancyState{1, 1, 1}));
  EXPECT_EQ(IntercomTest::Written(b), LR"({"CurrentServer":"B","NetworkIdx":1,"ServerState":"Standby"})");
  // A number in place of the text and a lower-case state name both fall back to the values of a
  // new record.
  EXPECT_EQ(Read<ClientRedundancyState>(R"({"CurrentServer":1,"ServerState":"active"})"),
            ClientRedundancyState());
}

TEST(StoredRecords, ConnectionInfoKeepsTlsWhenItsKeysAreMissing) {
  const auto fromEmpty = Read<ConnectionInfo>("{}");
  EXPECT_TRUE(fromEmpty.ServerSecureTcpA);
  EXPECT_TRUE(fromEmpty.ServerSecureTcpB);
  EXPECT_EQ(fromEmpty, ConnectionInfo());
  EXPECT_FALSE(Read<ConnectionInfo>(R"({"ServerSecureTcpA":false})").ServerSecureTcpA);
  struct Port {
    const char* text;
    uint16_t port;
  };
  // Out-of-range ports become 0 and are not cut to 16 bits, which would turn 70000 into 4464 and
  // -1 into 65535. 65535 is the last valid value, and a number given as text is not converted.
  for (const auto& p : {Port{R"({"SelfRtpPort":70000})", 0}, Port{R"({"SelfRtpPort":-1})", 0},
                        Port{R"({"SelfRtpPort":65535})", 65535}, Port{R"({"SelfRtpPort":"6799"})", 0}})
    EXPECT_EQ(Read<ConnectionInfo>(p.text).SelfRtpPort, p.port) << p.text;
}

TEST(StoredRecords, BoardRecords) {
  const DeviceBoardInfo board{L"s1",   Vq534BoardType::Dante_Ex,    true, L"fw",
                              L"rfpi", DectRegistrationMode::Direct};
  EXPECT_EQ(WriteAndRead(board), board);
  const auto empty = Read<DeviceBoardInfo>("{}");
  EXPECT_EQ(empty.Type, Vq534BoardType::None);
  EXPECT_EQ(empty.DectRegMode, DectRegistrationMode::Unknown);
  // Unlike the server letter above, this enum is read without regard to the case of its first
  // letter.
  EXPECT_EQ(Read<DeviceBoardInfo>(R"({"DectRegMode":"roaming"})").DectRegMode, DectRegistrationMode::Roaming);

  const auto mic = Read<Vq534MicBoardSpecific>("{}");
  EXPECT_EQ(mic.Gain, 5);
  EXPECT_EQ(mic.GainAdjustingMode, Vq534MicBoardGainAdjustingMode::ImmediateGainUpdate);
  EXPECT_TRUE(mic.GpoList.empty());
  // Reading stops at the first entry that is not a number, so the 4 after it is lost too.
  EXPECT_EQ(Read<Vq534MicBoardSpecific>(R"({"GpoList":[1,2,"x",4]})").GpoList, (std::vector<int32_t>{1, 2}));

  // Starts with an entry to show that the list is emptied even when the key is missing.
  std::vector<int32_t> ints{9};
  EXPECT_FALSE(ReadIntArray(Json("{}"), L"L", ints));
  EXPECT_TRUE(ints.empty());
  // A negative entry ends the read like a wrong type does: the result is false, but the 1 before
  // it stays.
  EXPECT_FALSE(ReadIntArray(Json(R"({"L":[1,-2]})"), L"L", ints));
  EXPECT_EQ(ints, (std::vector<int32_t>{1}));
  EXPECT_TRUE(ReadIntArray(Json(R"({"L":[1,2]})"), L"L", ints));
  EXPECT_EQ(GetProductName(), L"Corvane");
}

TEST(DeviceTables, IoCountsAndGpio) {
  struct Case {
    int type;
    std::vector<uint32_t> io;
    uint32_t gpi, gpo;
  };
  const std::vector<uint32_t> many = {1, 2, 4, 6, 8, 16, 17, 24, 32};
  // Each row holds the type number, the selectable I/O counts, then the input and output counts.
  // Types 6 and 13 are the ones that differ from the usual 4 and 4 or 0 and 0, and 99 expects no
  // I/O at all.
  const Case cases[] = {
      {3, {1, 2}, 0, 0}, {22, {16}, 0, 0}, {24, many, 0, 0}, {25, many, 0, 0}, {1, {}, 4, 4},
      {2, {}, 4, 4},     {4, {}, 4, 4},    {8, {}, 4, 4},    {12, {}, 4, 4},   {14, {}, 4, 4},
      {17, {}, 4, 4},    {19, {}, 4, 4},   {21, {}, 4, 4},   {6, {}, 5, 4},    {13, {}, 1, 1},
      {5, {}, 0, 0},     {7, {}, 0, 0},    {9, {}, 0, 0},    {11, {}, 0, 0},   {18, {}, 0, 0},
      {0, {}, 0, 0},     {23, {}, 0, 0},   {26, {}, 0, 0},   {27, {}, 0, 0},   {99, {}, 0, 0},
  };
  for (const auto& c : cases) {
    const auto t = static_cast<DeviceType>(c.type);
    // The type number is added to each message because the loop would otherwise not tell which row
    // failed.
    EXPECT_EQ(GetAvailableIoCounts(t), c.io) << c.type;
    EXPECT_EQ(GetGpiCount(t), c.gpi) << c.type;
    EXPECT_EQ(GetGpoCount(t), c.gpo) << c.type;
  }
}

}  // namespace
}  // namespace CorvaneCommon
