/*
 * Checks the JSON form of the desktop records and what their readers do with missing or unknown
 * values. Each record is filled with values unlike its defaults and sent through WriteAndRead,
 * which shows that nothing is lost on the way. Sparse JSON is then read onto a filled record,
 * since only that tells members that keep their value from members that fall back. Written keys
 * are also inspected directly where an enumeration is stored by name or the order of elements
 * matters.
 */
#include "desktop/desktop_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "intercom_testing/record_test_util.h"
#include "json/value.h"

namespace {

using namespace CrvDesktop;

using IntercomTest::Json;
using IntercomTest::WriteAndRead;

TEST(DesktopConnectionState, RoundTripResetAndReaderDefaults) {
  DesktopConnectionState s;
  EXPECT_EQ(s.RtpIoSyncParams.Scheme, 0);
  EXPECT_EQ(s.RtpIoSyncParams.ResamplerType, -1);
  s.ConnectedToServer = true;
  s.ActiveServer = 1;
  s.ActiveServerIpAddr2 = L"10.0.0.2";
  s.ClientRtpPort = 6799;
  s.SamplingRate = 48000;
  s.OutputGain = -3.5f;
  s.SilenceAudioThreshold = 0.25f;
  s.Enabled = true;
  s.AbonentEnabled = true;
  s.StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverTcp;
  // These differ from a new state's 0 and -1, so the later comparison with the desktop default
  // shows that the reader replaced them.
  s.RtpIoSyncParams = {2, 5};
  JSON::Value written;
  s.ToJson(written);
  EXPECT_EQ(written[L"ActiveServer"].GetWString(), L"B");
  EXPECT_EQ(written[L"StreamingProtocol"].GetWString(), L"RtpOverTcp");
  EXPECT_EQ(WriteAndRead(s), s);

  // Flags fall back to false, the rest keeps what the record held.
  DesktopConnectionState kept = s;
  // Both names are near misses on purpose: "b" is not the role "B" and "Carrier" is no protocol,
  // so each shows the result for a present but unmatched text.
  EXPECT_TRUE(kept.FromJson(Json(R"({"ActiveServer": "b", "StreamingProtocol": "Carrier"})")));
  EXPECT_FALSE(kept.ConnectedToServer);
  EXPECT_FALSE(kept.Enabled);
  EXPECT_FALSE(kept.AbonentEnabled);
  EXPECT_EQ(kept.OutputGain, -3.5f);
  EXPECT_EQ(kept.ActiveServerIpAddr2, L"10.0.0.2");
  EXPECT_EQ(kept.ActiveServer, 0);
  EXPECT_EQ(kept.StreamingProtocol, CorvaneCommon::StreamingProtocol::RtpOverUdp);
  EXPECT_EQ(kept.RtpIoSyncParams, DesktopDefaultRtpIoSyncParams());

  // NaN is unequal to itself, so a record holding one differs even from itself.
  DesktopConnectionState nan;
  nan.InputGain = std::nanf("");
  EXPECT_NE(nan, nan);

  s.Reset();
  EXPECT_EQ(s, DesktopConnectionState());
}

TEST(DesktopDebugData, CodecNamesAndPath) {
  struct Case {
    const char* json;
    media::AudioCodecType format;
  } cases[] = {
      {R"({"AudioLogFormat": "WAV"})", media::AudioCodecUndefined},
      {R"({})", media::MP3},
      {R"({"AudioLogFormat": "OPUS"})", media::OPUS},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.json);
    DesktopDebugData d;
    // The two preset values part the rules: the path must be emptied by each case, the switch must
    // stay on.
    d.AudioLogPath = L"/old";
    d.LoopBackAudio = true;
    EXPECT_TRUE(d.FromJson(Json(tc.json)));
    EXPECT_EQ(d.AudioLogFormat, tc.format);
    EXPECT_EQ(d.AudioLogPath, L"");
    EXPECT_TRUE(d.LoopBackAudio);
  }
  DesktopDebugData d;
  d.LogAudioOutput = true;
  d.AudioLogPath = L"/var/rec";
  d.AudioLogFormat = media::PCM16Fixed;
  JSON::Value written;
  d.ToJson(written);
  EXPECT_EQ(written[L"AudioLogFormat"].GetWString(), L"PCM16Fixed");
  const DesktopDebugData back = WriteAndRead(d);
  EXPECT_TRUE(back.LogAudioOutput);
  EXPECT_EQ(back.AudioLogPath, L"/var/rec");
  EXPECT_EQ(back.AudioLogFormat, media::PCM16Fixed);
}

