/*
 * Pins down which audio formats the client's engine accepts, then checks those answers against
 * sound actually carried. Small builders make a format and bend one codec setting at a time. The
 * first test compares the wording of WhyEngineCannotRun with a table, and the second compares the
 * rate EngineStreamFormat picks with the rate expected for a connection. The last test runs an
 * engine and a server peer over a pipe, stepping clock, server and devices by hand, and requires
 * that a tone gets through exactly where the check passed the format.
 */
#include "rtp_client/engine_formats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/string_utils.h"
#include "base_testing/wait_until.h"
#include "media/codec_parameters.h"
#include "media/compressed_pcm_parameters.h"
#include "media/g726_parameters.h"
#include "media/opus_parameters.h"
#include "rtp_client_testing/engine_fixture.h"
#include "rtp_client_testing/server_peer.h"

namespace Media {
namespace {

using namespace std::chrono_literals;
using media::AudioFormat;
using media::CodecParameters;

AudioFormat Pcm(media::AudioCodecType type, uint32_t rate, uint32_t channels) {
  return AudioFormat(type, rate, channels);
}

// A codec's format with its default settings, changed by `edit`.
AudioFormat Coded(media::AudioCodecType type, uint32_t rate, uint32_t channels,
                  const std::function<void(CodecParameters&)>& edit = {}) {
  // The edit is applied before the AudioFormat is built, so the format carries the changed
  // settings however it keeps the parameters.
  std::shared_ptr<CodecParameters> params = media::CreateCodecParameters(type);
  // An empty std::function throws when called, so the default argument has to be skipped here.
  if (edit) edit(*params);
  return AudioFormat(type, rate, channels, params);
}

// This and the next setters dereference the codec-specific view without a test, so each must be
// paired with a format of its own codec.
void NoOpusRoom(CodecParameters& p) { p.AsOpus()->MaxEncodedLength = 0; }
void OpusAtMax(CodecParameters& p) { p.AsOpus()->Bitrate = media::kOpusBitrateMax; }
// The value comes first and the parameters last, so std::bind can fix the value and leave `_1` for
// the object Coded passes in.
void GateAt(float db, CodecParameters& p) { p.AsCompressedPcm()->ThresholdDb = db; }
// The table's 268435457 ms is 2^28 + 1. At 16 samples per ms that is 2^32 + 16, which 32-bit
// arithmetic would wrap to 16 samples, a packet of 1 ms. The row therefore expects the answer for
// too long a packet, which a wrapped product would miss.
void FrameOf(uint32_t ms, CodecParameters& p) { p.AsCompressedPcm()->FrameLengthMs = ms; }
void TinyFrames(CodecParameters& p) { p.AsCompressedPcm()->MaxEncodedLength = 3; }
void RoomForOneMonoSample(CodecParameters& p) { p.AsCompressedPcm()->MaxEncodedLength = 5; }
void G726Frame(uint32_t samples, CodecParameters& p) { p.AsG726()->FrameSizeSamples = samples; }
void OpusFrame(int32_t frame, CodecParameters& p) { p.AsOpus()->FrameSize = frame; }
void OpusAnyFrame(CodecParameters& p) { p.AsOpus()->FrameSize = media::OpusFrameDefault; }

// Null marks a format that runs, so the loops test the pointer itself; a refusal needs a non-null
// pointer, whatever its text.
constexpr const wchar_t* kRuns = nullptr;
// Used only where the text is not compared, in the test that carries a tone.
constexpr const wchar_t* kRefused = L"";  // for whatever reason
// The limits are spelled out here, not taken from kMinEngineSamplingRate and
// kMaxEngineSamplingRate. A change to those constants needs this text and the boundary rows
// changed too.
constexpr const wchar_t* kRate = L"a sampling rate outside 8000 to 192000 Hz";
constexpr const wchar_t* kChannels = L"channels other than 1 or 2";
constexpr const wchar_t* kNoPayloadType = L"no RTP payload type";

// The name and the reason are borrowed pointers, so give them string literals or other text that
// outlives the table.
struct Case {
  const char* name;
  AudioFormat format;
  const wchar_t* why;  // kRuns: it runs
};

// Each format as the engine's own coders and packet paths take it: what runs, and why the rest does not.
TEST(EngineFormats, TheEnginesCodersAndPacketPathsJudgeEachFormat) {
  using namespace std::placeholders;
  // Rows sit on both sides of a limit: 7999 and 8000 Hz, 192000 and 192001 Hz, 120 and 121 ms.
  // Where a format has several faults, the row also fixes which one is reported: G.726 without
  // settings must answer with the payload type, while Opus without settings must name the
  // settings.
  const Case cases[] = {
      {"PCM at 1 Hz", Pcm(media::PCM16Fixed, 1, 2), kRate},
      {"PCM at 10 Hz", Pcm(media::PCM16Fixed, 10, 2), kRate},
      {"PCM at 7999 Hz", Pcm(media::PCM16Fixed, 7999, 2), kRate},
      {"PCM at 8000 Hz", Pcm(media::PCM16Fixed, 8000, 2), kRuns},
      {"PCM at 192000 Hz", Pcm(media::PCM32Float, 192000, 2), kRuns},
      {"PCM at 192001 Hz", Pcm(media::PCM16Fixed, 192001, 2), kRate},
      {"no channels", Pcm(media::PCM16Fixed, 16000, 0), kChannels},
      {"one channel", Pcm(media::PCM24Fixed, 16000, 1), kRuns},
      {"two channels", Pcm(media::PCM16Fixed, 48000, 2), kRuns},
      {"three channels", Pcm(media::PCM16Fixed, 16000, 3), kChannels},
      {"8-bit PCM", Pcm(media::PCM8FixedU, 16000, 2), L"a codec the client does not run"},
      {"planar PCM", Pcm(media::PCM32FloatP, 48000, 2), kRuns},
      {"no codec", Pcm(media::AudioCodecUndefined, 16000, 2), L"no known codec"},
      {"a codec number past the last", Pcm(media::AudioCodecType(31), 16000, 2), L"no known codec"},
      {"a codec without coders", Pcm(media::AAC, 48000, 2), L"a codec the client does not run"},
      {"MPEG", Coded(media::MP3, 48000, 2), kNoPayloadType},

      {"Opus", Coded(media::OPUS, 48000, 2), kRuns},
      {"Opus of any frame up to its longest", Coded(media::OPUS, 16000, 1, OpusAnyFrame), kRuns},
      {"Opus of 120 ms frames", Coded(media::OPUS, 24000, 2, std::bind(OpusFrame, media::OpusFrame120, _1)),
       kRuns},
      {"Opus without settings", AudioFormat(media::OPUS, 16000, 1), L"no codec settings"},
      {"Opus at a rate it does not code", Coded(media::OPUS, 44100, 2), L"a format the OPUS encoder refuses"},
      {"Opus at its \"Max\" bit rate", Coded(media::OPUS, 48000, 2, OpusAtMax),
       L"codec settings that fail their check"},
      {"Opus with no room for a frame", Coded(media::OPUS, 48000, 2, NoOpusRoom),
       L"frames the OPUS encoder cannot code into packets of 0 bytes"},

      {"compressed PCM", Coded(media::CompressedPCM, 48000, 2), kRuns},
      {"compressed PCM at 44100 Hz", Coded(media::CompressedPCM, 44100, 2),
       L"codec settings that fail their check"},
      {"compressed PCM, a gate at the float's largest",
       Coded(media::CompressedPCM, 16000, 1, std::bind(GateAt, std::numeric_limits<float>::max(), _1)),
       L"a format the CompressedPCM encoder refuses"},
      {"compressed PCM, a gate above -6 dB",
       Coded(media::CompressedPCM, 16000, 1, std::bind(GateAt, 0.0f, _1)),
       L"a format the CompressedPCM encoder refuses"},
      {"compressed PCM, a gate at -130 dB",
       Coded(media::CompressedPCM, 16000, 1, std::bind(GateAt, -130.0f, _1)), kRuns},
      {"compressed PCM without frames", Coded(media::CompressedPCM, 48000, 2, std::bind(FrameOf, 0, _1)),
       L"no packet length"},
      {"compressed PCM, frames of 120 ms", Coded(media::CompressedPCM, 48000, 2, std::bind(FrameOf, 120, _1)),
       kRuns},
      {"compressed PCM, frames of 121 ms", Coded(media::CompressedPCM, 16000, 2, std::bind(FrameOf, 121, _1)),
       L"packets longer than 120 ms"},
      {"compressed PCM, frames past 32 bits of samples",
       Coded(media::CompressedPCM, 16000, 1, std::bind(FrameOf, 268435457, _1)),
       L"packets longer than 120 ms"},
      {"compressed PCM, frames of 3 bytes", Coded(media::CompressedPCM, 48000, 2, TinyFrames),
       L"codec settings that fail their check"},
      // Room for one sample of one channel in each packet: mono runs, stereo fails its settings.
      {"compressed PCM, packets of 5 bytes in mono",
       Coded(media::CompressedPCM, 16000, 1, RoomForOneMonoSample), kRuns},
      {"compressed PCM, packets of 5 bytes in stereo",
       Coded(media::CompressedPCM, 16000, 2, RoomForOneMonoSample), L"codec settings that fail their check"},

      // No payload type is G.726's, and the client names none: its receiver would drop every packet.
      {"G.726", Coded(media::G726, 8000, 1), kNoPayloadType},
      {"G.726 without settings", AudioFormat(media::G726, 8000, 1), kNoPayloadType},
      {"G.726 with a frame of 160", Coded(media::G726, 8000, 1, std::bind(G726Frame, 160, _1)),
       kNoPayloadType},
      {"G.726 at 16000 Hz", Coded(media::G726, 16000, 1), kNoPayloadType},
      {"G.726 in stereo", Coded(media::G726, 8000, 2), kNoPayloadType},
      {"G.726, a frame past 32 bits of bytes",
       Coded(media::G726, 8000, 1, std::bind(G726Frame, UINT32_MAX, _1)), kNoPayloadType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::wstring> why = WhyEngineCannotRun(c.format);
    if (!c.why) {
      // The reason is turned into UTF-8 because the failure message is a narrow stream; value_or
      // keeps the expression valid when there is no reason.
      EXPECT_FALSE(why) << cmn::WideToUtf8(why.value_or(L""));
      continue;
    }
    // ASSERT, not EXPECT: dereferencing an empty optional below would be undefined. A failure here
    // ends the whole test, so later rows are not tried.
    ASSERT_TRUE(why);
    // Compares the characters, not the pointers, so any rewording of a reason in the engine must
    // be repeated in the table.
    EXPECT_EQ(*why, c.why);
  }
}

// The stream a connection's rate opens for a configured format: the connection's rate where the
// format runs there, else the configured format's own.
TEST(EngineFormats, TheStreamRunsAtTheConnectionsRateWhereTheFormatRunsThere) {
  // Opus configured at 16000 Hz moves to 48000 on a 48000 Hz connection, but stays at 16000 on a
  // 44100 Hz one, a rate the first test shows its encoder refusing.
  const struct {
    const char* name;
    AudioFormat configured;
    uint32_t connectionRate;
    uint32_t runsAt;
  } cases[] = {
      {"PCM at 44100 Hz", Pcm(media::PCM16Fixed, 16000, 2), 44100, 44100},
      {"Opus at 48000 Hz", Coded(media::OPUS, 16000, 2), 48000, 48000},
      {"Opus at 44100 Hz", Coded(media::OPUS, 16000, 2), 44100, 16000},
      {"Opus at 22050 Hz", Coded(media::OPUS, 48000, 1), 22050, 48000},
      {"compressed PCM at 44100 Hz", Coded(media::CompressedPCM, 16000, 2), 44100, 16000},
      {"Opus at its own rate", Coded(media::OPUS, 24000, 2), 24000, 24000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EngineStream stream = EngineStreamFormat(c.configured, c.connectionRate);
    EXPECT_EQ(stream.format.GetSampleFreq(), c.runsAt);
    EXPECT_EQ(stream.format.GetCodecType(), c.configured.GetCodecType());
    // Holds for the fallback as well, because the configured formats in this table run at their
    // own rates.
    EXPECT_FALSE(WhyEngineCannotRun(stream.format));
    // A reason must be present exactly when the connection's rate was not taken: set for 44100
    // answered with 16000, empty for 24000 answered with 24000.
    EXPECT_EQ(stream.whyNotConnectionRate.has_value(), c.runsAt != c.connectionRate);
  }
}

// The answer is what the engine meets: a format passed carries a tone both ways between the engine
// and a server running the same format, a format refused carries none.
class EngineFormatsAgreeTest : public rtp_client_testing::EngineFixture {
 protected:
  // With manual pacing the device blocks are moved by the Step calls in Carried, which keeps them
  // in proportion to the clock advanced there.
  EngineFormatsAgreeTest() : EngineFixture(testing_support::FakeWaveBackend::Pacing::Manual) {}

  // The two directions' tones after half a second, each as heard or not. The server moves 10 ms at a
  // time; the engine's devices move a block of the stream's packet length whenever one is due.
  std::pair<bool, bool> Carried(const AudioFormat& format) {
    // One fixture serves the whole table, so samples left from the previous format could pass for
    // this one's tone.
    played_.Clear();
    auto engine = MakePipeEngine();
    rtp_client_testing::ServerPeer server(registry_, net_, 440, format.GetSampleFreq(), clock_);
    // A server whose own coders refuse the format carries nothing either.
    const bool serving = server.Start(PipeParams(false, format), false);
    // The result is deliberately not asserted: refused formats come through here too, and the
    // verdict rests on the tones.
    ErrInfo reset = engine->ResetRtp(PipeParams(true, format));
    reset.SetChecked();
    Network::RtpTransportContext stream = PipeParams(true, format);
    // Completes the stream as the engine does, so that a format without a packet length is stepped
    // in the same 10 ms blocks.
    CompleteEngineStream(stream);
    // Frames of 40 ms at 16000 Hz are 640 samples, giving 40000 us. The product is taken in 64
    // bits because 120 ms at 48000 Hz, 5760 samples, times 1000000 no longer fits in 32. The
    // result must be positive, or the device loop would not advance.
    const int64_t blockUs = int64_t{stream.GetPacketSamplesOrTenMs()} * 1000000 / format.GetSampleFreq();
    int64_t deviceUs = 0;
    for (int64_t serverUs = 10000; serverUs <= 500000; serverUs += 10000) {
      clock_.Advance(10ms);
      if (serving) server.Block();
      // Runs a device block only once its full length has passed. With 40 ms blocks the first
      // falls due at the fourth server step, and 12 complete within the 500 ms.
      for (; deviceUs + blockUs <= serverUs; deviceUs += blockUs) {
        // A device queues its block again once the engine has filled (or taken) it.
        const int queued = backend_.backend->GetStats().addBuffers;
        backend_.backend->Step(media::AudioDeviceType::Capture, 1);
        backend_.backend->Step(media::AudioDeviceType::Playback, 1);
        // Two more buffers are awaited, one for capture and one for playback. This applies to
        // refused formats too: their devices must keep running even though no tone passes.
        if (!testing_support::WaitUntil(
                [&] { return backend_.backend->GetStats().addBuffers >= queued + 2; })) {
          ADD_FAILURE() << "the devices stopped at " << deviceUs << " us";
          // Two false values alone would look like a correct refusal; the failure recorded above
          // is what makes the test fail.
          return {};
        }
      }
    }
    // Both ends are stopped before the samples are read, so the peaks are taken from finished
    // recordings.
    engine->Stop(false);
    server.Stop();
    const std::vector<float> heard = server.heard.Samples(), played = played_.Samples();
    // The order is what the caller unpacks: first what the server heard from the engine, then what
    // the engine played.
    return {rtp_client_testing::Peak(heard, heard.size() / 2) > 0.2f,
            rtp_client_testing::Peak(played, played.size() / 2) > 0.2f};
  }
};

TEST_F(EngineFormatsAgreeTest, WhatIsPassedCarriesTheVoiceAndWhatIsRefusedDoesNot) {
  const Case cases[] = {
      {"PCM", Pcm(media::PCM16Fixed, 16000, 1), kRuns},
      {"Opus", Coded(media::OPUS, 48000, 1), kRuns},
      {"Opus with no room for a frame", Coded(media::OPUS, 48000, 1, NoOpusRoom), kRefused},
      {"compressed PCM", Coded(media::CompressedPCM, 16000, 1), kRuns},
      // Its frame is its packet: the receive queue holds three whatever the delays asked for.
      {"compressed PCM, frames of 40 ms",
       Coded(media::CompressedPCM, 16000, 1, [](CodecParameters& p) { FrameOf(40, p); }), kRuns},
      {"compressed PCM, a gate above -6 dB",
       Coded(media::CompressedPCM, 16000, 1, [](CodecParameters& p) { GateAt(0.0f, p); }), kRefused},
      {"G.726", Coded(media::G726, 8000, 1, [](CodecParameters& p) { G726Frame(160, p); }), kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool runs = !WhyEngineCannotRun(c.format);
    // Checks the table against the verdict first, so a wrong expectation is told apart from a
    // disagreement with the engine below.
    EXPECT_EQ(runs, !c.why);
    const auto [up, down] = Carried(c.format);
    // Compared with the verdict rather than the table, since the agreement of check and engine is
    // what is tested. Each direction is checked separately, so a format that carries only one way
    // fails.
    EXPECT_EQ(up, runs) << log_->Dump();
    EXPECT_EQ(down, runs);
  }
}

}  // namespace
}  // namespace Media
