/*
 * Pins the JSON text of the processor settings, the update rules of the reader, and which fields
 * take part in copying and comparing. Equality is tested through the inequality operator, so
 * EXPECT_FALSE on it means that the compared settings match. Several tests depend on the defaults
 * of a new object, such as an echo delay of 10 and the WebRTC3 engine.
 */
#include "media/audio_processor_info.h"

#include <gtest/gtest.h>

#include "testing/json_text.h"

namespace Media::AudioProcessing {
namespace {

using media_test::Json;
using media_test::Text;

TEST(AudioProcessorInfoTest, JsonFormAndRoundTrip) {
  AudioProcessorInfo info;
  JSON::Value json;
  info.ToJson(json);
  EXPECT_EQ(
      Text(json),
      L"{\"EchoCanceller\":{\"EchoDelay\":10,\"Enabled\":true,\"MobileMode\":false},"
      L"\"EchoDetector\":{\"Enabled\":true},\"GainController\":{\"Enabled\":false},"
      L"\"HighPassFilter\":{\"Enabled\":false},\"NoiseSuppression\":{\"Enabled\":false,\"Level\":\"Low\"},"
      L"\"ResetIntervalSeconds\":0,\"SilenceDetector\":{\"DetectionPeriodMs\":1000,\"Enabled\":true},"
      L"\"TransientSuppression\":{\"Enabled\":false}}");

  // Starts from the defaults and moves five settings away from them, so a reader that skipped one
  // would leave the default in the new object and fail the comparison.
  AudioProcessorInfo changed;
  changed.HighPassFilterEnabled = true;
  changed.NoiseSuppressionLvl = NoiseSuppressionLevel::VeryHigh;
  changed.EchoDelay = 40;
  changed.ResetIntervalSeconds = 60;
  changed.DetectionPeriodMs = 300;
  JSON::Value changedJson;
  changed.ToJson(changedJson);
  AudioProcessorInfo back;
  ASSERT_TRUE(back.FromJson(changedJson));
  EXPECT_FALSE(back != changed);
  JSON::Value again;
  back.ToJson(again);
  EXPECT_EQ(Text(again), Text(changedJson));
}

TEST(AudioProcessorInfoTest, ReaderKeepsCurrentValuesExceptResetInterval) {
  AudioProcessorInfo info;
  info.EchoDelay = 33;
  info.ResetIntervalSeconds = 9;
  info.NoiseSuppressionEnabled = true;
  info.NoiseSuppressionLvl = NoiseSuppressionLevel::High;
  const AudioProcessorInfo before = info;
  ASSERT_TRUE(info.FromJson(Json(L"{}")));
  EXPECT_EQ(info.ResetIntervalSeconds, 0);
  // The empty document has set the interval to 0; putting 9 back lets the comparison show that
  // nothing else changed.
  info.ResetIntervalSeconds = 9;
  EXPECT_FALSE(info != before);

  ASSERT_TRUE(info.FromJson(Json(L"{\"NoiseSuppression\":{\"Level\":\"Loud\"},\"ResetIntervalSeconds\":5}")));
  EXPECT_EQ(info.NoiseSuppressionLvl, NoiseSuppressionLevel::Low);
  // The section has no "Enabled" key, so the earlier true stands although its level was replaced.
  EXPECT_TRUE(info.NoiseSuppressionEnabled);
  EXPECT_EQ(info.ResetIntervalSeconds, 5);

  ASSERT_TRUE(
      info.FromJson(Json(L"{\"EchoCanceller\":{\"EchoDelay\":\"50\",\"Enabled\":0,\"MobileMode\":2.5}}")));
  // The delay given as a string is not converted and 33 stays, whereas numbers are accepted for
  // the booleans: 0 reads as false and 2.5 as true.
  EXPECT_EQ(info.EchoDelay, 33);
  EXPECT_FALSE(info.EchoCancellerEnabled);
  EXPECT_TRUE(info.EchoCancellerMobileMode);

  EXPECT_THROW(info.FromJson(Json(L"[]")), JSON::Exception);
  // A section must be an object, so a plain true in its place throws instead of being skipped.
  EXPECT_THROW(info.FromJson(Json(L"{\"EchoDetector\":true}")), JSON::Exception);
}

TEST(AudioProcessorInfoTest, CopyKeepsTheOwnersFieldsAndInequalityComparesSettings) {
  AudioProcessorInfo source;
  source.name = L"src";
  source.nearEndFormat = media::AudioFormat(media::PCM32Float, 48000, 1);
  source.outputFormat = media::AudioFormat(media::PCM16Fixed, 48000, 1);
  source.engine = AudioProcEngine::Bypass;
  source.mode = AudioProcMode::Sync;
  source.GainControllerEnabled = true;
  source.blockLengthMs = 20;

  AudioProcessorInfo target;
  target = source;
  // These four fields differ in the source, so seeing the defaults here proves that assignment
  // passed them over.
  EXPECT_EQ(target.name, L"");
  EXPECT_EQ(target.engine, AudioProcEngine::WebRTC3);
  EXPECT_EQ(target.mode, AudioProcMode::Async);
  EXPECT_EQ(target.blockLengthMs, 10);
  EXPECT_TRUE(target.GainControllerEnabled);
  EXPECT_EQ(target.nearEndFormat, source.nearEndFormat);
  EXPECT_TRUE(target != source);  // the output formats differ
  target.outputFormat = source.outputFormat;
  EXPECT_FALSE(target != source);  // name, block length, mode and engine are not compared
  target.DetectionPeriodMs = 1;
  EXPECT_TRUE(target != source);
}

TEST(AudioProcessorInfoTest, Vocabularies) {
  // Value 2 is also the fallback for unknown names, so this holds whether or not the lookup heeds
  // case.
  EXPECT_EQ(AudioProcEngineFromString(L"webrtc3"), AudioProcEngine::WebRTC3);
  EXPECT_EQ(AudioProcEngineFromString(L"None"), AudioProcEngine::None);
  EXPECT_EQ(AudioProcEngineFromString(L"Bypass"), AudioProcEngine::Bypass);
  EXPECT_EQ(AudioProcModeFromString(L""), AudioProcMode::Sync);
  EXPECT_EQ(AudioProcModeFromString(L"Async"), AudioProcMode::Async);
  EXPECT_EQ(AudioProcEngineToString(static_cast<AudioProcEngine>(3)), L"");
  EXPECT_EQ(AudioProcModeToString(AudioProcMode::Sync), L"Sync");
  EXPECT_EQ(NoiseSuppressionLevelToString(static_cast<NoiseSuppressionLevel>(4)), L"");
}

}  // namespace
}  // namespace Media::AudioProcessing
