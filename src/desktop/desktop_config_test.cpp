/*
 * Checks with GoogleTest how a DesktopConfig is created, written to JSON, read back, corrected and
 * compared. Configs come from three places: InitNew for a working record, Read for partial JSON,
 * and a plain constructed object where only a few fields matter. The tests share no state, so each
 * builds its own configs and can run alone or in another order. Most of them walk a local table of
 * cases, where a new rule usually means a new row. The defaults of InitNew and those of the JSON
 * reader are checked apart, because they are not the same in every field.
 */
#include "desktop/desktop_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>

#include "base_testing/fake_process_log.h"
#include "intercom_testing/record_test_util.h"
#include "base/string_utils.h"
#include "desktop/desktop_config_check.h"
#include "json/value.h"
#include "media/codec_parameters.h"
#include "rtp/rtp_param_rules.h"

namespace {

using CrvDesktop::DesktopConfig;
using Media::AudioProcessing::AudioProcEngine;
using Media::AudioProcessing::AudioProcMode;

using IntercomTest::Json;
using IntercomTest::WriteAndRead;

// Parses the text and fills a default-constructed config from it. FromJson is expected to return
// true even for the records with wrongly typed values used below, since a bad field is not a
// failed read. The check is EXPECT and not ASSERT because ASSERT macros can't be used in a
// function that returns a value.
DesktopConfig Read(const std::string& utf8) {
  DesktopConfig c;
  EXPECT_TRUE(c.FromJson(Json(utf8)));
  return c;
}

// Collects the names of the top-level items only; keys inside nested objects such as
// AbonentsLayout are not visited. The set makes a later comparison independent of the order in
// which the items are written.
std::set<std::wstring> Keys(const JSON::Value& v) {
  std::set<std::wstring> keys;
  v.ForEachItem([&](const std::wstring& k, const JSON::Value&) { keys.insert(k); });
  return keys;
}

TEST(DesktopConfig, InitNewMakesAFreshIdentityWithWorkingSettings) {
  DesktopConfig c;
  // Put in before InitNew to show that the call clears what the object already held: the list must
  // be empty afterwards.
  c.SipNumbers.push_back({L"100", L"old"});
  c.InitNew(L"Desk 1", L"Operator");
  // The identity is a hash sign and eight uppercase hex digits, for example #0000ABCD. Copying
  // wide characters one by one into a narrow string is enough here, because a matching identity
  // holds ASCII only.
  EXPECT_TRUE(
      std::regex_match(std::string(c.ClientUniq.begin(), c.ClientUniq.end()), std::regex("^#[0-9A-F]{8}$")))
      << c.ClientUniq.size();
  // The second identity is derived from the first, so #0000ABCD would give #0000ABCD.00.
  EXPECT_EQ(c.AbonentUniq, c.ClientUniq + L".00");
  EXPECT_EQ(c.ClientName, L"Desk 1");
  EXPECT_EQ(c.AbonentName, L"Operator");
  EXPECT_TRUE(c.ServerSecureTCP);
  EXPECT_EQ(c.ServerJsonPortA, 15352u);
  EXPECT_EQ(c.ServerJsonPortB, 15352u);
  EXPECT_EQ(c.DesktopRtpPort, 6799u);
  EXPECT_EQ(c.DesktopIpMask1, L"255.255.255.0");
  EXPECT_EQ(c.DesktopIpMask2, L"255.255.255.0");
  EXPECT_EQ(c.RecordQueueSizeMs, 50u);
  EXPECT_EQ(c.PlaybackQueueSizeMs, 50u);
  EXPECT_EQ(c.RtpQueueParams.RecvDelayMax, 30u);
  EXPECT_EQ(c.RtpQueueParams.RecvDelay, 15u);
  EXPECT_EQ(c.RtpAudioDataLength, 10u);
  EXPECT_EQ(c.RtpSyncProtocolVersion, 1u);
  EXPECT_EQ(c.AudioProcEngine, AudioProcEngine::WebRTC3);
  EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::PCM16Fixed);
  EXPECT_EQ(c.RtpAudioFormat.GetSampleFreq(), 16000u);
  EXPECT_EQ(c.RtpAudioFormat.GetNumChans(), 2u);
  EXPECT_FALSE(c.RtpAudioFormat.GetCodecParameters());
  EXPECT_EQ(c.AudioProcessorInfo.nearEndFormat.GetNumChans(), 2u);
  EXPECT_EQ(c.AudioProcessorInfo.outputFormat.GetNumChans(), 2u);
  EXPECT_TRUE(c.AudioProcessorInfo.EchoCancellerEnabled);
  EXPECT_FALSE(c.AudioProcessorInfo.EchoDetectorEnabled);
  EXPECT_TRUE(c.AudioProcessorInfo.SilenceDetectorEnabled);
  EXPECT_EQ(c.AudioProcessorInfo.EchoDelay, 0);
  EXPECT_TRUE(c.SipNumbers.empty());
  EXPECT_FALSE(c.Version.BuildVersion.empty());
  // A fresh config must need no correction: its packet length of 10 is not above the delay of 15,
  // which is not above the maximum of 30.
  EXPECT_EQ(c.ValidateRtpParams(), 0u);

