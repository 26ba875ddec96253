/*
 * Drives the ASIO host through a loopback driver and checks what reaches the driver's buffers, the
 * capture sinks, the playback sources and the log. A typical test edits config, calls InitHost,
 * registers callbacks, starts the host and then steps the driver one switch at a time, which makes
 * the results exact. The half a switch will use has to be read with NextHalf before Step. Only the
 * real-time test lets the driver's own thread do the switching.
 */
#include "audiodev/audio_device_asio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "audiodev_testing/asio_host_fixture.h"
#include "base_testing/wait_until.h"

namespace media {
namespace {

using testing_support::AsioHostFixture;

AudioFormat Float(uint32_t rate, uint32_t channels) { return AudioFormat(PCM32Float, rate, channels); }

// Adds a recording sink and typed access to driver buffers to the fixture that supplies config,
// driver, host and log.
class AsioHostTest : public AsioHostFixture {
 protected:
  // Every sink call's floats, in order.
  void RecordSink() {
    // The id -1 asks for a new entry. sinkCalls and sinkBytes accumulate over the test, while
    // captured is replaced at each call and so holds the latest switch only.
    host->SetCaptureSink(
        [this](uint8_t* data, size_t bytes) {
          sinkCalls++;
          sinkBytes.push_back(bytes);
          const float* f = reinterpret_cast<const float*>(data);
          captured.assign(f, f + bytes / sizeof(float));
        },
        -1);
  }
  // Reads one driver sample in the driver's own type. T must match the channel's configured type,
  // since its size sets the frame offset: frame 5 of an int16_t channel lies at byte 10. The copy
  // avoids alignment and aliasing trouble.
  template <class T>
  T Sample(bool input, int channel, int half, int frame) const {
    T v;
    std::memcpy(&v, static_cast<uint8_t*>(driver.Buffer(input, channel, half)) + frame * sizeof(T), sizeof v);
    return v;
  }

