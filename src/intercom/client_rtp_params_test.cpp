/*
 * Checks the sync parameter rules, the JSON form of the RTP parameters, their completeness test,
 * their equality and their storage as record text. FullParams supplies a record with most members
 * set, so a member lost on the way shows up as an inequality. Small JSON texts then cover missing,
 * malformed and strictly read keys.
 */
#include "intercom/client_rtp_params.h"

#include <gtest/gtest.h>

#include <memory>

#include "intercom/common_records.h"
#include "intercom/rtp_io_sync_rules.h"
#include "intercom_testing/record_test_util.h"
#include "json/value.h"

namespace Corvane::Core {
namespace {

using CorvaneCommon::DeviceType;
using IntercomTest::Json;
using IntercomTest::WriteAndRead;
using RT = RtpIoSyncResamplerType;
using SS = RtpIoSyncScheme;

// The record holds plain int32_t values, so the enums are cast here once for all the expectations.
RtpIoSyncParams P(SS s, RT r) { return {static_cast<int32_t>(s), static_cast<int32_t>(r)}; }

// RecvTransport.IpAddress2 stays unset, so the round trip also covers an address written as empty
// text. PtpOn with Soxr is a pair that normalising leaves alone; another pair could come back
// changed and break the equality.
ClientRtpParams FullParams() {
  ClientRtpParams p;
  p.SendTransport.IpAddress1.SetFromString(L"10.0.0.1:6000");
  p.SendTransport.IpAddress2.SetFromString(L"10.1.0.1:6001");
  p.RecvTransport.IpAddress1.SetFromString(L"10.0.0.2:6799");
  p.SendTransport.PipeId = L"send";
  p.RecvTransport.PipeId = L"recv";
  p.RecvDelay = 20;
  p.RecvDelayMax = 60;
  p.RtpFormat.Set(media::PCM16Fixed, 48000, 2);
  p.RtpAudioDataLength = 10;
  p.RtpIoSyncParams = P(SS::PtpOn, RT::Soxr);
  p.RtpSyncProtocolVersion = 1;
  return p;
}

TEST(RtpIoSyncRules, JsonDefaultsAndRules) {
  RtpIoSyncParams read;
  RtpIoSyncParamsFromJson(read, Json("{}"));
  EXPECT_EQ(read, P(SS::NoSync, RT::None));
  // The text "Default" is accepted as a resampler name and stands for Lin, whereas a missing key
  // gives None.
  RtpIoSyncParamsFromJson(read, Json(R"({"Scheme":"PtpOff_VQ5XX","ResamplerType":"Default"})"));
  EXPECT_EQ(read, P(SS::PtpOff_VQ5XX, RT::Lin));

  struct Default {
    int type;
    RtpIoSyncParams expected;
  };
  // The device types are given as numbers and cast below. 99 expects the same NoSync and None as
  // types 9, 25 and 27.
  const Default defaults[] = {
      {3, P(SS::PtpOff, RT::Bez6)},        {6, P(SS::PtpOff, RT::Bez6)},  {1, P(SS::PtpOff, RT::Bez6)},
      {23, P(SS::PtpOff, RT::Bez6)},       {24, P(SS::PtpOff, RT::Bez6)}, {4, P(SS::PtpOff_VQ5XX, RT::Bez6)},
      {21, P(SS::PtpOff_VQ5XX, RT::Bez6)}, {9, P(SS::NoSync, RT::None)},  {22, P(SS::Channels, RT::None)},
      {25, P(SS::NoSync, RT::None)},       {27, P(SS::NoSync, RT::None)}, {99, P(SS::NoSync, RT::None)},
  };
  for (const auto& d : defaults)
    EXPECT_EQ(GetDefaultRtpIoSyncParams(static_cast<DeviceType>(d.type)), d.expected) << d.type;

  using CorvaneCommon::OmnimedServiceType;
  // Same arguments as the next call except for the service type: Generator turns sync off although
  // PtpOn and Soxr would otherwise result.
  EXPECT_EQ(MakeRtpIoSyncParams(DeviceType::Omnimed, true, true, RT::Soxr, OmnimedServiceType::Generator),
            P(SS::NoSync, RT::None));
  EXPECT_EQ(MakeRtpIoSyncParams(DeviceType::Omnimed, true, true, RT::Soxr, OmnimedServiceType::Meter),
            P(SS::PtpOn, RT::Soxr));
  EXPECT_EQ(MakeRtpIoSyncParams(DeviceType::Ingest, true, false, RT::None, OmnimedServiceType::Undefined),
            P(SS::PtpOff, RT::Bez6));
  // With the second argument false the result is NoSync and None, even though the third is true
  // and a resampler is named.
  EXPECT_EQ(MakeRtpIoSyncParams(DeviceType::Ingest, false, true, RT::Soxr, OmnimedServiceType::Undefined),
            P(SS::NoSync, RT::None));

  // Soxr survives beside PtpOn; in the other three pairs None or Lin becomes Bez6.
  EXPECT_EQ(NormalizeRtpIoSyncParams(P(SS::Channels, RT::None)), P(SS::Channels, RT::Bez6));
  EXPECT_EQ(NormalizeRtpIoSyncParams(P(SS::PtpOn, RT::Soxr)), P(SS::PtpOn, RT::Soxr));
  EXPECT_EQ(NormalizeRtpIoSyncParams(P(SS::PtpOff, RT::None)), P(SS::PtpOff, RT::Bez6));
  EXPECT_EQ(NormalizeRtpIoSyncParams(P(SS::NoSync, RT::Lin)), P(SS::NoSync, RT::Bez6));
}

TEST(ClientRtpParams, RoundTripAndNormalisedSyncPair) {
  const ClientRtpParams full = FullParams();
  EXPECT_EQ(WriteAndRead(full), full);

  ClientRtpParams channels = full;
  channels.RtpIoSyncParams = P(SS::Channels, RT::None);
  JSON::Value written;
  channels.ToJson(written);
  // The text is compared whole, so the order of the keys, ResamplerType before Scheme, is part of
  // the expectation.
  EXPECT_EQ(written[L"RtpIoSyncParams"].ToString(), LR"({"ResamplerType":"Bez6","Scheme":"Channels"})");
  EXPECT_EQ(WriteAndRead(channels).RtpIoSyncParams, P(SS::Channels, RT::Bez6));

  // Not set: written as empty text and not written at all.
  ClientRtpParams bare;
  bare.RtpFormat.Set(media::PCM16Fixed, 8000, 1);
  // The assignment empties written before ToJson fills it. Otherwise the audio length of 10
  // written from channels above would still be there and the FindItem check would fail.
  bare.ToJson(written = JSON::Value());
  EXPECT_EQ(written[L"ServerIpAddress1"].GetWString(), L"");
  EXPECT_FALSE(written.FindItem(L"RtpAudioDataLength"));
}

TEST(ClientRtpParams, ReadingRulesAndCompleteness) {
  ClientRtpParams p;
  // A new record starts with 5 and 9, but reading JSON without RtpQueueParams sets 15 and 30. The
  // two sets of defaults differ, so a read is not a no-op even for missing keys.
  EXPECT_EQ(p.RecvDelay, 5u);
  EXPECT_EQ(p.RecvDelayMax, 9u);
  p.FromJson(Json(R"({"RtpFormat":{}})"));
  EXPECT_EQ(p.RecvDelay, 15u);
  EXPECT_EQ(p.RecvDelayMax, 30u);
  EXPECT_EQ(p.RtpIoSyncParams, P(SS::NoSync, RT::None));
  EXPECT_EQ(p.RtpSyncProtocolVersion, 0u);

  struct Case {
    const char* text;
    bool incomplete;
  };
  // Each text carries an RtpFormat because reading throws without it. One direction alone is
  // incomplete, an address without a port counts as unset, and the second addresses suffice when
  // the first are missing.
  const Case cases[] = {
      {R"({"RtpFormat":{},"UseTcp":true})", false},
      {R"({"RtpFormat":{},"ClientIpAddress1":"10.0.0.2:6799"})", true},
      {R"({"RtpFormat":{},"ClientIpAddress1":"10.0.0.2:6799","ServerIpAddress1":"10.0.0.1:6000"})", false},
      {R"({"RtpFormat":{},"ClientIpAddress1":"10.0.0.2:6799","ServerIpAddress1":"10.0.0.1"})", true},
      {R"({"RtpFormat":{},"ClientIpAddress2":"10.0.0.2:1","ServerIpAddress2":"10.0.0.1:2"})", false},
  };
  for (const auto& c : cases) {
    ClientRtpParams r;
    r.FromJson(Json(c.text));
    EXPECT_EQ(r.IsIncomplete(), c.incomplete) << c.text;
  }

  // The strict reads throw after the earlier keys were stored.
  ClientRtpParams strict;
  // RtpFormat is missing here, and it is read after the queue and sync parameters. The checks
  // below therefore find those values stored although the call threw.
  EXPECT_THROW(
      strict.FromJson(Json(R"({"ServerIpAddress1":"10.0.0.1:6000","UseTcp":true,"TcpAudioSendPipeId":"s",)"
                           R"("RtpQueueParams":{"RecvDelay":40},"RtpIoSyncParams":{"Scheme":"PtpOn"}})")),
      JSON::Exception);
  EXPECT_TRUE(strict.SendTransport.IpAddress1.IsAddrSet());
  EXPECT_TRUE(strict.UseTcp);
  EXPECT_EQ(strict.SendTransport.PipeId, L"s");
  EXPECT_EQ(strict.RecvDelay, 40u);
  EXPECT_EQ(strict.RtpIoSyncParams.Scheme, static_cast<int32_t>(SS::PtpOn));
  // RtpFormat is present this time, so the exception comes from the negative length.
  EXPECT_THROW(strict.FromJson(Json(R"({"RtpFormat":{},"RtpAudioDataLength":-5})")), JSON::Exception);
}

TEST(ClientRtpParams, EqualityIgnoresOnlyTheUncomparedMembers) {
  const ClientRtpParams a = FullParams();
  ClientRtpParams b = a;
  b.Name = L"other";
  EXPECT_NE(a, b);
  // Undoes the name change, so that the next comparison differs in ReservedValue alone.
  b = a;
  b.ReservedValue = 99;
  EXPECT_EQ(a, b);
  // ReservedValue still differs but is not compared, so the inequality comes from the missing
  // length.
  b.RtpAudioDataLength.reset();
  EXPECT_NE(a, b);
}

TEST(ClientRtpParams, StoredAsRecordFilesWithTheDeviceChoice) {
  // CreateValue gives null for an id that is not registered, and reading the record text below
  // depends on that registration.
  for (const wchar_t* id : {L"ClientRtpParams", L"AudioDevice"}) {
    std::unique_ptr<Storage::ValueBase> v(Storage::CreateValue(std::wstring(id)));
    ASSERT_TRUE(v) << "not registered";
  }
  const std::wstring key = L"main";
  const Storage::Value<ClientRtpParams> stored(FullParams());
  std::unique_ptr<Storage::ValueBase> back(Storage::ValueFromRecordText(stored.ToRecordText(&key), nullptr));
  // The cast succeeds only if the registry built the right type from the text, since
  // ValueFromRecordText is not told which type to expect.
  auto* typed = dynamic_cast<Storage::Value<ClientRtpParams>*>(back.get());
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->Record(), FullParams());

  media::AudioDeviceRef device;
  device.Name = L"hw:1";
  device.Type = media::AudioDeviceType::Playback;
  device.DriverType = media::AudioDeviceDriverType::ASIO;
  const Storage::Value<media::AudioDeviceRef> storedDevice(device);
  std::unique_ptr<Storage::ValueBase> deviceBack(
      Storage::ValueFromRecordText(storedDevice.ToRecordText(&key), nullptr));
  auto* typedDevice = dynamic_cast<Storage::Value<media::AudioDeviceRef>*>(deviceBack.get());
  ASSERT_TRUE(typedDevice);
  EXPECT_EQ(typedDevice->Record(), device);
}

}  // namespace
}  // namespace Corvane::Core
