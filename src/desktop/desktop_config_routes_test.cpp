// Values out of range on each way into the stored configuration (the start, an edit file, a server's
// message), through the whole core with a fake server and a recording audio engine: the record is
// stored and run within range, the servers hear what runs, and one line names the field, the value
// and where it came from.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "core/key_storage_filer.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_config_check.h"
#include "desktop/desktop_records.h"
#include "desktop_testing/fake_intercom_server.h"
#include "desktop_testing/logged_brain_test.h"
#include "desktop_testing/recording_core.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "intercom/messages/setup_messages.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "media/compressed_pcm_parameters.h"
#include "media/opus_parameters.h"
#include "net/ipv4_adapter_table.h"
#include "platform/net_adapters.h"
#include "rtp_client/engine_formats.h"

namespace {

using namespace CrvDesktop;

enum class Route { Start, Edit, Server };

struct Row {
  const char* name;
  Route route;
  // The record's keys (the start, an edit file) or the server's "setup" keys, as JSON.
  const wchar_t* values;
  std::function<void(const DesktopConfig&)> check;
  const wchar_t* line;  // a part of the line the log shows
  // For an edit: the RTP delay the servers are sent afterwards.
  std::optional<uint32_t> delaySent;
  // A "device-name" a server names afterwards, which is stored and written to the record's file.
  const wchar_t* laterName = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Nested objects of `patch` are merged into those of `target`; other items replace.
void Merge(JSON::Value& target, const JSON::Value& patch) {
  patch.ForEachItem([&](const std::wstring& key, const JSON::Value& item) {
    const JSON::Value* held = target.FindItem(key);
    if (held && held->GetType() == JSON::ValueType::Object && item.GetType() == JSON::ValueType::Object)
      Merge(target[key], item);
    else
      target[key] = item;
  });
}

JSON::Value Parse(const wchar_t* text) {
  JSON::Value json;
  EXPECT_TRUE(JSON::ParseUtf8Text(cmn::WideToUtf8(text), json)) << cmn::WideToUtf8(text);
  return json;
}

template <class RowType>
class RoutesFixture : public DesktopTest::LoggedBrainTest<RowType> {
 protected:
  using DesktopTest::LoggedBrainTest<RowType>::brain_;

  DesktopConfig Base(int jsonPort) const {
    DesktopConfig config = DesktopTest::LoopbackConfig(jsonPort);
    config.RecordQueueSizeMs = config.PlaybackQueueSizeMs = 80;
    return config;
  }
  // The record's JSON with the row's keys in it.
  static JSON::Value Edited(const DesktopConfig& config, const wchar_t* values) {
    JSON::Value json;
    config.ToJson(json);
    Merge(json, Parse(values));
    return json;
  }

  // The record as its file holds it, with `values` written over its keys.
  static std::string RecordText(const DesktopConfig& config, const wchar_t* values) {
    JSON::Value file;
    file[L"key"] = L"DesktopConfig0";
    file[L"type"] = L"DesktopConfig";
    file[L"value"] = Edited(config, values);
    return file.ToUtf8String();
  }
  // The stored record holds `values` when the client starts; else it is `config`.
  void StartBrain(const DesktopConfig& config, const wchar_t* storedValues = nullptr) {
    std::vector<Storage::KeyValuePair> initial;
    if (storedValues) {
      std::filesystem::create_directories(folder_.File("storage/copy"));
      for (const char* file :
           {"storage/DesktopConfig-DesktopConfig0.json", "storage/copy/DesktopConfig-DesktopConfig0.json"})
        folder_.Write(file, RecordText(config, storedValues));
    } else {
      initial = {{L"DesktopConfig0", Storage::MakeValue(config)}};
    }
    Storage::FilerTiming timing;
    timing.IdleWait = std::chrono::milliseconds(50);
    std::filesystem::create_directories(folder_.File("storage-edit"));
    brain_ = DesktopTest::MakeRecordingCore(folder_.wpath(), std::move(initial), engine_,
                                            Storage::KeyStorageFiler::Create(timing));
    ASSERT_TRUE(brain_->Init().IsOk());
    ASSERT_TRUE(brain_->Start().IsOk());
  }
  std::optional<DesktopConfig> Stored() {
    std::optional<DesktopConfig> out;
    EXPECT_TRUE(brain_->DoVoidFuncSync([&] {
      if (auto v = brain_->GetStorage()->template GetValue<DesktopConfig>(L"DesktopConfig0"))
        out = v->Record();
    }));
    return out;
  }
  std::optional<Network::RtpIoInfo> Running() {
    os::MutexLock lock(engine_->mutex);
    return engine_->lastRtp;
  }
  // An edit file of the record with `values` written over its keys, taken in.
  void Edit(const wchar_t* values) {
    folder_.Write("hostile.json.part", RecordText(*Stored(), values));
    std::filesystem::rename(folder_.File("hostile.json.part"), folder_.File("storage-edit/hostile.json"));
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return !std::filesystem::exists(folder_.File("storage-edit/hostile.json")); }));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("storage-edit/refused")));
  }
  testing_support::TempFolder folder_;
  std::shared_ptr<DesktopTest::RecordingRtpAudioClient::Shared> engine_ =
      std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>();
};