  int sinkCalls = 0;
  std::vector<size_t> sinkBytes;
  std::vector<float> captured;
};

// A rate the host accepts is used as reported, without a call to set it; any other is replaced by
// 44100 with exactly one call. 96000 is still accepted and 192000 is not. NaN has its own case
// because each ordered comparison with it is false, so a range check written the wrong way round
// would let it through.
TEST_F(AsioHostTest, DriverRatesOutsideTheRangeAreSetTo44100) {
  struct Case {
    double reported;
    int64_t used;
    bool set;
  };
  const Case cases[] = {{0.0, 44100, true},
                        {-1.0, 44100, true},
                        {std::numeric_limits<double>::quiet_NaN(), 44100, true},
                        {192000.0, 44100, true},
                        {96000.0, 96000, false},
                        {48000.0, 48000, false}};
  for (const Case& c : cases) {
    config.sampleRate = c.reported;
    ASSERT_TRUE(InitHost(Float(c.used, 2))) << c.reported;
    EXPECT_EQ(host->GetSampleRate(), c.used) << c.reported;
    EXPECT_EQ(driver.Counters().setRateCalls, c.set ? 1 : 0) << c.reported;
    host->Deinit();
    EXPECT_FALSE(host->IsInitialized());
  }
}

// A request of 0 takes the driver's preferred size. Other requests must lie within the driver's
// limits of 32 to 4096 frames, so 16 fails below them and 5000 above.
TEST_F(AsioHostTest, BufferSizeRequestsAndChannelCounts) {
  ASSERT_TRUE(InitHost(Float(44100, 2), 0));
  EXPECT_EQ(host->GetBufferFrames(), 256u);  // the driver's preferred size
  host->Deinit();

  for (uint32_t request : {16u, 5000u}) {
    EXPECT_FALSE(InitHost(Float(44100, 2), request));
    EXPECT_FALSE(host->IsInitialized());
    const std::wstring line = L"AudioDeviceAsio: Init Failed: _periodReqSizeSamples=" + std::to_wstring(request) +
                              L", minSize=32, maxSize=4096";
    EXPECT_TRUE(log->Contains(line)) << log->Dump();
    // The failed Init undid the driver's initialisation.
    EXPECT_EQ(driver.Counters().exits, 1);
  }

  config.inputs = 250;
  ASSERT_TRUE(InitHost(Float(44100, 2), 64));
  // Of the 250 inputs only 200 get a buffer; the other 2 buffers belong to the outputs.
  EXPECT_EQ(driver.Counters().createdBuffers, 200 + 2);
  EXPECT_EQ(host->GetBufferFrames(), 64u);
}

TEST_F(AsioHostTest, AFailedInitUndoesTheLoadAndCountsNoUser) {
  // The loop walks over pointers to the config's failure switches, so each pass breaks a different
  // stage of Init.
  for (int32_t AsioLoopbackConfig::*fail :
       {&AsioLoopbackConfig::failInit, &AsioLoopbackConfig::failCreateBuffers, &AsioLoopbackConfig::failStart}) {
    // Starting from the defaults again clears the switch of the previous pass, leaving a single
    // stage failing.
    config = driver.Defaults();
    config.*fail = 1;
    EXPECT_FALSE(InitHost(Float(44100, 2)));
    EXPECT_FALSE(host->IsInitialized());
    const AsioLoopbackCounters counters = driver.Counters();
    EXPECT_EQ(counters.inits, 1);
    // A driver whose own init failed has nothing to undo; after the later failures its exit must
    // run once.
    EXPECT_EQ(counters.exits, config.failInit ? 0 : 1);
    EXPECT_EQ(counters.threadRunning, 0);
  }
  // Nothing counted: one Init and one Deinit take the driver down again.
  config = driver.Defaults();
  // Had a failed Init been counted as a user, the single Deinit below would leave the host
  // initialized.
  ASSERT_TRUE(InitHost(Float(44100, 2)));
  host->Deinit();
  EXPECT_FALSE(host->IsInitialized());
  EXPECT_TRUE(log->Contains(L"ASIO Deinit: orv-loopback"));
}

TEST_F(AsioHostTest, MissingDriverFailsWithALogLine) {
  EXPECT_FALSE(host->Init(L"no-such-driver", Float(44100, 2), 256));
  EXPECT_TRUE(log->Contains(L"AudioDeviceAsio: load driver failed"));
  EXPECT_TRUE(log->Contains(L"AudioDeviceAsio: driver refused: no driver file 'no-such-driver'"));
  EXPECT_FALSE(host->IsInitialized());
}

// The host has one driver and one format at a time. A later Init with the same driver name
// succeeds but its format and buffer size are ignored; another driver name is refused.
TEST_F(AsioHostTest, SecondInitSharesTheDriverAndKeepsTheFirstFormat) {
  ASSERT_TRUE(InitHost(Float(44100, 2), 128));
  EXPECT_TRUE(host->Init(kDriverName, Float(48000, 1), 512));
  EXPECT_FALSE(host->Init(L"another", Float(44100, 2), 128));
  EXPECT_EQ(host->GetBufferFrames(), 128u);
  RecordSink();
  ASSERT_TRUE(host->Start());
  ASSERT_TRUE(driver.Step(2));
  // Two channels of 4-byte floats over 128 frames make 1024 bytes per switch, the first Init's
  // layout. The second Init's mono format with 512 frames would have given 2048.
  EXPECT_EQ(sinkBytes, (std::vector<size_t>{2 * 4 * 128, 2 * 4 * 128}));
  host->Stop();
  // Two Inits succeeded and the refused one did not count, so it takes exactly two Deinits to take
  // the host down.
  host->Deinit();
  EXPECT_TRUE(host->IsInitialized());  // one user left
  host->Deinit();
  EXPECT_FALSE(host->IsInitialized());
}

// Every converted type, from the driver's inputs to float and from float to the driver's outputs.
TEST_F(AsioHostTest, ConvertedSampleTypesRoundTrip) {
  const ASIOSampleType types[] = {ASIOSTInt16LSB, ASIOSTInt24LSB, ASIOSTInt32LSB, ASIOSTFloat32LSB,
                                  ASIOSTFloat64LSB};
  constexpr int kCh = 5;
  constexpr int kC = 64;
  config.inputs = config.outputs = kCh;
  // Without the loopback the inputs hold what the test writes instead of what was played.
  config.loopback = 0;
  for (int i = 0; i < kCh; ++i) config.inputTypes[i] = config.outputTypes[i] = types[i];
  ASSERT_TRUE(InitHost(Float(44100, kCh), kC));
  std::vector<float> played;
  RecordSink();
  host->SetPlaybackSource(
      [&](uint8_t* data, size_t bytes) {
        std::memset(data, 0, bytes);
        // During the first switch nothing has been captured yet, so the source delivers silence.
        if (!played.empty()) std::memcpy(data, played.data(), std::min(bytes, played.size() * sizeof(float)));
        return bytes;
      },
      -1);
  ASSERT_TRUE(host->Start());

  // The fixed seed makes a failure repeatable.
  std::mt19937 random(7);
  std::vector<int16_t> i16(kC);
  std::vector<int32_t> i24(kC), i32(kC);
  std::vector<float> f32(kC);
  std::vector<double> f64(kC);
  for (int n = 0; n < kC; ++n) {
    i16[n] = static_cast<int16_t>(n == 0 ? -32768 : n == 1 ? 32767 : random());
    // The first two frames are the extremes -8388608 and 8388607, where scaling or clipping errors
    // show; the rest are spread over the whole 24-bit range.
    i24[n] = n == 0 ? -(1 << 23) : n == 1 ? (1 << 23) - 1 : static_cast<int32_t>(random() % (1 << 24)) - (1 << 23);
    i32[n] = static_cast<int32_t>(random());
    f32[n] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
    f64[n] = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
  }
  // Taken before Step, because the inputs must be written into the half that the coming switch
  // reads.
  const int in = driver.NextHalf();
  auto* p24 = static_cast<uint8_t*>(driver.Buffer(true, 1, in));
  // Packs each value into three bytes, lowest first: -2 becomes FE FF FF.
  for (int n = 0; n < kC; ++n)
    for (int b = 0; b < 3; ++b) p24[3 * n + b] = static_cast<uint8_t>(static_cast<uint32_t>(i24[n]) >> (8 * b));
  std::memcpy(driver.Buffer(true, 0, in), i16.data(), kC * 2);
  std::memcpy(driver.Buffer(true, 2, in), i32.data(), kC * 4);
  std::memcpy(driver.Buffer(true, 3, in), f32.data(), kC * 4);
  std::memcpy(driver.Buffer(true, 4, in), f64.data(), kC * 8);
  ASSERT_TRUE(driver.Step());
  ASSERT_EQ(captured.size(), size_t{kCh * kC});
  played = captured;  // the next switch plays what was captured
  // The second switch writes a different half from the one filled above, so it is asked for again
  // before stepping.
  const int out = driver.NextHalf();
  ASSERT_TRUE(driver.Step());

  for (int n = 0; n < kC; ++n) {
    EXPECT_EQ(Sample<int16_t>(false, 0, out, n), i16[n]) << n;
    const auto* q = static_cast<const uint8_t*>(driver.Buffer(false, 1, out)) + 3 * n;
    // The three bytes go into the top of a 32-bit word and the signed shift brings the sign down
    // with them: FE FF FF becomes 0xFFFFFE00, then -2.
    const int32_t got24 = static_cast<int32_t>(uint32_t{q[0]} << 8 | uint32_t{q[1]} << 16 | uint32_t{q[2]} << 24) >> 8;
    EXPECT_EQ(got24, i24[n]) << n;
    // A float has 24 significant bits, so 16-bit and 24-bit samples can return exactly but 32-bit
    // ones cannot. Near full scale neighbouring floats lie 128 apart in these units, and 256
    // leaves room for rounding.
    EXPECT_NEAR(static_cast<double>(Sample<int32_t>(false, 2, out, n)), i32[n], 256.0) << n;
    EXPECT_EQ(Sample<float>(false, 3, out, n), f32[n]) << n;
    // Rounding a double below 1.0 to float costs at most about 3e-8, which the tolerance covers.
    EXPECT_NEAR(Sample<double>(false, 4, out, n), f64[n], 1e-7) << n;
  }
}

// Outputs of the types the host does not convert: zeroed or left alone, running or not.
TEST_F(AsioHostTest, UnconvertedOutputsAreZeroedOrLeftAlone) {
  struct Case {
    ASIOSampleType type;
    int bytes;  // driver bytes per frame
    bool zeroed;
  };
  const Case cases[] = {{ASIOSTInt16MSB, 2, true},   {ASIOSTInt24MSB, 3, true},   {ASIOSTFloat64MSB, 8, true},
                        {ASIOSTInt32MSB24, 4, true}, {ASIOSTInt32LSB16, 4, true}, {ASIOSTInt32LSB24, 4, true},
                        {ASIOSTDSDInt8LSB1, 1, false}, {ASIOSTDSDInt8NER8, 1, false}, {99, 4, false}};
  constexpr int kN = static_cast<int>(std::size(cases));
  constexpr int kC = 32;
  config.outputs = kN;
  config.inputs = 1;
  // Each case gets an output channel of its own, so one switch tests them all.
  for (int i = 0; i < kN; ++i) config.outputTypes[i] = cases[i].type;
  ASSERT_TRUE(InitHost(Float(44100, kN), kC));
  host->SetPlaybackSource(
      [](uint8_t* data, size_t bytes) {
        // A non-zero signal, so an output that did receive samples could not pass for a zeroed
        // one.
        std::fill_n(reinterpret_cast<float*>(data), bytes / sizeof(float), 0.5f);
        return bytes;
      },
      -1);
  for (bool running : {false, true}) {
    if (running) {
      ASSERT_TRUE(host->Start());
    }
    const int half = driver.NextHalf();
    // The 0xAB pattern tells the two results apart: zeroed outputs lose it, and outputs left alone
    // keep every byte.
    for (int i = 0; i < kN; ++i) std::memset(driver.Buffer(false, i, half), 0xAB, kC * cases[i].bytes);
    ASSERT_TRUE(driver.Step());
    for (int i = 0; i < kN; ++i) {
      const auto* p = static_cast<const uint8_t*>(driver.Buffer(false, i, half));
      const uint8_t want = cases[i].zeroed ? 0 : 0xAB;
      for (int b = 0; b < kC * cases[i].bytes; ++b) ASSERT_EQ(p[b], want) << i << " running " << running;
    }
  }
}

TEST_F(AsioHostTest, SourcesAreSummedAndTheOutputsSilentWithoutSourcesOrWhileStopped) {
  config.outputTypes[0] = config.outputTypes[1] = ASIOSTFloat32LSB;
  config.loopback = 0;
  ASSERT_TRUE(InitHost(Float(44100, 2), 32));
  RecordSink();
  auto constant = [](float value) {
    return [value](uint8_t* data, size_t bytes) {
      std::fill_n(reinterpret_cast<float*>(data), bytes / sizeof(float), value);
      return bytes;
    };
  };
  // The two values are exact in binary, as are their sums, so the mixed outputs can be compared
  // for equality.
  const int32_t a = host->SetPlaybackSource(constant(0.25f), -1);
  const int32_t b = host->SetPlaybackSource(constant(0.5f), -1);
  EXPECT_NE(a, b);
  // An id that was not handed out is refused rather than turned into a new entry.
  EXPECT_EQ(host->SetPlaybackSource(constant(0.5f), 77), -1);

  // Not running: outputs in the ranges carry zeros, the others keep their bytes; no sink is called.
  host->SetOutputChannels({{1, 1}});
  int half = driver.NextHalf();
  // 9.0 is a marker no source produces: finding it after the switch proves that the host did not
  // write there.
  std::fill_n(static_cast<float*>(driver.Buffer(false, 0, half)), 32, 9.0f);
  std::fill_n(static_cast<float*>(driver.Buffer(false, 1, half)), 32, 9.0f);
  ASSERT_TRUE(driver.Step());
  EXPECT_EQ(Sample<float>(false, 0, half, 5), 9.0f);
  EXPECT_EQ(Sample<float>(false, 1, half, 5), 0.0f);
  EXPECT_EQ(sinkCalls, 0);

  // An empty list drops the restriction to output 1, so both outputs are fed again.
  host->SetOutputChannels({});
  ASSERT_TRUE(host->Start());
  half = driver.NextHalf();
  ASSERT_TRUE(driver.Step());
  // 0.25 + 0.5 from the two sources.
  EXPECT_EQ(Sample<float>(false, 0, half, 5), 0.75f);
  EXPECT_EQ(Sample<float>(false, 1, half, 31), 0.75f);
  EXPECT_EQ(sinkCalls, 1);

  EXPECT_EQ(host->SetPlaybackSource(constant(0.125f), b), b);  // replaces
  half = driver.NextHalf();
  ASSERT_TRUE(driver.Step());
  // Source b now gives 0.125 in place of its 0.5, so the sum is 0.25 + 0.125.
  EXPECT_EQ(Sample<float>(false, 0, half, 0), 0.375f);

  host->RemovePlaybackSource(a);
  host->RemovePlaybackSource(b);
  half = driver.NextHalf();
  ASSERT_TRUE(driver.Step());
  // The host is still running, but with no source left it must write silence rather than leave the
  // previous mix in the buffer.
  EXPECT_EQ(Sample<float>(false, 0, half, 0), 0.0f);
}

// A range list wider than the format fills the format's positions and leaves the rest alone.
TEST_F(AsioHostTest, ChannelRangesPickTheDriverChannels) {
  config.inputs = config.outputs = 6;
  for (int i = 0; i < 6; ++i) config.outputTypes[i] = config.inputTypes[i] = ASIOSTFloat32LSB;
  config.loopback = 0;
  ASSERT_TRUE(InitHost(Float(44100, 2), 32));
  // Selects inputs 1, 3, 4 and 5 for a format with two channels, so inputs 4 and 5 find no
  // position left.
  host->SetInputChannels({{1, 1}, {3, 5}});
  // Listed out of order on purpose. Taken in driver order the selection is 0, 4, 5, so output 0
  // gets the first position, 4 the second, and 5 nothing.
  host->SetOutputChannels({{4, 5}, {0, 0}});
  RecordSink();
  host->SetPlaybackSource(
      [](uint8_t* data, size_t bytes) {
        auto* f = reinterpret_cast<float*>(data);
        // Samples are interleaved: even indexes belong to the first position and carry 0.25, odd
        // ones to the second and carry 0.5.
        for (size_t i = 0; i < bytes / sizeof(float); ++i) f[i] = i % 2 ? 0.5f : 0.25f;
        return bytes;
      },
      -1);
  ASSERT_TRUE(host->Start());
  const int half = driver.NextHalf();
  for (int i = 0; i < 6; ++i) {
    // Each input carries its own number times 0.01, so a captured value names the channel it came
    // from.
    std::fill_n(static_cast<float*>(driver.Buffer(true, i, half)), 32, 0.01f * i);
    std::fill_n(static_cast<float*>(driver.Buffer(false, i, half)), 32, 9.0f);
  }
  ASSERT_TRUE(driver.Step());
  // Inputs 1 and 3 fill the two positions.
  ASSERT_EQ(captured.size(), 64u);
  EXPECT_EQ(captured[0], 0.01f);
  EXPECT_EQ(captured[1], 0.03f);
  // Outputs 0 and 4 take the two positions (in driver order); 1, 2, 3 and 5 are left alone.
  EXPECT_EQ(Sample<float>(false, 0, half, 3), 0.25f);
  EXPECT_EQ(Sample<float>(false, 4, half, 3), 0.5f);
  for (int i : {1, 2, 3, 5}) EXPECT_EQ(Sample<float>(false, i, half, 3), 9.0f) << i;
}

TEST_F(AsioHostTest, LogsTheChannelTableAndTheLifeCycle) {
  // The channel table is logged only while this stream is enabled; the test after this one checks
  // the other side.
  log->EnableStream(L"AudioDeviceAsio");
  config.inputs = 1;
  config.outputs = 1;
  config.outputTypes[0] = ASIOSTFloat64LSB;
  ASSERT_TRUE(InitHost(Float(44100, 1)));
  EXPECT_TRUE(log->Contains(L"AudioDeviceAsio: ASIO Channel info:\nIn \t0 \tLoop In 0;\t Active\t ASIOSTInt32LSB\n"
                            L"Out \t0 \tLoop Out 0;\t Active\t ASIOSTFloat64LSB\n"))
      << log->Dump();
  EXPECT_TRUE(log->Contains(
      L"AudioDeviceAsio: ASIO Init: orv-loopback; input channels: 1; output channels: 1; sample rate: 44100.000000"));
  host->Deinit();
  const std::vector<std::wstring> lines = log->Lines();
  auto at = [&](const std::wstring& text) {
    // A text that is missing gives lines.size(), not an error, so the last comparison below is
    // what proves presence.
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  // host->Start is not called in this test: Init itself starts the driver, and Deinit stops it
  // before taking it down.
  EXPECT_LT(at(L"ASIO Start: orv-loopback"), at(L"ASIO Stop: orv-loopback"));
  EXPECT_LT(at(L"ASIO Stop: orv-loopback"), at(L"ASIO Deinit: orv-loopback"));
  // The index chain Start < Stop < Deinit < size holds only if all three lines were logged.
  EXPECT_LT(at(L"ASIO Deinit: orv-loopback"), static_cast<long>(lines.size()));
}

TEST_F(AsioHostTest, TheChannelTableNeedsItsStream) {
  ASSERT_TRUE(InitHost(Float(44100, 2)));
  EXPECT_FALSE(log->Contains(L"ASIO Channel info"));
}

// Calls the driver's message callback directly, without a host or a driver.
TEST(AsioMessageTest, AnswersByTheTable) {
  struct Case {
    long selector, value, answer;
  };
  // For kAsioSelectorSupported the value is the selector being asked about, and the answer is 1 or
  // 0. The unknown selector 42 is answered with 0.
  const Case cases[] = {{kAsioSelectorSupported, 2, 1}, {kAsioSelectorSupported, 3, 1},
                        {kAsioSelectorSupported, 4, 0}, {kAsioSelectorSupported, 5, 1},
                        {kAsioSelectorSupported, 8, 1}, {kAsioSelectorSupported, 9, 0},
                        {kAsioSelectorSupported, 10, 1}, {kAsioEngineVersion, 0, 2},
                        {kAsioResetRequest, 0, 1},       {kAsioBufferSizeChange, 0, 0},
                        {kAsioResyncRequest, 0, 1},      {kAsioLatenciesChanged, 0, 1},
                        {kAsioSupportsTimeInfo, 0, 1},   {kAsioSupportsTimeCode, 0, 0},
                        {42, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(AsioMessage(c.selector, c.value, nullptr, nullptr), c.answer) << c.selector << "/" << c.value;
}

// The format side exchanges d = 48000 x C / 44100 frames per switch, with the remainder carried.
TEST_F(AsioHostTest, AHigherFormatRateExchangesMoreFramesPerSwitch) {
  config.inputs = config.outputs = 2;
  ASSERT_TRUE(InitHost(Float(48000, 2), 256));
  EXPECT_EQ(host->GetBufferFrames(), 256u);
  RecordSink();
  std::vector<size_t> sourceBytes;
  host->SetPlaybackSource(
      [&](uint8_t* data, size_t bytes) {
        sourceBytes.push_back(bytes);
        std::fill_n(reinterpret_cast<float*>(data), bytes / sizeof(float), 0.1f);
        return bytes;
      },
      -1);
  ASSERT_TRUE(host->Start());
  // The fewest switches after which no remainder is left: 48000 x 256 x 441 / 44100 is exactly
  // 122880 frames.
  constexpr int kSwitches = 441;
  ASSERT_TRUE(driver.Step(kSwitches));
  ASSERT_EQ(sinkBytes.size(), size_t{kSwitches});
  // On each switch the sources must be asked for as many frames as the sinks receive, or playback
  // and capture would drift apart.
  EXPECT_EQ(sourceBytes, sinkBytes);
  uint64_t frames = 0;
  for (size_t bytes : sinkBytes) {
    const size_t d = bytes / 8;
    // The exact share is 278.64 frames per switch, so the carried remainder makes some switches
    // 279 and the others 278. A frame is 8 bytes: two float channels.
    EXPECT_TRUE(d == 278 || d == 279) << d;
    frames += d;
  }
  EXPECT_EQ(frames, uint64_t{48000} * 256 * kSwitches / 44100);
}

// A 1 kHz tone goes out at 48 kHz, through a 44.1 kHz driver and back, for ten minutes of switches.
// Measured over windows of exactly 100 periods, its amplitude and phase stay put: a skipped or
// repeated switch would disturb a window, a wrong pitch or a growing lag would turn the phase.
TEST_F(AsioHostTest, AToneCrossesBothResamplersAtPitchWithoutGrowingLag) {
  config.inputs = config.outputs = 1;
  config.inputTypes[0] = config.outputTypes[0] = ASIOSTFloat32LSB;
  ASSERT_TRUE(InitHost(Float(48000, 1), 256));
  constexpr double kStep = 2 * M_PI * 1000.0 / 48000.0;
  // One period of 1 kHz at 48 kHz is 48 samples, so 4800 samples hold exactly 100 periods and the
  // tone does not leak between windows.
  constexpr int kWindow = 4800;
  int64_t played = 0, received = 0;
  host->SetPlaybackSource(
      [&](uint8_t* data, size_t bytes) {
        auto* f = reinterpret_cast<float*>(data);
        // played runs on across calls, so the tone has no phase jump where one block ends and the
        // next begins.
        for (size_t i = 0; i < bytes / sizeof(float); ++i) f[i] = 0.5f * static_cast<float>(std::sin(kStep * played++));
        return bytes;
      },
      -1);
  std::vector<std::complex<double>> windows;
  std::complex<double> sum;
  host->SetCaptureSink(
      [&](uint8_t* data, size_t bytes) {
        const auto* f = reinterpret_cast<const float*>(data);
        for (size_t i = 0; i < bytes / sizeof(float); ++i) {
          // Correlates the input with a unit phasor at the tone's frequency. The index restarts
          // with each window, which changes nothing because a window is a whole number of periods.
          sum += double{f[i]} * std::polar(1.0, -kStep * (received % kWindow));
          if (++received % kWindow == 0) {
            // The factor 2 / kWindow scales the sum to the tone's amplitude, so a 0.5 sine gives a
            // magnitude of about 0.5; the angle is its phase.
            windows.push_back(sum * (2.0 / kWindow));
            sum = {};
          }
        }
      },
      -1);
  ASSERT_TRUE(host->Start());
  // 26460000 / 256 gives 103359 switches, which bring in about 28.8 million frames or 5999 full
  // windows.
  const int kSwitches = 10 * 60 * 44100 / 256;
  for (int done = 0; done < kSwitches; done += 1000) ASSERT_TRUE(driver.Step(std::min(1000, kSwitches - done)));

  EXPECT_EQ(played, received);
  // The first windows contain the silence and settling before the tone has come round the loop, so
  // they are left out.
  const size_t warm = 2;
  ASSERT_GT(windows.size(), 5000u);
  // The loop's constant delay is part of this phase. Comparing with it, rather than with the tone
  // as sent, accepts a fixed delay but not one that changes.
  const std::complex<double> reference = windows[warm];
  EXPECT_NEAR(std::abs(reference), 0.5, 0.01);
  double worst = 0.0;
  for (size_t i = warm; i < windows.size(); ++i) worst = std::max(worst, std::abs(windows[i] - reference));
  EXPECT_LT(worst, 0.005);
}

// The driver's own thread switches in real time while registrations come and go.
TEST_F(AsioHostTest, RealTimeSwitchesWhileClientsRegister) {
  config.realTime = 1;
  ASSERT_TRUE(InitHost(Float(44100, 2), 64));
  // Atomic because the sink runs on the driver's thread while the test reads the count.
  std::atomic<int> calls{0};
  const int32_t sink = host->SetCaptureSink([&](uint8_t*, size_t) { calls++; }, -1);
  ASSERT_TRUE(host->Start());
  for (int i = 0; i < 200; ++i) {
    const int32_t id = host->SetPlaybackSource(
        [](uint8_t* data, size_t bytes) {
          std::memset(data, 0, bytes);
          return bytes;
        },
        -1);
    // Alternates between output 0 alone and outputs 0 to 1, so the channel selection changes under
    // the running switches too.
    host->SetOutputChannels({{0, static_cast<uint32_t>(i % 2)}});
    host->RemovePlaybackSource(id);
  }
  // Makes sure the driver thread really was calling the sink; otherwise the check after the
  // removal would prove nothing.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return calls.load() >= 20; }));
  host->RemoveCaptureSink(sink);
  // Read after the removal has returned and compared after Stop, so a late call in between would
  // show as a difference.
  const int after = calls.load();
  host->Stop();
  EXPECT_EQ(calls.load(), after);  // no call once the removal returned
  host->Deinit();
  EXPECT_EQ(driver.Counters().threadRunning, 0);
}

}  // namespace
}  // namespace media