  // The names are the same as before, so a differing identity can't come from them; each InitNew
  // call has to make its own.
  DesktopConfig other;
  other.InitNew(L"Desk 1", L"Operator");
  EXPECT_NE(other.ClientUniq, c.ClientUniq);
}

TEST(DesktopConfig, WriterGivesExactlyItsKeysAndEveryFieldRoundTrips) {
  DesktopConfig c;
  // The non-ASCII name takes part in the round trip, so a loss in text conversion would show up in
  // the equality check below.
  c.InitNew(L"Клиент", L"Abo");
  c.ServerIpAddrA1 = L"10.0.0.1";
  c.ServerIpAddrB2 = L"10.0.1.2";
  c.ServerJsonPortB = 4000;
  c.AutoSelfIpEnabled = true;
  c.DesktopIpAddr2 = L"192.168.1.5";
  c.UseOwnRtpQueueParams = true;
  c.RtpQueueParams.RecvDelayMax = 120;
  c.RtpQueueParams.StretchBuffer.Args = L"x=1";
  // One channel differs from the two that InitNew sets. If the processor's formats below stayed at
  // two, the record read back would hold one channel there and would not equal this one.
  c.RtpAudioFormat.Set(media::PCM16Fixed, 48000, 1);
  // The reader gives the processor's formats the stream's channel count.
  c.AudioProcessorInfo.nearEndFormat.SetNumChans(1);
  c.AudioProcessorInfo.farEndFormat.SetNumChans(1);
  c.AudioProcessorInfo.outputFormat.SetNumChans(1);
  c.AudioProcessorInfo.GainControllerEnabled = true;
  c.AudioProcMode = AudioProcMode::Async;
  c.MobileDeviceToken = L"tok";
  // The flag is optional, so false is a value of its own and must be written; only an unset flag
  // is left out, as the end of this test shows.
  c.IsApnsProduction = false;
  c.AbonentsLayout = {6, 5, 200, 100};
  c.AllowOffPartner = true;
  c.SipNumbers = {{L"100", L"desk"}, {L"200", L""}};
  c.AudioLogSharePath = L"/srv/logs";
  c.FreeChannelInactivityTimeoutSec = 30;
  c.DialerWindowBehavior = CorvaneCommon::WindowBehavior::StaysOnTop;

  JSON::Value written;
  // A leftover item in the target. The expected keys don't include it, so the comparison fails if
  // ToJson merely adds to what is already there.
  written[L"stale"] = true;
  c.ToJson(written);
  // The full list of top-level keys. The sets are compared whole, so both a missing key and an
  // extra one fail, and a field newly added to the writer has to be added here too.
  const std::set<std::wstring> expected = {L"Version",
                                           L"ClientUniq",
                                           L"ClientName",
                                           L"AbonentUniq",
                                           L"AbonentName",
                                           L"ServerSecureTCP",
                                           L"ServerIpAddrA1",
                                           L"ServerIpAddrA2",
                                           L"ServerJsonPortA",
                                           L"ServerIpAddrB1",
                                           L"ServerIpAddrB2",
                                           L"ServerJsonPortB",
                                           L"AutoSelfIpEnabled",
                                           L"DesktopIpAddr1",
                                           L"DesktopIpAddr2",
                                           L"DesktopIpMask1",
                                           L"DesktopIpMask2",
                                           L"DesktopRtpPort",
                                           L"RecordQueueSizeMs",
                                           L"PlaybackQueueSizeMs",
                                           L"RtpAudioFormat",
                                           L"AudioProcessorInfo",
                                           L"AudioProcEngine",
                                           L"AudioProcMode",
                                           L"MobileDeviceToken",
                                           L"IsApnsProduction",
                                           L"UseOwnRtpQueueParams",
                                           L"RtpQueueParams",
                                           L"RtpAudioDataLength",
                                           L"RtpSyncProtocolVersion",
                                           L"AllowChannelWiseSpeakerGain",
                                           L"AllowChannelWiseMicGain",
                                           L"AllowOffPartner",
                                           L"UseAboCellAsButton",
                                           L"FreeChannelInactivityTimeoutSec",
                                           L"SipNumbers",
                                           L"EnableAudioLogging",
                                           L"WriteAudioLogsToRootFolder",
                                           L"AudioLogSharePath",
                                           L"Server1AudioLogPath",
                                           L"Server2AudioLogPath",
                                           L"DisableAutoGainControl",
                                           L"OpenDialerOnStartup",
                                           L"DialerWindowBehavior",
                                           L"AbonentsLayout"};
  EXPECT_EQ(Keys(written), expected);
  // Enumerations are stored by name and not by number, so renaming one of these strings would
  // change how existing records read.
  EXPECT_EQ(written[L"AudioProcEngine"].GetWString(), L"WebRTC3");
  EXPECT_EQ(written[L"AudioProcMode"].GetWString(), L"Async");
  EXPECT_EQ(written[L"DialerWindowBehavior"].GetWString(), L"StaysOnTop");
  EXPECT_EQ(written[L"SipNumbers"].ArraySize(), 2u);
  EXPECT_EQ(written[L"AbonentsLayout"][L"Columns"].GetUInt32(), 6u);

  const DesktopConfig back = WriteAndRead(c);
  EXPECT_EQ(back, c);
  // Compared separately because the equality operator ignores Version, so the line above would
  // pass even if it were lost.
  EXPECT_EQ(back.Version, c.Version);
  EXPECT_EQ(back.IsApnsProduction, std::optional<bool>(false));

  // An unset flag is not written and stays unset.
  c.IsApnsProduction.reset();
  // Writes into the value that still holds the flag from the first call, so its absence afterwards
  // also shows that the old contents were replaced.
  c.ToJson(written);
  EXPECT_EQ(written.FindItem(L"IsApnsProduction"), nullptr);
  EXPECT_FALSE(WriteAndRead(c).IsApnsProduction.has_value());
}