using ConfigRoutes = RoutesFixture<Row>;

TEST_P(ConfigRoutes, StoredAndRunWithinRange) {
  const Row& row = GetParam();
  // Before the server, whose thread fills them until it ends.
  os::Mutex mutex;
  std::vector<uint32_t> delaysSent;
  DesktopTest::FakeIntercomServer::Options options;
  if (row.route == Route::Server) options.setup = row.values;
  DesktopTest::FakeIntercomServer server(options);
  server.onMessage = [&](const Network::JsonMsg& message) {
    if (const auto* setup = dynamic_cast<const Network::Corvane::JsonMsgSetup*>(&message);
        setup && setup->RtpDelay) {
      os::MutexLock lock(mutex);
      delaysSent.push_back(*setup->RtpDelay);
    }
  };
  ASSERT_TRUE(server.Start().IsOk());
  const DesktopConfig config = Base(server.JsonPort());
  ASSERT_NO_FATAL_FAILURE(StartBrain(config, row.route == Route::Start ? row.values : nullptr));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Logins() >= 1 && Running(); }));

  if (row.route == Route::Edit) {
    ASSERT_NO_FATAL_FAILURE(Edit(row.values));
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Logged(row.line) > 0; }))
      << "no line with: " << cmn::WideToUtf8(row.line);
  const std::optional<DesktopConfig> stored = Stored();
  ASSERT_TRUE(stored);
  row.check(*stored);
  // Within every range, and run as stored.
  DesktopConfig again = *stored;
  EXPECT_FALSE(CheckDesktopConfig(again, &*stored, ConfigRoute::Write, L"the test").Changed());
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    const auto running = Running();
    return running && running->RtpFormat.GetCodecType() == stored->RtpAudioFormat.GetCodecType() &&
           running->RecvTransport.RecvDelay == stored->RtpQueueParams.RecvDelay &&
           running->RtpAudioDataLength == stored->RtpAudioDataLength;
  }));
  EXPECT_FALSE(Media::WhyEngineCannotRun(Running()->RtpFormat));
  for (const std::string& call : engine_->Calls()) {
    unsigned recordMs = 0, playbackMs = 0;
    if (std::sscanf(call.c_str(), "SetAudioConfig(%u,%u,", &recordMs, &playbackMs) != 2) continue;
    EXPECT_TRUE(recordMs >= 1 && recordMs <= 9999) << call;
    EXPECT_TRUE(playbackMs >= 1 && playbackMs <= 9999) << call;
  }
  if (row.laterName) {
    server.SetSetup(std::wstring(LR"({"device-name":")") + row.laterName + L"\"}");
    server.SendSetup();
    ASSERT_TRUE(testing_support::WaitUntil([&] {
      const std::optional<DesktopConfig> now = Stored();
      return now && now->ClientName == row.laterName;
    }));
    // Written too: the brain's stop flushes the storage.
    brain_->Stop();
    brain_->Deinit();
    brain_.reset();
    std::ifstream file(folder_.File("storage/DesktopConfig-DesktopConfig0.json"));
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(cmn::WideToUtf8(row.laterName)), std::string::npos) << text;
  }
  // Once, however often the value came by.
  EXPECT_EQ(Logged(row.line), 1u) << cmn::WideToUtf8(row.line);
  if (row.delaySent) {
    ASSERT_TRUE(testing_support::WaitUntil([&] {
      os::MutexLock lock(mutex);
      return !delaysSent.empty() && delaysSent.back() == *row.delaySent;
    }));
    os::MutexLock lock(mutex);
    for (uint32_t delay : delaysSent) EXPECT_GE(delay, stored->RtpAudioDataLength);
  }
}