TEST(UserPreferences, DefaultsRoundTripAndReaderDefaults) {
  UserPreferences p;
  EXPECT_EQ(p.InputAudioDevice, (media::AudioDeviceRef{L"Default", media::AudioDeviceType::Capture,
                                                       media::AudioDeviceDriverType::Platform}));
  EXPECT_EQ(p.OutputAudioDevice.Type, media::AudioDeviceType::Playback);
  p.OutputAudioDevice.Name = L"hw:1";
  p.Language = CorvaneCommon::UiLanguage::ru;
  p.AbonentLogin = L"op";
  JSON::Value written;
  p.ToJson(written);
  EXPECT_EQ(written[L"Language"].GetWString(), L"ru");
  EXPECT_EQ(WriteAndRead(p), p);

  // The copy still holds "op", ru and the device "hw:1", so a member wrongly kept by the reader
  // would show.
  UserPreferences read = p;
  EXPECT_TRUE(read.FromJson(Json(R"({"Language": "de"})")));
  EXPECT_EQ(read.Language, CorvaneCommon::UiLanguage::en);
  EXPECT_EQ(read.AbonentLogin, L"");
  // The expected device is made by the reference's own reader, so the test does not fix what those
  // defaults are.
  media::AudioDeviceRef fromEmpty;
  fromEmpty.FromJson(Json("{}"));
  EXPECT_EQ(read.InputAudioDevice, fromEmpty);
  EXPECT_EQ(read.OutputAudioDevice, fromEmpty);
}

TEST(AbonentsLocalData, ReaderAndWriter) {
  AbonentsLocalData d;
  // An object in place of the array is the one input the reader reports as a failure; a missing
  // key is accepted.
  EXPECT_FALSE(d.FromJson(Json(R"({"AbonentsData": {"ConnectionId": "a"}})")));
  EXPECT_TRUE(d.FromJson(Json(R"({})")));
  EXPECT_TRUE(d.Abonents.empty());

  // Empty ids and elements without local info are skipped; the later of two equal ids wins.
  EXPECT_TRUE(d.FromJson(Json(R"({"AbonentsData": [
      {"ConnectionId": "", "LocalInfo": {"OrderIdx": 9}},
      {"ConnectionId": "b", "LocalInfo": {"OrderIdx": 1, "IsFavorite": true}},
      {"ConnectionId": "x"},
      {"ConnectionId": "a", "LocalInfo": {"OrderIdx": 2}},
      {"ConnectionId": "b", "LocalInfo": {"OrderIdx": 3}},
      7]})")));
  // The size must hold before going on, because operator[] below would insert a missing id instead
  // of failing.
  ASSERT_EQ(d.Abonents.size(), 2u);
  EXPECT_EQ(d.Abonents[L"a"], (AbonentLocalInfo{2, false}));
  EXPECT_EQ(d.Abonents[L"b"], (AbonentLocalInfo{3, false}));

  // U+1F600 is the pair D83D DE00 in UTF-16, and D83D is below FF21, so it comes first. By code
  // point 1F600 is above FF21 and the order would be reversed. After "a" and "b" the two take
  // indexes 2 and 3.
  d.Abonents[L"\U0001F600"] = {-1, true};
  d.Abonents[L"\uFF21"] = {4, false};
  JSON::Value written;
  d.ToJson(written);
  const JSON::Value& list = written[L"AbonentsData"];
  ASSERT_EQ(list.ArraySize(), 4u);
  // Ordered as UTF-16 code units: the surrogate pair sorts before U+FF21.
  EXPECT_EQ(list[size_t(2)][L"ConnectionId"].GetWString(), L"\U0001F600");
  EXPECT_EQ(list[size_t(3)][L"ConnectionId"].GetWString(), L"\uFF21");
  EXPECT_EQ(list[size_t(2)][L"LocalInfo"][L"OrderIdx"].GetInt32(), -1);
  EXPECT_EQ(WriteAndRead(d), d);
}

TEST(DesktopRecords, SmallRecordsRoundTripAndReadDefaults) {
  AppWindowProperties w;
  EXPECT_EQ(w, (AppWindowProperties{100, 100, 1200, 800, false}));
  // The negative X shows that a position left of the origin survives the round trip.
  w = {-20, 5, 640, 480, true};
  EXPECT_EQ(WriteAndRead(w), w);

  AudioConfig a;
  EXPECT_EQ(a, (AudioConfig{false, false, false}));
  a = {true, false, true};
  EXPECT_EQ(WriteAndRead(a), a);

  DeviceState d;
  d.guid = L"01234567-89AB-CDEF-0123-456789ABCDEF";
  EXPECT_EQ(WriteAndRead(d).guid, d.guid);
  // Read onto the record that still holds a guid, so the empty result comes from the fallback.
  EXPECT_TRUE(d.FromJson(Json("{}")));
  EXPECT_EQ(d.guid, L"");
}

}  // namespace