TEST(DesktopConfig, ReaderDefaultsOfTheirOwn) {
  // Pairs a partial record with the checks for it. Each row gives only the items it is about, and
  // the fields it leaves out must get the reader's own defaults.
  struct Case {
    const char* json;
    std::function<void(const DesktopConfig&)> check;
  } cases[] = {
      {R"({"ServerSecureTCP": true})",
       [](const DesktopConfig& c) {
         // Missing ports follow the protocol flag: 15352 when ServerSecureTCP is true, and 15351
         // when it is false, as in the next row.
         EXPECT_EQ(c.ServerJsonPortA, 15352u);
         EXPECT_EQ(c.ServerJsonPortB, 15352u);
       }},
      {R"({"ServerSecureTCP": false})",
       [](const DesktopConfig& c) {
         EXPECT_EQ(c.ServerJsonPortA, 15351u);
         EXPECT_EQ(c.ServerJsonPortB, 15351u);
       }},
      {R"({"ServerJsonPortA": 900})",
       [](const DesktopConfig& c) {
         // Each port gets its default on its own: the given 900 stays while the other is filled
         // in. With no ServerSecureTCP in the record the default is 15351, the one for false,
         // although InitNew turns the flag on.
         EXPECT_EQ(c.ServerJsonPortA, 900u);
         EXPECT_EQ(c.ServerJsonPortB, 15351u);
       }},
      {R"({})",
       [](const DesktopConfig& c) {
         // An empty object is a valid record. The audio and queue defaults agree with those of
         // InitNew, and the optional flag stays unset instead of becoming false.
         EXPECT_EQ(c.AbonentsLayout, (CrvDesktop::AbonentsLayoutInfo{4, 3, 350, 150}));
         EXPECT_EQ(c.AudioProcEngine, AudioProcEngine::WebRTC3);
         EXPECT_EQ(c.AudioProcMode, AudioProcMode::Sync);
         EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::PCM16Fixed);
         EXPECT_EQ(c.RtpAudioFormat.GetSampleFreq(), 16000u);
         EXPECT_EQ(c.RtpAudioFormat.GetNumChans(), 2u);
         EXPECT_EQ(c.RtpAudioDataLength, 10u);
         EXPECT_EQ(c.RtpSyncProtocolVersion, 1u);
         EXPECT_EQ(c.RtpQueueParams.RecvDelayMax, 30u);
         EXPECT_EQ(c.RtpQueueParams.RecvDelay, 15u);
         EXPECT_FALSE(c.IsApnsProduction.has_value());
         EXPECT_EQ(c.DialerWindowBehavior, CorvaneCommon::WindowBehavior::Ordinary);
       }},
      {R"({"AbonentsLayout": {"Columns": 6}})",
       [](const DesktopConfig& c) {
         // Defaults apply to each member of the layout, not to the object as a whole: the given 6
         // columns are kept and the other three values are filled in.
         EXPECT_EQ(c.AbonentsLayout, (CrvDesktop::AbonentsLayoutInfo{6, 3, 350, 150}));
       }},
      // A table without columns cannot number its slots.
      {R"({"AbonentsLayout": {"Columns": 0, "Rows": 2}})",
       [](const DesktopConfig& c) {
         // Only the zero is replaced, by the default of 4; the 2 rows given beside it are kept.
         EXPECT_EQ(c.AbonentsLayout, (CrvDesktop::AbonentsLayoutInfo{4, 2, 350, 150}));
       }},
      {R"({"Channels": 1, "AudioProcessorInfo": {"EchoCanceller": {"Enabled": false}}})",
       [](const DesktopConfig& c) {
         // A top-level Channels item is accepted without an RtpAudioFormat. It sets the channel
         // count, codec and sample rate keep their defaults, and the three processor formats
         // checked below take the same count of 1.
         EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::PCM16Fixed);
         EXPECT_EQ(c.RtpAudioFormat.GetSampleFreq(), 16000u);
         EXPECT_EQ(c.RtpAudioFormat.GetNumChans(), 1u);
         EXPECT_EQ(c.AudioProcessorInfo.nearEndFormat.GetNumChans(), 1u);
         EXPECT_EQ(c.AudioProcessorInfo.farEndFormat.GetNumChans(), 1u);
         EXPECT_EQ(c.AudioProcessorInfo.outputFormat.GetNumChans(), 1u);
         EXPECT_FALSE(c.AudioProcessorInfo.EchoCancellerEnabled);
       }},
      {R"({"AudioProcEngine": "Turbo", "AudioProcMode": "Later", "DialerWindowBehavior": "Floating"})",
       [](const DesktopConfig& c) {
         // An unknown name reads as the same default that a missing item gets, and the read as a
         // whole still succeeds.
         EXPECT_EQ(c.AudioProcEngine, AudioProcEngine::WebRTC3);
         EXPECT_EQ(c.AudioProcMode, AudioProcMode::Sync);
         EXPECT_EQ(c.DialerWindowBehavior, CorvaneCommon::WindowBehavior::Ordinary);
       }},
      {R"({"AudioProcEngine": "Bypass", "AudioProcMode": "Async", "DialerWindowBehavior": "Modal"})",
       [](const DesktopConfig& c) {
         EXPECT_EQ(c.AudioProcEngine, AudioProcEngine::Bypass);
         EXPECT_EQ(c.AudioProcMode, AudioProcMode::Async);
         EXPECT_EQ(c.DialerWindowBehavior, CorvaneCommon::WindowBehavior::Modal);
       }},
      // One malformed list must not cost the record its identity and server addresses.
      {R"({"ClientUniq": "#0000ABCD", "ServerIpAddrA1": "10.1.1.1", "SipNumbers": {"Number": "1"}})",
       [](const DesktopConfig& c) {
         EXPECT_TRUE(c.SipNumbers.empty());
         EXPECT_EQ(c.ClientUniq, L"#0000ABCD");
         EXPECT_EQ(c.ServerIpAddrA1, L"10.1.1.1");
       }},
      {R"({"SipNumbers": [{"Number": "7", "Comment": 5}, 3, {"Comment": "c"}]})",
       [](const DesktopConfig& c) {
         // Three elements in give three entries out. A comment of the wrong type costs only that
         // comment, and the bare 3 becomes a blank entry instead of being dropped, so later
         // entries keep their positions.
         const std::vector<CrvDesktop::SipNumberInfo> expected = {{L"7", L""}, {L"", L""}, {L"", L"c"}};
         EXPECT_EQ(c.SipNumbers, expected);
       }},
      {R"({"ServerIpAddrA1": 5, "DesktopRtpPort": "x", "IsApnsProduction": true})",
       [](const DesktopConfig& c) {
         // Strings of the wrong type read as empty and an unreadable port as 0, while the valid
         // flag in the same record is still taken.
         EXPECT_EQ(c.ServerIpAddrA1, L"");
         EXPECT_EQ(c.DesktopRtpPort, 0u);
         EXPECT_EQ(c.IsApnsProduction, std::optional<bool>(true));
       }},
  };
  for (const auto& tc : cases) {
    // Adds the record's text to failure messages. The checks sit in lambdas, so their line numbers
    // alone would not show which input was read.
    SCOPED_TRACE(tc.json);
    tc.check(Read(tc.json));
  }
}