const auto kQueue = [](uint32_t delay, uint32_t delayMax, uint32_t length) {
  return [=](const DesktopConfig& c) {
    EXPECT_TRUE(c.UseOwnRtpQueueParams);
    EXPECT_EQ(c.RtpQueueParams.RecvDelay, delay);
    EXPECT_EQ(c.RtpQueueParams.RecvDelayMax, delayMax);
    EXPECT_EQ(c.RtpAudioDataLength, length);
  };
};
const auto kQueueSizes = [](uint32_t ms) {
  return [=](const DesktopConfig& c) {
    EXPECT_EQ(c.RecordQueueSizeMs, ms);
    EXPECT_EQ(c.PlaybackQueueSizeMs, ms);
  };
};
const auto kCodec = [](media::AudioCodecType codec, std::optional<int32_t> opusBitrate = std::nullopt) {
  return [=](const DesktopConfig& c) {
    EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), codec);
    EXPECT_EQ(c.RtpAudioFormat.GetNumChans(), 2u);
    if (opusBitrate) {
      ASSERT_TRUE(c.RtpAudioFormat.GetCodecParameters());
      EXPECT_EQ(c.RtpAudioFormat.GetCodecParameters()->AsOpus()->Bitrate, *opusBitrate);
    }
  };
};

const auto kRecordQueue = [](uint32_t ms) {
  return [=](const DesktopConfig& c) { EXPECT_EQ(c.RecordQueueSizeMs, ms); };
};
const auto kEchoDelay = [](int delay) {
  return [=](const DesktopConfig& c) { EXPECT_EQ(c.AudioProcessorInfo.EchoDelay, delay); };
};
const auto kColumns = [](uint32_t columns) {
  return [=](const DesktopConfig& c) { EXPECT_EQ(c.AbonentsLayout.Columns, columns); };
};
const auto kPort = [](uint32_t port) {
  return [=](const DesktopConfig& c) { EXPECT_EQ(c.DesktopRtpPort, port); };
};

constexpr const wchar_t* kGateBeyondAFloat =
    LR"({"RtpAudioFormat":{"CodecType":"CompressedPCM","SampleFreq":16000,"NumChans":2,)"
    LR"("CodecPars":{"FrameLengthMs":10,"NoiseGateParams":{"ThresholdDb":1e39}}}})";
// The gate runs its default threshold, the frames as given.
const auto kGateAtItsDefault = [](const DesktopConfig& c) {
  EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::CompressedPCM);
  ASSERT_TRUE(c.RtpAudioFormat.GetCodecParameters());
  const auto* pars = c.RtpAudioFormat.GetCodecParameters()->AsCompressedPcm();
  EXPECT_EQ(pars->ThresholdDb, media::CompressedPcmAudioCodecParameters().ThresholdDb);
  EXPECT_EQ(pars->FrameLengthMs, 10u);
};
// Opus settings with `unknown` named "Bogus" beside a bit rate and a complexity of the server's.
const auto kServerOpus = [](const wchar_t* unknown) {
  static std::list<std::wstring> texts;  // the rows keep pointers into it
  texts.push_back(LR"({"rtp-audio-codec-type":"OPUS","rtp-audio-codec-params":{")" + std::wstring(unknown) +
                  LR"(":"Bogus","Bitrate":"64000","Complexity":5}})");
  return texts.back().c_str();
};
const auto kRecordOpus = [](const wchar_t* unknown) {
  static std::list<std::wstring> texts;  // the rows keep pointers into it
  texts.push_back(LR"({"RtpAudioFormat":{"CodecType":"OPUS","SampleFreq":16000,"NumChans":2,"CodecPars":{")" +
                  std::wstring(unknown) + LR"(":"Bogus","Bitrate":"64000","Complexity":5}}})");
  return texts.back().c_str();
};
const auto kOpusAsGiven = [](const DesktopConfig& c) {
  EXPECT_EQ(c.RtpAudioFormat.GetCodecType(), media::OPUS);
  ASSERT_TRUE(c.RtpAudioFormat.GetCodecParameters());
  const auto* opus = c.RtpAudioFormat.GetCodecParameters()->AsOpus();
  EXPECT_EQ(opus->Bitrate, 64000);
  EXPECT_EQ(opus->Complexity, 5);
  EXPECT_EQ(opus->Application, media::OpusAppVoip);
  EXPECT_TRUE(opus->FrameSize == media::OpusFrameDefault || opus->FrameSize == media::OpusFrame10);
};
constexpr const wchar_t* kHugeDelays = LR"({"rtp-delay":2147483647,"rtp-delay-max":2147483647})";
constexpr const wchar_t* kHugeOwnQueue =
    LR"({"UseOwnRtpQueueParams":true,"RtpQueueParams":{"RecvDelay":4000000000,"RecvDelayMax":4000000000}})";
