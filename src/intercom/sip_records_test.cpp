/*
 * Pins the JSON behaviour of the SIP records and of the abonent reference they contain. The tests
 * parse short texts into records, write records back, and compare either the members or the exact
 * text. They cover round trips, defaults for missing or unknown values, the two port range keys,
 * and what a second read into a filled session keeps.
 */
#include "intercom/sip_records.h"

#include <gtest/gtest.h>

#include "intercom_testing/record_test_util.h"
#include "json/value.h"

namespace CorvaneCommon {
namespace {

using IntercomTest::Read;
using IntercomTest::WriteAndRead;
using IntercomTest::Written;

TEST(AbonentRef, ReadsLenientlyAndWritesTheWholeItem) {
  // An unknown type name is no error: it falls back to Abonent, and the record then writes
  // "Abonent" instead of the name it was given.
  const auto gateway = Read<IntercomAbonentRef>(R"({"Type":"GatewayChannel","Id":"g7"})");
  EXPECT_EQ(gateway.Type, AbonentType::Abonent);
  EXPECT_EQ(Written(gateway), LR"({"Id":"g7","Type":"Abonent"})");
  // Names are matched with their case, so "group" is as unknown as "GatewayChannel".
  EXPECT_EQ(Read<IntercomAbonentRef>(R"({"Type":"group","Id":"x"})").Type, AbonentType::Abonent);
  EXPECT_EQ(Read<IntercomAbonentRef>(R"({"Type":"Group"})").Type, AbonentType::Group);

  // The writer replaces an existing item.
  JSON::Value item = IntercomTest::Json(R"({"Other":1})");
  IntercomAbonentRef{AbonentType::Group, L"grp"}.ToJson(item);
  EXPECT_EQ(item.ToString(), LR"({"Id":"grp","Type":"Group"})");
}

TEST(SipRecords, RoundTripAndDefaults) {
  // The members get values that differ from the defaults wherever possible, so a key missing from
  // a Fields() table would show up as an inequality.
  SipAbonentStatus abonent{L"a1", true, SipStatus::Conversation, L"err", L"t0", L"t1"};
  EXPECT_EQ(WriteAndRead(abonent), abonent);
  SipAccountStatus account{7, L"sip:x@y", L"200", true, L"ok"};
  EXPECT_EQ(WriteAndRead(account), account);
  SipCallStatus call{3, 7, L"sip:r", L"101", L"Name", SipCallState::CONFIRMED, L"Incoming"};
  EXPECT_EQ(WriteAndRead(call), call);
  SipNumberInfo number{L"555", true};
  EXPECT_EQ(WriteAndRead(number), number);
  CalledNumberInfo called{L"556", L"dev", L"ab"};
  EXPECT_EQ(WriteAndRead(called), called);
  SipTransportInfo transport{L"k", 4, L"user", 5070, 4100, L"0.0.0.0", L"1.2.3.4", SipTransportType::TLS6,
                             L"i"};
  EXPECT_EQ(WriteAndRead(transport), transport);
  AbonentSipStatusInfo status{2, {AbonentType::Group, L"g"}, SipStatus::Online};
  EXPECT_EQ(WriteAndRead(status), status);
  // Reuses the records above, so the nested statuses are checked through the session's own table
  // as well.
  SipAbonentSessionInfo session{{AbonentType::Abonent, L"s"}, abonent, call, account};
  EXPECT_EQ(WriteAndRead(session), session);

  // An empty object gives the defaults of a new record.
  EXPECT_EQ(Read<SipCallStatus>("{}"), SipCallStatus());
  EXPECT_EQ(Read<SipCallStatus>("{}").CallState, SipCallState::NONE);
  EXPECT_EQ(Read<SipTransportInfo>("{}"), SipTransportInfo());
  EXPECT_EQ(Read<SipTransportInfo>("{}").Type, SipTransportType::UDP);
  // "online" in lower case is not a known status name, so the record equals a new one.
  EXPECT_EQ(Read<AbonentSipStatusInfo>(R"({"SipStatus":"online"})"), AbonentSipStatusInfo());
  // A number where a name is expected also gives the default status instead of failing.
  EXPECT_EQ(Read<SipAbonentStatus>(R"({"Status":7})").Status, SipStatus::Disabled);
}

TEST(SipRecords, PortRangeStartIsStrictAndWins) {
  EXPECT_EQ(Read<SipTransportInfo>(R"({"PortRangeStart":5000,"PortRange":6000})").PortRange, 5000);
  EXPECT_EQ(Read<SipTransportInfo>(R"({"PortRange":6000})").PortRange, 6000);
  // The quoted number is not converted; the lenient key falls back to 4000.
  EXPECT_EQ(Read<SipTransportInfo>(R"({"PortRange":"6000"})").PortRange, 4000);
  SipTransportInfo t;
  // The same kind of quoted value under PortRangeStart has to throw.
  EXPECT_THROW(t.FromJson(IntercomTest::Json(R"({"PortRangeStart":"5000"})")), JSON::Exception);
}

TEST(SipRecords, SessionReaderClearsSelfAndKeepsMissingStatuses) {
  SipAbonentSessionInfo session;
  // These old values make the difference visible: Self has to vanish, the two statuses have to
  // survive a source that doesn't mention them.
  session.Self = {AbonentType::Group, L"old"};
  session.LastAbonentStatus.AbonentId = L"keep-abonent";
  session.LastAccountStatus.AccountUri = L"keep-account";
  session.FromJson(IntercomTest::Json(R"({"LastCallStatus":{"CallId":9,"CallState":"EARLY"}})"));
  EXPECT_EQ(session.Self, IntercomAbonentRef());
  EXPECT_EQ(session.LastCallStatus.CallId, 9);
  EXPECT_EQ(session.LastCallStatus.CallState, SipCallState::EARLY);
  EXPECT_EQ(session.LastAbonentStatus.AbonentId, L"keep-abonent");
  EXPECT_EQ(session.LastAccountStatus.AccountUri, L"keep-account");
}

}  // namespace
}  // namespace CorvaneCommon