// A value the reader cannot take is noted as given, never silently replaced: the check refuses the
// field with one line naming it. A record the client wrote reads with nothing noted.
TEST(DesktopConfig, ReaderNotesWhatItCannotTake) {
  // Reads through the record form, with a type and a value item, because the returned object
  // carries the list of unfit items next to the config. Read above yields a bare DesktopConfig and
  // doesn't look at such notes.
  const auto readValue = [](const std::string& utf8) {
    JSON::Value record;
    record[L"type"] = L"DesktopConfig";
    record[L"value"] = Json(utf8);
    auto value = Storage::MakeValue<DesktopConfig>();
    EXPECT_TRUE(value->FromRecordJson(record));
    return value;
  };
  DesktopConfig previous;
  previous.InitNew(L"h", L"u");
  previous.ServerJsonPortA = 900;
  JSON::Value edited;
  previous.ToJson(edited);
  // The same port number as a JSON string. The reader still takes 15352 from it but notes the item
  // as unfit, whereas the plain number 900 on the next line is accepted without a note.
  edited[L"ServerJsonPortA"] = L"15352";
  edited[L"ServerJsonPortB"] = 900;
  const auto ports = readValue(cmn::WideToUtf8(edited.ToString()));
  EXPECT_EQ(ports->ServerJsonPortA, 15352u);
  EXPECT_EQ(ports->ServerJsonPortB, 900u);
  // ASSERT stops the test here, because the lines below index the first item and must not run on
  // an empty list.
  ASSERT_EQ(ports->UnfitItems().size(), 1u);
  EXPECT_EQ(ports->UnfitItems()[0].field, L"ServerJsonPortA");
  // The noted text keeps its JSON quotes, which is what tells the string "15352" from the number
  // 15352.
  EXPECT_EQ(ports->UnfitItems()[0].text, L"\"15352\"");
  // A modifiable copy, since the check corrects the config it is given: the refused port goes from
  // 15352 back to the previous record's 900.
  DesktopConfig config = ports->Record();
  const CrvDesktop::ConfigCheck check = CrvDesktop::CheckDesktopConfig(
      config, &previous, CrvDesktop::ConfigRoute::Write, L"here", ports->UnfitItems());
  EXPECT_EQ(config.ServerJsonPortA, 900u);
  ASSERT_EQ(check.Lines(L"").size(), 1u) << cmn::WideToUtf8(check.Lines(L"")[0]) << "\n"
                                         << cmn::WideToUtf8(check.Lines(L"").back());
  EXPECT_EQ(check.Lines(L"")[0],
            L"DesktopConfig: ServerJsonPortA \"15352\" from here refused (not a whole number "
            L"from 0 to 65535); it keeps 900");

  // Every codec's own settings, as the client writes them, read back whole.
  for (const media::AudioCodecType codec :
       {media::PCM16Fixed, media::PCM32Float, media::OPUS, media::CompressedPCM, media::G726}) {
    DesktopConfig written;
    written.InitNew(L"h", L"u");
    // InitNew leaves the format without codec parameters, so they are created here for each codec
    // in turn; otherwise their part of the writer and reader would not be exercised.
    written.RtpAudioFormat = media::AudioFormat(codec, 48000, 2, media::CreateCodecParameters(codec));
    written.IsApnsProduction = true;
    written.DialerWindowBehavior = CorvaneCommon::WindowBehavior::Modal;
    JSON::Value json;
    written.ToJson(json);
    const auto back = readValue(cmn::WideToUtf8(json.ToString()));
    // The streamed text is evaluated only when the expectation fails, which is when the list has a
    // first item to print.
    EXPECT_TRUE(back->UnfitItems().empty())
        << cmn::WideToUtf8(back->UnfitItems()[0].field) << " " << cmn::WideToUtf8(back->UnfitItems()[0].text);
  }
}