constexpr const wchar_t* kHugeQueueSizes =
    LR"({"RecordQueueSizeMs":4294967295,"PlaybackQueueSizeMs":4294967295})";
constexpr const wchar_t* kOpusMax =
    LR"({"RtpAudioFormat":{"CodecType":"OPUS","CodecPars":{"Bitrate":"Max","Multistream":{}}}})";

INSTANTIATE_TEST_SUITE_P(
    Rows, ConfigRoutes,
    testing::Values(
        Row{"ServerDelaysAtTheTop", Route::Server, kHugeDelays, kQueue(50, 100, 10),
            L"Rtp parameters validated with errors: Max receive delay is less than receive delay; "
            L"Max receive delay is more than rtp queue length: UseOwnRtpQueueParams false -> true, "
            L"RecvDelay 2147483647 -> 50"},
        Row{"ServerPacketLength", Route::Server, LR"({"rtp-audio-data-length":4294967295})",
            kQueue(100, 200, 20), L"RtpAudioDataLength 4294967295 -> 20"},
        Row{"StoredPacketLength", Route::Start, LR"({"RtpAudioDataLength":4294967295})", kQueue(100, 200, 20),
            L"DesktopBrain: Rtp parameters are validated. Errors: "},
        Row{"EditedPacketLength", Route::Edit, LR"({"RtpAudioDataLength":4294967295})", kQueue(100, 200, 20),
            L"RtpAudioDataLength 4294967295 -> 20, UseOwnRtpQueueParams false -> true, RecvDelay 15 -> 100, "
            L"RecvDelayMax 30 -> 200 (from the edit file "},
        Row{"StoredOwnQueue", Route::Start, kHugeOwnQueue, kQueue(50, 100, 10),
            L"RecvDelay 4000000000 -> 50"},
        Row{"EditedOwnQueue", Route::Edit, kHugeOwnQueue, kQueue(50, 100, 10), L"RecvDelay 4000000000 -> 50"},
        Row{"StoredQueueSizes", Route::Start, kHugeQueueSizes, kQueueSizes(50),
            L"RecordQueueSizeMs 4294967295 from the stored record refused (1 to 9999); it keeps 50"},
        // A stored record without its queue sizes reads them as none.
        Row{"StoredWithoutQueues", Route::Start, LR"({"RecordQueueSizeMs":0,"PlaybackQueueSizeMs":0})",
            kQueueSizes(50),
            L"PlaybackQueueSizeMs 0 from the stored record refused (1 to 9999); it keeps 50"},
        Row{"EditedQueueSizes", Route::Edit, kHugeQueueSizes, kQueueSizes(80),
            L"PlaybackQueueSizeMs 4294967295 from the edit file "},
        // The servers hear the corrected delays, never one below the packet.
        Row{"EditedDelayBelowThePacket", Route::Edit,
            LR"({"RtpQueueParams":{"RecvDelay":5,"RecvDelayMax":10}})", kQueue(50, 100, 10),
            L"RecvDelay 5 -> 50, RecvDelayMax 10 -> 100 (from the edit file ", 50u},
        Row{"EditedPort", Route::Edit, LR"({"DesktopRtpPort":70000})",
            [](const DesktopConfig& c) { EXPECT_EQ(c.DesktopRtpPort, 5004u); },
            L"DesktopRtpPort 70000 from the edit file "},
        Row{"EditedNoChannels", Route::Edit, LR"({"RtpAudioFormat":{"NumChans":0}})",
            kCodec(media::PCM16Fixed), L"refused (it has channels other than 1 or 2)"},
        Row{"EditedUnknownCodec", Route::Edit, LR"({"RtpAudioFormat":{"CodecType":"Bogus"}})",
            kCodec(media::PCM16Fixed), L"RtpAudioFormat \"Bogus\" from the edit file "},
        Row{"EditedOpusAtMax", Route::Edit, kOpusMax, kCodec(media::PCM16Fixed),
            L"refused (it has codec settings that fail their check)"},
        Row{"StoredOpusAtMax", Route::Start, kOpusMax, kCodec(media::OPUS, media::kOpusBitrateAuto),
            L"the codec's defaults run"},
        Row{"ServerUnknownCodec", Route::Server, LR"({"rtp-audio-codec-type":"Bogus"})",
            kCodec(media::PCM16Fixed), L"rtp-audio-codec-type \"Bogus\" from the server at "},
        // A delay or a packet length the reader cannot take is refused as given; the record keeps its own.
        Row{"ServerNegativeDelay", Route::Server, LR"({"rtp-delay":-5,"rtp-audio-data-length":20.5})",
            [](const DesktopConfig& c) {
              EXPECT_EQ(c.RtpQueueParams.RecvDelay, 15u);
              EXPECT_EQ(c.RtpAudioDataLength, 10u);
            },
            L"rtp-delay -5 from the server at "},
        Row{"ServerOpusAtMax", Route::Server,
            LR"({"rtp-audio-codec-type":"OPUS","rtp-audio-codec-params":{"Bitrate":"Max","Multistream":{}}})",
            kCodec(media::OPUS, media::kOpusBitrateAuto), L"the codec's defaults run"},
        Row{"ServerCompressedPcmWithoutFrames", Route::Server,
            LR"({"rtp-audio-codec-type":"CompressedPCM",)"
            LR"("rtp-audio-codec-params":{"FrameLengthMs":0,"NoiseGateParams":{}}})",
            kCodec(media::CompressedPCM), L"no packet length; the codec's defaults run"},
        // A value its field's type cannot hold is refused when read, and named as it was given.
        Row{"EditedQueueFraction", Route::Edit, LR"({"RecordQueueSizeMs":50.5})", kRecordQueue(80),
            L"RecordQueueSizeMs 50.5 from the edit file "},
        Row{"StoredQueueFraction", Route::Start, LR"({"RecordQueueSizeMs":50.5})", kRecordQueue(50),
            L"RecordQueueSizeMs 50.5 from the stored record refused (not a whole number from 1 to 9999); it "
            L"keeps 50"},
        Row{"EditedQueueTruth", Route::Edit, LR"({"RecordQueueSizeMs":true})", kRecordQueue(80),
            L"RecordQueueSizeMs true from the edit file "},
        Row{"EditedQueueNegative", Route::Edit, LR"({"RecordQueueSizeMs":-1})", kRecordQueue(80),
            L"RecordQueueSizeMs -1 from the edit file "},
        Row{"EditedEchoDelayBeyond", Route::Edit,
            LR"({"AudioProcessorInfo":{"EchoCanceller":{"EchoDelay":4e9}}})", kEchoDelay(0),
            L"AudioProcessorInfo.EchoDelay 4000000000.0 from the edit file "},
        Row{"EditedEchoDelayText", Route::Edit,
            LR"({"AudioProcessorInfo":{"EchoCanceller":{"EchoDelay":"NaN"}}})", kEchoDelay(0),
            L"AudioProcessorInfo.EchoDelay \"NaN\" from the edit file "},
        Row{"StoredEchoDelayBeyond", Route::Start,
            LR"({"AudioProcessorInfo":{"EchoCanceller":{"EchoDelay":1e308}}})", kEchoDelay(0),
            L"AudioProcessorInfo.EchoDelay 1e308 from the stored record"},
        Row{"EditedNoColumns", Route::Edit, LR"({"AbonentsLayout":{"Columns":0}})", kColumns(4),
            L"AbonentsLayout.Columns 0 from the edit file "},
        Row{"StoredNoColumns", Route::Start, LR"({"AbonentsLayout":{"Columns":0}})", kColumns(4),
            L"AbonentsLayout.Columns 0 from the stored record"},
        // A port of 0 is none: the receiver would open no port and the server would be told 0.
        Row{"EditedNoPort", Route::Edit, LR"({"DesktopRtpPort":0})", kPort(5004),
            L"DesktopRtpPort 0 from the edit file "},
        Row{"EditedPortText", Route::Edit, LR"({"DesktopRtpPort":"abc"})", kPort(5004),
            L"DesktopRtpPort \"abc\" from the edit file "},
        Row{"StoredNoPort", Route::Start, LR"({"DesktopRtpPort":0})", kPort(6799),
            L"DesktopRtpPort 0 from the stored record refused (1 to 65535); it keeps 6799"},
        Row{"StoredUnknownCodec", Route::Start, LR"({"RtpAudioFormat":{"CodecType":"Bogus"}})",
            kCodec(media::PCM16Fixed), L"RtpAudioFormat \"Bogus\" from the stored record"},
        // A gate beyond a float would be infinite: the format runs as it was, and the record stays
        // writable, so a server's later name is stored.
        Row{"EditedGateBeyondAFloat", Route::Edit, kGateBeyondAFloat, kGateAtItsDefault,
            L"RtpAudioFormat.ThresholdDb 1e39 from the edit file ", std::nullopt, L"LaterName"},
        Row{"StoredGateBeyondAFloat", Route::Start, kGateBeyondAFloat, kGateAtItsDefault,
            L"RtpAudioFormat.ThresholdDb 1e39 from the stored record", std::nullopt, L"LaterName"},
        // A codec's setting its reader cannot take runs its own default, the others as given.
        Row{"ServerUnknownApplication", Route::Server, kServerOpus(L"Application"), kOpusAsGiven,
            L"\"setup\": rtp-audio-codec-params.Application \"Bogus\" from the server at "},
        Row{"ServerUnknownFrameSize", Route::Server, kServerOpus(L"FrameSize"), kOpusAsGiven,
            L"\"setup\": rtp-audio-codec-params.FrameSize \"Bogus\" from the server at "},
        Row{"EditedUnknownApplication", Route::Edit, kRecordOpus(L"Application"), kOpusAsGiven,
            L"DesktopConfig: RtpAudioFormat.Application \"Bogus\" from the edit file "},
        Row{"EditedUnknownFrameSize", Route::Edit, kRecordOpus(L"FrameSize"), kOpusAsGiven,
            L"DesktopConfig: RtpAudioFormat.FrameSize \"Bogus\" from the edit file "},
        Row{"StoredUnknownApplication", Route::Start, kRecordOpus(L"Application"), kOpusAsGiven,
            L"DesktopConfig: RtpAudioFormat.Application \"Bogus\" from the stored record"}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// An edit the check refuses whole leaves the engine as it runs: no stream restarted, no device
// reopened, whatever else the refused field's reader changed on its way.
TEST_F(ConfigRoutes, ARefusedFormatEditTouchesNothing) {
  DesktopTest::FakeIntercomServer server({});
  ASSERT_TRUE(server.Start().IsOk());
  ASSERT_NO_FATAL_FAILURE(StartBrain(Base(server.JsonPort())));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Logins() >= 1 && Running(); }));
  const DesktopConfig before = *Stored();
  const wchar_t* const refused[] = {
      LR"({"RtpAudioFormat":{"CodecType":"Bogus","NumChans":1}})",
      LR"({"RtpAudioFormat":{"CodecType":"Bogus","NumChans":2}})",
      LR"({"RtpAudioFormat":{"NumChans":3}})",
      LR"({"RtpAudioFormat":{"CodecType":"OPUS","SampleFreq":44100,"NumChans":1,"CodecPars":{}}})",
  };
  for (const wchar_t* values : refused) {
    SCOPED_TRACE(cmn::WideToUtf8(values));
    engine_->Clear();
    const size_t lines = Logged(L"DesktopConfig: RtpAudioFormat ");
    ASSERT_NO_FATAL_FAILURE(Edit(values));
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return Logged(L"DesktopConfig: RtpAudioFormat ") > lines; }));
    ASSERT_TRUE(brain_->DoVoidFuncSync([] {}));
    EXPECT_EQ(engine_->Calls(), std::vector<std::string>{});
    EXPECT_TRUE(*Stored() == before);
  }
}

