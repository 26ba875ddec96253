/*
 * Runs CheckDesktopConfig on records with values at or beyond their limits. The first test walks a
 * table: each case changes a copy of a valid record, names the route and whether a previous record
 * is at hand, and states the resulting fields and a part of the logged line. A result that was
 * changed is then checked again, which must change nothing. The second test puts the same bad
 * values in the previous record, so that only a new record's can replace them.
 */
#include "desktop/desktop_config_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/string_utils.h"
#include "media/codec_parameters.h"
#include "media/compressed_pcm_parameters.h"
#include "media/opus_parameters.h"
#include "rtp_client/engine_formats.h"

namespace {

using namespace CrvDesktop;

DesktopConfig Valid() {
  DesktopConfig c;
  c.InitNew(L"Desk", L"Operator");
  // A new record has 50 here, so a case that ends at 80 kept the previous value and one that ends
  // at 50 took a new record's. PlaybackQueueSizeMs is 50 in both and cannot tell the two apart.
  c.RecordQueueSizeMs = 80;
  return c;
}

// Changes only the bitrate of the codec's default settings, so Opus(-1000) equals what the check
// builds when it runs the defaults, while Opus(-1) fails the codec's check.
media::AudioFormat Opus(int32_t bitrate, uint32_t channels = 2) {
  auto params = media::CreateCodecParameters(media::OPUS);
  params->AsOpus()->Bitrate = bitrate;
  return media::AudioFormat(media::OPUS, 16000, channels, params);
}

// The table uses frames of 0, which give no packet length, 1, which the defaults have, 20, which
// stays, and 121, one past the longest packet of 120 ms.
media::AudioFormat CompressedPcm(uint32_t frameMs) {
  auto params = media::CreateCodecParameters(media::CompressedPCM);
  params->AsCompressedPcm()->FrameLengthMs = frameMs;
  return media::AudioFormat(media::CompressedPCM, 16000, 2, params);
}

// What each way in makes of one value out of range: the field refused (the previous value, or a new
// record's without one), a codec run with its defaults, or the RTP rule's correction.
TEST(DesktopConfigCheck, EachValueOutOfRangeIsRefusedOrCorrected) {
  // The format that both a valid and a new record have, so the one expected after a refusal. The
  // lambdas below hold it by reference, so it must outlive the table.
  const media::AudioFormat pcm(media::PCM16Fixed, 16000, 2);
  // One change and what must come of it. With withPrevious false the check gets a null previous
  // record, so a new record's values step in. A null line means that nothing may be changed.
  struct Case {
    const char* name;
    std::function<void(DesktopConfig&)> change;
    ConfigRoute route;
    bool withPrevious;
    std::function<void(const DesktopConfig&)> expect;
    const wchar_t* line;  // a part of the line logged
  } cases[] = {
      {"queue size", [](DesktopConfig& c) { c.PlaybackQueueSizeMs = 4294967295u; }, ConfigRoute::Write, true,
       [](const DesktopConfig& c) { EXPECT_EQ(c.PlaybackQueueSizeMs, 50u); },
       L"PlaybackQueueSizeMs 4294967295 from here refused (1 to 9999); it keeps 50"},
      {"queue size, previous kept", [](DesktopConfig& c) { c.RecordQueueSizeMs = 10000; }, ConfigRoute::Write,
       true, [](const DesktopConfig& c) { EXPECT_EQ(c.RecordQueueSizeMs, 80u); }, L"RecordQueueSizeMs 10000"},
      {"queue size at the start", [](DesktopConfig& c) { c.RecordQueueSizeMs = 10000; }, ConfigRoute::Start,
       false, [](const DesktopConfig& c) { EXPECT_EQ(c.RecordQueueSizeMs, 50u); }, L"it keeps 50"},
      // A queue of no time opens no device: the client would be silent from its next start.
      {"no queue", [](DesktopConfig& c) { c.PlaybackQueueSizeMs = 0; }, ConfigRoute::Write, true,
       [](const DesktopConfig& c) { EXPECT_EQ(c.PlaybackQueueSizeMs, 50u); },
       L"PlaybackQueueSizeMs 0 from here refused (1 to 9999); it keeps 50"},
      {"queue of 1 ms stays", [](DesktopConfig& c) { c.RecordQueueSizeMs = 1; }, ConfigRoute::Write, true,
       [](const DesktopConfig& c) { EXPECT_EQ(c.RecordQueueSizeMs, 1u); }, nullptr},
      {"ports",
       [](DesktopConfig& c) {
         // 65536 is the first number past the top port. Each port is refused by itself, though the
         // line looked for names only this one.
         c.DesktopRtpPort = 70000;
         c.ServerJsonPortB = 65536;
       },
       ConfigRoute::Write, true,
       [](const DesktopConfig& c) {
         EXPECT_EQ(c.DesktopRtpPort, 6799u);
         EXPECT_EQ(c.ServerJsonPortB, kJsonPortSecure);
       },
       L"DesktopRtpPort 70000 from here refused (1 to 65535); it keeps 6799"},
      {"abonent table",
       [](DesktopConfig& c) {
         // One side is past the limit of 100 and the other right on it: the sides are judged
         // apart, and the limit itself is allowed.
         c.AbonentsLayout.Columns = 100000;
         c.AbonentsLayout.Rows = 100;
       },
       ConfigRoute::Start, false,
       [](const DesktopConfig& c) {
         EXPECT_EQ(c.AbonentsLayout.Columns, 4u);
         EXPECT_EQ(c.AbonentsLayout.Rows, 100u);
       },
       L"AbonentsLayout.Columns 100000 from here refused (1 to 100); it keeps 4"},
      {"port 65535 stays", [](DesktopConfig& c) { c.ServerJsonPortA = 65535; }, ConfigRoute::Write, true,
       [](const DesktopConfig& c) { EXPECT_EQ(c.ServerJsonPortA, 65535u); }, nullptr},
      {"no channels", [](DesktopConfig& c) { c.RtpAudioFormat.SetNumChans(0); }, ConfigRoute::Write, true,
       [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); },
       L"refused (it has channels other than 1 or 2)"},
      {"channels beyond the stereo switch",
       [](DesktopConfig& c) { c.RtpAudioFormat.SetNumChans(4294967295u); }, ConfigRoute::Server, true,
       [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); }, L"RtpAudioFormat"},
      {"unknown codec", [](DesktopConfig& c) { c.RtpAudioFormat.SetCodecType(media::AudioCodecUndefined); },
       ConfigRoute::Server, true, [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); },
       L"RtpAudioFormat Undefined 16000Hz 2 chans from here refused (it has no known codec)"},
      {"8-bit PCM", [](DesktopConfig& c) { c.RtpAudioFormat.SetCodecType(media::PCM8FixedU); },
       ConfigRoute::Start, false, [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); },
       L"a codec the client does not run"},
      {"no sampling rate", [](DesktopConfig& c) { c.RtpAudioFormat.SetSampleFreq(0); }, ConfigRoute::Write,
       true, [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); },
       L"a sampling rate outside 8000 to 192000 Hz"},
      // Opus at "Max" fails its own check: refused when written, its defaults from a server or the store.
      {"failing settings written", [](DesktopConfig& c) { c.RtpAudioFormat = Opus(-1); }, ConfigRoute::Write,
       true, [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); },
       L"refused (it has codec settings that fail their check)"},
      {"failing settings from a server", [](DesktopConfig& c) { c.RtpAudioFormat = Opus(-1); },
       ConfigRoute::Server, true, [](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, Opus(-1000)); },
       L"has codec settings that fail their check; the codec's defaults run"},
      {"failing settings stored", [](DesktopConfig& c) { c.RtpAudioFormat = Opus(-1, 1); },
       ConfigRoute::Start, false, [](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, Opus(-1000, 1)); },
       L"the codec's defaults run"},
      {"no settings", [](DesktopConfig& c) { c.RtpAudioFormat = media::AudioFormat(media::OPUS, 16000, 2); },
       ConfigRoute::Write, true, [](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, Opus(-1000)); },
       L"has no codec settings; the codec's defaults run"},
      {"compressed PCM without frames", [](DesktopConfig& c) { c.RtpAudioFormat = CompressedPcm(0); },
       ConfigRoute::Server, true,
       [](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, CompressedPcm(1)); },
       L"no packet length; the codec's defaults run"},
      {"compressed PCM frames longer than a packet",
       [](DesktopConfig& c) { c.RtpAudioFormat = CompressedPcm(121); }, ConfigRoute::Write, true,
       [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); },
       L"refused (it has packets longer than 120 ms)"},
      {"compressed PCM of 20 ms frames stays", [](DesktopConfig& c) { c.RtpAudioFormat = CompressedPcm(20); },
       ConfigRoute::Write, true,
       [](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, CompressedPcm(20)); }, nullptr},
      {"G.726 in stereo",
       [](DesktopConfig& c) {
         // These settings are already the codec's defaults, so the second try a server's format
         // gets fails for the same reason and the previous format is kept.
         c.RtpAudioFormat =
             media::AudioFormat(media::G726, 8000, 2, media::CreateCodecParameters(media::G726));
       },
       ConfigRoute::Server, true, [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat, pcm); },
       L"refused (it has no RTP payload type)"},
      // No payload type carries G.726 in this client's streams, in any of its forms.
      {"G.726 in mono",
       [](DesktopConfig& c) {
         // There is no previous format to keep here, so the refusal ends in a new record's PCM.
         c.RtpAudioFormat =
             media::AudioFormat(media::G726, 8000, 1, media::CreateCodecParameters(media::G726));
       },
       ConfigRoute::Start, false,
       [&](const DesktopConfig& c) { EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::PCM16Fixed); },
       L"refused (it has no RTP payload type)"},
      {"RTP rule",
       [](DesktopConfig& c) {
         // The rule compares the delay with the packet length, so neither number is refused as a
         // field; both are corrected together and named in the RTP line.
         c.RtpQueueParams.RecvDelay = 5;
         c.RtpQueueParams.RecvDelayMax = 10;
       },
       ConfigRoute::Write, true,
       [](const DesktopConfig& c) {
         // The switch to own queue parameters comes with the new delays. RtpAudioDataLength did
         // not change, so the line's list starts with UseOwnRtpQueueParams.
         EXPECT_TRUE(c.UseOwnRtpQueueParams);
         EXPECT_EQ(c.RtpQueueParams.RecvDelay, 50u);
         EXPECT_EQ(c.RtpQueueParams.RecvDelayMax, 100u);
       },
       L"Receive delay is less than rtp packet length: UseOwnRtpQueueParams false -> true, "
       L"RecvDelay 5 -> 50, RecvDelayMax 10 -> 100 (from here)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DesktopConfig previous = Valid();
    DesktopConfig config = previous;
    c.change(config);
    // No unfit items are passed: these values were read well but are out of range.
    const ConfigCheck check =
        CheckDesktopConfig(config, c.withPrevious ? &previous : nullptr, c.route, L"here");
    c.expect(config);
    // The processor follows the stream's channels whatever the format became.
    EXPECT_EQ(config.AudioProcessorInfo.nearEndFormat.GetNumChans(), config.RtpAudioFormat.GetNumChans());
    EXPECT_FALSE(Media::WhyEngineCannotRun(config.RtpAudioFormat));
    const std::vector<std::wstring> lines = check.Lines(L"");
    // Values within their range, such as port 65535 or a queue of 1 ms, end here, as any change to
    // them would be a wrong refusal.
    if (!c.line) {
      EXPECT_FALSE(check.Changed()) << (lines.empty() ? "" : cmn::WideToUtf8(lines[0]));
      continue;
    }
    // Stops the test when there is no line, as the message below reads lines[0].
    ASSERT_FALSE(lines.empty());
    // A case can log several lines, as two bad ports do, and any of them may hold the expected
    // part.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
      return line.find(c.line) != std::wstring::npos;
    })) << cmn::WideToUtf8(lines[0]);
    // Checked once more, nothing is left to do.
    DesktopConfig again = config;
    // The result serves as its own previous record. If this changed anything, a corrected record
    // would be corrected and logged again the next time it is checked.
    EXPECT_FALSE(CheckDesktopConfig(again, &config, c.route, L"here").Changed());
  }
}

// A previous value out of range is no fallback: the field takes a new record's.
TEST(DesktopConfigCheck, APreviousValueOutOfRangeGivesWayToANewRecords) {
  DesktopConfig previous = Valid();
  previous.PlaybackQueueSizeMs = 20000;
  previous.RtpAudioFormat.SetNumChans(0);
  // The new record used as fallback takes this setting over, so the refused port must become the
  // plain one and not the secure one.
  previous.ServerSecureTCP = false;
  previous.ServerJsonPortA = 70000;
  // Both records now hold the same three bad values, so the previous one cannot supply a good one.
  DesktopConfig config = previous;
  const ConfigCheck check = CheckDesktopConfig(config, &previous, ConfigRoute::Write, L"here");
  EXPECT_EQ(config.PlaybackQueueSizeMs, 50u);
  EXPECT_EQ(config.ServerJsonPortA, kJsonPortPlain);
  EXPECT_EQ(config.RtpAudioFormat, media::AudioFormat(media::PCM16Fixed, 16000, 2));
  // One refusal each for the queue size, ServerJsonPortA and the format. ServerJsonPortB is within
  // range and is left alone.
  EXPECT_EQ(check.refusals.size(), 3u);
}

}  // namespace