TEST(DesktopConfig, RepairJsonPortsPutsThePortsOfTheOtherProtocolBack) {
  // A port is swapped only if it is the default of the other protocol: with TLS on, 15351 becomes
  // 15352, and with it off the reverse. Other numbers, such as 4000 or 5000, are kept, and each
  // port is judged by itself.
  struct Case {
    bool tls;
    uint32_t a, b, wantA, wantB;
  } cases[] = {
      {true, 15351, 15351, 15352, 15352}, {false, 15351, 15352, 15351, 15351},
      {true, 15352, 4000, 15352, 4000},   {false, 5000, 6000, 5000, 6000},
  };
  for (const Case& c : cases) {
    DesktopConfig config;
    config.ServerSecureTCP = c.tls;
    config.ServerJsonPortA = c.a;
    config.ServerJsonPortB = c.b;
    // The result tells whether at least one port was changed. The call also does the repair, so it
    // has to come before the two port checks.
    EXPECT_EQ(config.RepairJsonPorts(), c.a != c.wantA || c.b != c.wantB);
    EXPECT_EQ(config.ServerJsonPortA, c.wantA);
    EXPECT_EQ(config.ServerJsonPortB, c.wantB);
  }
}

TEST(DesktopConfig, ValidateRtpParamsCorrectsLengthAndQueue) {
  // Inputs, the expected error bits, then the expected values. Length is corrected first: 25
  // becomes 20, and only then is the delay of 15 found too short, giving 0x21. A reset queue gets
  // ten and five times the length, here 200 and 100, and turns UseOwnRtpQueueParams on. A maximum
  // of 20000 is cut to 9999 with the delay kept, but a delay of 4000000000 is still above that, so
  // 0x6 ends in a reset to 100 and 50.
  struct Case {
    uint32_t length;
    bool ownQueue;
    uint32_t recvDelayMax, recvDelay;
    uint32_t bits;
    uint32_t wantLength;
    bool wantOwn;
    uint32_t wantMax, wantDelay;
  } cases[] = {
      {10, false, 30, 15, 0, 10, false, 30, 15},      {5, false, 30, 15, 0x10, 10, false, 30, 15},
      {25, false, 30, 15, 0x21, 20, true, 200, 100},  {25, false, 400, 100, 0x20, 20, false, 400, 100},
      {20, false, 30, 15, 0x1, 20, true, 200, 100},   {10, false, 10, 15, 0x2, 10, true, 100, 50},
      {10, true, 3, 5, 0x3, 10, true, 100, 50},       {10, true, 10, 5, 0x1, 10, true, 100, 50},
      {10, true, 20000, 15, 0x4, 10, true, 9999, 15}, {10, false, 20000, 15, 0x4, 10, true, 9999, 15},
      {10, true, 30, 15, 0, 10, true, 30, 15},
      {10, true, 4000000000, 4000000000, 0x6, 10, true, 100, 50},
      {10, false, 2147483647, 2147483647, 0x6, 10, true, 100, 50},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.length << " own " << tc.ownQueue << " " << tc.recvDelayMax << "/"
                                    << tc.recvDelay);
    DesktopConfig c;
    c.RtpAudioDataLength = tc.length;
    c.UseOwnRtpQueueParams = tc.ownQueue;
    c.RtpQueueParams.RecvDelayMax = tc.recvDelayMax;
    c.RtpQueueParams.RecvDelay = tc.recvDelay;
    // A marker beside the two delays: corrections may replace the delays but must leave the rest
    // of the queue parameters alone.
    c.RtpQueueParams.StretchBuffer.Args = L"kept";
    EXPECT_EQ(c.ValidateRtpParams(), tc.bits);
    EXPECT_EQ(c.RtpAudioDataLength, tc.wantLength);
    EXPECT_EQ(c.UseOwnRtpQueueParams, tc.wantOwn);
    EXPECT_EQ(c.RtpQueueParams.RecvDelayMax, tc.wantMax);
    EXPECT_EQ(c.RtpQueueParams.RecvDelay, tc.wantDelay);
    EXPECT_EQ(c.RtpQueueParams.StretchBuffer.Args, L"kept");
  }
  // Each set bit adds its own sentence, lowest bit first, joined by a semicolon.
  EXPECT_EQ(CorvaneCommon::RtpParamsErrorsToString(0x21),
            L"Receive delay is less than rtp packet length; Rtp packet length is more than maximal");
}