// A connection's rate that the configured codec does not run at, whichever of the "connect", the
// "setup" and the operator's edit comes first: the stream runs the codec at the configured format's
// rate, one line names the rate, the codec and the rate that runs, and the connection keeps the
// server's rate, so a codec that runs there later runs there.
enum class Then { Nothing, LaterConnect, Setup, Edit };

struct RateRow {
  const char* name;
  const wchar_t* storedFormat;  // the stored record's "RtpAudioFormat", null: 16-bit PCM at 16 kHz
  uint32_t connectRate;         // of the first "connect"
  const wchar_t* connectCodec;  // named in it, or null
  Then then;
  uint32_t runsAt;  // the rate Opus runs at
};

void PrintTo(const RateRow& row, std::ostream* out) { *out << row.name; }

using RateRoutes = RoutesFixture<RateRow>;

constexpr const wchar_t* kOpus16k =
    LR"({"RtpAudioFormat":{"CodecType":"OPUS","SampleFreq":16000,"NumChans":2,"CodecPars":{}}})";
constexpr const wchar_t* kOpus48k =
    LR"({"RtpAudioFormat":{"CodecType":"OPUS","SampleFreq":48000,"NumChans":2,"CodecPars":{}}})";

TEST_P(RateRoutes, TheStreamRunsWhatWasTried) {
  const RateRow& row = GetParam();
  DesktopTest::FakeIntercomServer::Options options;
  options.samplingRate = row.connectRate;
  if (row.connectCodec) options.codec = row.connectCodec;
  DesktopTest::FakeIntercomServer server(options);
  ASSERT_TRUE(server.Start().IsOk());
  const auto connect = [&](uint32_t rate) {
    auto message = std::make_shared<Network::Corvane::JsonMsgConnect>();
    message->RtpPort = server.RtpPort();
    message->SamplingRate = rate;
    message->Enabled = true;
    message->ChanEnabled = {true};
    EXPECT_TRUE(server.Post(message));
  };
  const auto runs = [&](media::AudioCodecType codec, uint32_t rate) {
    return testing_support::WaitUntil([&] {
      const auto running = Running();
      return running && running->RtpFormat.GetCodecType() == codec &&
             running->RtpFormat.GetSampleFreq() == rate;
    });
  };
  ASSERT_NO_FATAL_FAILURE(StartBrain(Base(server.JsonPort()), row.storedFormat));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Logins() >= 1 && Running(); }));
  switch (row.then) {
    case Then::Nothing:
      break;
    case Then::LaterConnect:
      ASSERT_TRUE(runs(media::OPUS, 16000));
      connect(44100);
      break;
    case Then::Setup:
      ASSERT_TRUE(runs(media::PCM16Fixed, 44100));
      server.SetSetup(LR"({"rtp-audio-codec-type":"OPUS","rtp-audio-codec-params":{}})");
      server.SendSetup();
      break;
    case Then::Edit:
      ASSERT_TRUE(runs(media::PCM16Fixed, 44100));
      ASSERT_NO_FATAL_FAILURE(Edit(kOpus48k));
      break;
  }
  const std::wstring line =
      L"RTP stream: OPUS does not run at the connection's 44100 Hz (it has a format the "
      L"OPUS encoder refuses); it runs at " +
      std::to_wstring(row.runsAt) + L" Hz";
  ASSERT_TRUE(runs(media::OPUS, row.runsAt)) << Running()->RtpFormat.GetSampleFreq();
  EXPECT_FALSE(Media::WhyEngineCannotRun(Running()->RtpFormat));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Logged(line) > 0; })) << cmn::WideToUtf8(line);

  // The same rate again, then a codec that runs at it: it runs there, and the line came once.
  connect(44100);
  server.SetSetup(LR"({"rtp-audio-codec-type":"PCM16Fixed"})");
  server.SendSetup();
  ASSERT_TRUE(runs(media::PCM16Fixed, 44100));
  EXPECT_FALSE(Media::WhyEngineCannotRun(Running()->RtpFormat));
  EXPECT_EQ(Logged(line), 1u);
  EXPECT_EQ(Logged(L"RTP stream: "), 1u);
  bool kept = false;
  ASSERT_TRUE(brain_->DoVoidFuncSync([&] {
    const auto state = brain_->GetStorage()->GetValue<DesktopConnectionState>(L"DesktopConnectionState0");
    kept = state && state->SamplingRate == 44100;
  }));
  EXPECT_TRUE(kept);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RateRoutes,
    testing::Values(RateRow{"TheConnectFirst", kOpus16k, 44100, nullptr, Then::Nothing, 16000},
                    RateRow{"ALaterConnect", kOpus16k, 16000, nullptr, Then::LaterConnect, 16000},
                    RateRow{"CodecAndRateInOneConnect", nullptr, 44100, L"OPUS", Then::Nothing, 16000},
                    RateRow{"AnEditUnderTheConnection", nullptr, 44100, nullptr, Then::Edit, 48000},
                    RateRow{"ASetupUnderTheConnection", nullptr, 44100, nullptr, Then::Setup, 16000}),
    [](const testing::TestParamInfo<RateRow>& info) { return std::string(info.param.name); });

}  // namespace