TEST(DesktopConfig, EqualityAndNetworkChange) {
  DesktopConfig base;
  base.InitNew(L"c", L"a");
  // Lowercase on purpose: a later row changes only the case of the first letter, and that must
  // count both as unequal and as a network change.
  base.ServerIpAddrA1 = L"host";
  // Each row changes one field and states two separate answers. Version and RtpSyncProtocolVersion
  // don't count for equality at all; names, audio and layout make configs unequal without touching
  // the network; addresses, masks, ports and the protocol flags do both.
  struct Case {
    const char* what;
    std::function<void(DesktopConfig&)> change;
    bool equal;
    bool network;
  } cases[] = {
      {"Version", [](DesktopConfig& c) { c.Version.BuildVersion = L"0.0.0.1"; }, true, false},
      {"RtpSyncProtocolVersion", [](DesktopConfig& c) { c.RtpSyncProtocolVersion = 0; }, true, false},
      {"ClientName", [](DesktopConfig& c) { c.ClientName = L"other"; }, false, false},
      {"IsApnsProduction", [](DesktopConfig& c) { c.IsApnsProduction = false; }, false, false},
      {"SipNumbers", [](DesktopConfig& c) { c.SipNumbers.push_back({}); }, false, false},
      {"RtpAudioFormat", [](DesktopConfig& c) { c.RtpAudioFormat.SetSampleFreq(8000); }, false, false},
      {"AudioProcessorInfo", [](DesktopConfig& c) { c.AudioProcessorInfo.EchoDelay = 3; }, false, false},
      {"RtpQueueParams", [](DesktopConfig& c) { c.RtpQueueParams.RecvDelay = 16; }, false, false},
      {"Columns", [](DesktopConfig& c) { c.AbonentsLayout.Columns = 5; }, false, false},
      {"DialerWindowBehavior",
       [](DesktopConfig& c) { c.DialerWindowBehavior = CorvaneCommon::WindowBehavior::Modal; }, false, false},
      {"ServerSecureTCP", [](DesktopConfig& c) { c.ServerSecureTCP = false; }, false, true},
      {"ServerIpAddrA1 case", [](DesktopConfig& c) { c.ServerIpAddrA1 = L"Host"; }, false, true},
      {"ServerJsonPortB", [](DesktopConfig& c) { c.ServerJsonPortB = 1; }, false, true},
      {"AutoSelfIpEnabled", [](DesktopConfig& c) { c.AutoSelfIpEnabled = true; }, false, true},
      {"DesktopIpMask2", [](DesktopConfig& c) { c.DesktopIpMask2 = L"255.0.0.0"; }, false, true},
      {"DesktopRtpPort", [](DesktopConfig& c) { c.DesktopRtpPort = 7000; }, false, true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // A fresh copy for each row, so that changes don't add up and each answer belongs to one
    // field.
    DesktopConfig changed = base;
    tc.change(changed);
    EXPECT_EQ(changed == base, tc.equal);
    // Tested beside the equality operator so that the two can't drift apart.
    EXPECT_EQ(changed != base, !tc.equal);
    EXPECT_EQ(CrvDesktop::IsNetworkConfigChanged(base, changed), tc.network);
  }
}

}  // namespace
