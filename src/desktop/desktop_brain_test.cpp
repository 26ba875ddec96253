/*
 * Runs a real brain on a temporary folder and checks what it stores, what it tells the audio
 * engine and what it sends to a server. A fixture supplies a recording engine and a made-up
 * adapter table, and notes the key and reason of each storage write. Most tests seed records, call
 * `Init()` and read the results back; the reaction tests then write changed records and compare
 * the exact list of engine calls. Tests that start the brain have work running on its own thread,
 * so they go through its sync call or wait with a deadline. The last test adds a fake JSON server
 * on a loopback port.
 */
#include "desktop/desktop_brain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "base_log/environment.h"
#include "base_log_testing/recording_sniffer.h"
#include "base_testing/temp_folder.h"
#include "core/key_storage_filer.h"
#include "desktop/build_version_info.h"
#include "desktop/desktop_events.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "intercom/messages/setup_messages.h"
#include "intercom_testing/fake_json_server.h"
#include "json_transport/json_msg.h"
#include "net/net_manager_multi.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tls_test_support.h"
#include "platform/net_adapters.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"

namespace {

using namespace CrvDesktop;
using DesktopTest::RecordingRtpAudioClient;
using testing_support::TempFolder;

// Packs the four numbers with the first one in the highest byte, so `Ip(10, 1, 2, 5)` is
// 0x0A010205. Each part has to lie in 0 to 255, or it would spill into its neighbour.
uint32_t Ip(int a, int b, int c, int d) {
  return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}

// A brain over a fresh folder with a recording audio engine; records what each storage write said.
struct BrainFixture {
  // Prepares the brain but does not initialise it. The engine factory, the adapter source and the
  // write listener have to be in place before `Init()`, which already configures the engine, looks
  // up the own addresses and writes records.
  explicit BrainFixture(std::vector<Storage::KeyValuePair> initial = {}) {
    Core::BrainParams params;
    params.BaseFolder = folder.wpath();
    // Minute events are left to the tests, which post one by hand when they need it.
    params.SuppressTimeEvents = true;
    params.InitialValues = std::move(initial);
    brain = std::make_unique<DesktopBrain>(params);
    brain->SetRtpAudioClientFactory(RecordingRtpAudioClient::Factory(engine));
    brain->SetAdapterTableSource([this] { return Ipv4AdapterTable(adapters); });
    brain->GetStorage()->AddChangeListener([this](const Storage::NotifyBatch& batch) {
      // A change may come without operation info; it is then noted with an empty reason instead of
      // dereferencing null.
      for (const auto& n : batch) writes.emplace_back(n.Key, n.Info ? n.Info->Operation : L"");
    });
  }
  // Undoes only the steps that were reached, `Stop()` before `Deinit()`. A test that shuts the
  // brain down itself has to clear the flags, or the step would run twice.
  ~BrainFixture() {
    if (started) brain->Stop();
    if (initialised) brain->Deinit();
  }
  void Init() {
    // A failed ASSERT leaves only this function, not the calling test. The flag then stays false
    // and the destructor skips `Deinit()`.
    ASSERT_TRUE(brain->Init().IsOk());
    initialised = true;
  }
  // Both key and reason must match exactly. How often or in which order the writes came is not
  // looked at.
  bool Wrote(const std::wstring& key, const std::wstring& reason) const {
    for (const auto& w : writes)
      if (w.first == key && w.second == reason) return true;
    return false;
  }
  // Returns a copy, so tests can edit it freely and write it back. It dereferences the stored
  // value without a check and therefore needs an existing record, as there is after `Init()`.
  DesktopConfig Config() { return brain->GetStorage()->GetValue<DesktopConfig>(L"DesktopConfig0")->Record(); }
  template <typename T>
  void Write(const std::wstring& key, const T& record) {
    brain->GetStorage()->SetTypedValue(key, Storage::MakeValue(record), Storage::MakeOperationInfo(L"test"));
  }

  // Members are destroyed in reverse order, so the brain goes before `writes` and `adapters`,
  // which its callbacks refer to, and before the folder it stores in. Keep `brain` below them.
  TempFolder folder;
  std::shared_ptr<RecordingRtpAudioClient::Shared> engine =
      std::make_shared<RecordingRtpAudioClient::Shared>();
  std::vector<platform::NetAdapter> adapters;
  std::vector<std::pair<std::wstring, std::wstring>> writes;
  std::unique_ptr<DesktopBrain> brain;
  bool initialised = false;
  bool started = false;
};

// Wraps a record as a typed value under its key, in the form the fixture's constructor takes for
// records that exist before `Init()`.
template <typename T>
Storage::KeyValuePair Stored(const std::wstring& key, const T& record) {
  return {key, Storage::MakeValue(record)};
}

TEST(DesktopBrain, FirstStartCreatesEveryRecordWithItsReasonAndTheHostIdentity) {
  BrainFixture f;
  f.Init();
  // The reason is the operation text that travels with the write. Matching it proves which step
  // created the record, not merely that the record exists.
  for (const auto& [key, reason] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"DeviceState0", L"UpdateDesktopDeviceState"},
           {L"DesktopConfig0", L"DesktopBrain::CreateNewConfig"},
           {L"UserPreferences0", L"DesktopBrain::CreateNewUserPreferences"},
           {L"AudioConfig0", L"DesktopBrain::CreateNewAudioConfig"},
           {L"DesktopDebugData0", L"DesktopBrain::CreateDesktopDebugData"},
           {L"AppWindowProperties0", L"DesktopBrain::CreateNewAppWindowProperties"},
           {L"AbonentsLocalData0", L"DesktopBrain::CreateNewAbonentsLocalData"}})
    EXPECT_TRUE(f.Wrote(key, reason)) << std::filesystem::path(key).string();
  // A freshly created configuration must already be valid and have matching ports, so neither
  // repair step may write it a second time.
  EXPECT_FALSE(f.Wrote(L"DesktopConfig0", L"ConfigValidation"));
  EXPECT_FALSE(f.Wrote(L"DesktopConfig0", L"UpdateServerJsonTLSProtocol"));

  const DesktopConfig config = f.Config();
  EXPECT_FALSE(config.ClientUniq.empty());
  EXPECT_EQ(config.ClientName, f.brain->GetComputerHostName());
  EXPECT_EQ(config.AbonentName, f.brain->GetUserAtHost());
  EXPECT_NE(config.AbonentName.find(L'@'), std::wstring::npos);
  EXPECT_EQ(config.Version.BuildVersion, GetBuildVersionInfo().Version);
  const auto device = f.brain->GetStorage()->GetValue<DeviceState>(L"DeviceState0");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->guid.size(), 35u);

  // The connection state never reaches a file; the other records do. A later write marks when the
  // filer has passed the state's change.
  DesktopConnectionState state;
  state.SamplingRate = 48000;
  f.Write(L"DesktopConnectionState0", state);
  // Batches are written in type order, so the later change of a type sorting after the state's
  // shows when the state's change has been passed.
  UserPreferences prefs;
  prefs.AbonentLogin = L"marker";
  f.Write(L"UserPreferences0", prefs);
  const std::filesystem::path storage(f.brain->GetStorageFolder());
  const char* const types[] = {"DesktopConfig",    "DesktopDeviceState",  "UserPreferences",  "AudioConfig",
                               "DesktopDebugData", "AppWindowProperties", "AbonentsLocalData"};
  std::vector<std::string> files;
  auto has = [&](const std::string& part) {
    for (const auto& name : files)
      if (name.find(part) != std::string::npos) return true;
    return false;
  };
  // Lists the folder and reads the file anew on each call. While the preferences file is missing,
  // the text is empty and the answer is false, so polling simply goes on. Both the marker and a
  // file for every expected type are required.
  auto done = [&] {
    files.clear();
    for (const auto& e : std::filesystem::directory_iterator(storage))
      files.push_back(e.path().filename().string());
    std::ifstream in(storage / "UserPreferences-UserPreferences0.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find("marker") != std::string::npos &&
           std::all_of(std::begin(types), std::end(types), [&](const char* t) { return has(t); });
  };
  // The deadline only bounds a failing run; a passing one leaves the loop as soon as the files are
  // there. The steady clock keeps a change of the system time from cutting the wait short.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // An empty queue does not end the loop, only the files on disk do. The short sleep leaves time
    // for a change that has not reached the queue yet.
    f.brain->GetFiler()->WaitWriteQueueEmpty();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const char* type : types) EXPECT_TRUE(has(type)) << type;
  // `files` still holds the listing from the last `done()` call. An absent file says something
  // only because the later marker has been waited for.
  EXPECT_FALSE(has("DesktopConnectionState"));
}

TEST(DesktopBrain, StoredRecordsAreRepairedOnlyWhereTheyNeedIt) {
  // One port that belongs to the other mode is enough to reset both: with TLS on, 15351/4000
  // becomes 15352/15352, and with TLS off, 15351/15352 becomes 15351/15351. Ports that fit the
  // mode or are custom stay, such as 15352/4000 with TLS or 5000/6000 in either mode.
  struct Case {
    bool tls;
    uint32_t portA, portB;
    uint32_t wantA, wantB;
  } cases[] = {
      {true, 15351, 15351, 15352, 15352}, {false, 15351, 15352, 15351, 15351},
      {true, 15351, 4000, 15352, 15352},  {true, 15352, 4000, 15352, 4000},
      {false, 15351, 4000, 15351, 4000},  {false, 5000, 6000, 5000, 6000},
      {true, 5000, 6000, 5000, 6000},
  };
  const BuildVersionInfo build = GetBuildVersionInfo();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tls << " " << c.portA << "/" << c.portB);
    DesktopConfig config;
    config.InitNew(L"h", L"u");
    config.ServerSecureTCP = c.tls;
    config.ServerJsonPortA = c.portA;
    config.ServerJsonPortB = c.portB;
    DeviceState device;
    // A recognisable value: if start-up replaced an existing device record with a new one, this
    // text would be lost.
    device.guid = L"KEPT";
    // Each case gets its own fixture and thus its own folder and an empty `writes` list, so no
    // write from an earlier case can satisfy or break a check.
    BrainFixture f({Stored(L"DesktopConfig0", config), Stored(L"DeviceState0", device)});
    f.Init();
    const DesktopConfig now = f.Config();
    EXPECT_EQ(now.ServerJsonPortA, c.wantA);
    EXPECT_EQ(now.ServerJsonPortB, c.wantB);
    // The repair has to write exactly when a wanted port differs from the stored one; a needless
    // write fails this check just like a missing one.
    EXPECT_EQ(f.Wrote(L"DesktopConfig0", L"UpdateServerJsonTLSProtocol"),
              c.wantA != c.portA || c.wantB != c.portB);
    // Same version and date as this build: not rewritten; nothing to validate either.
    EXPECT_FALSE(f.Wrote(L"DesktopConfig0", L"UpdateSoftwareVersion"));
    EXPECT_FALSE(f.Wrote(L"DesktopConfig0", L"ConfigValidation"));
    EXPECT_FALSE(f.Wrote(L"DesktopConfig0", L"DesktopBrain::CreateNewConfig"));
    EXPECT_EQ(f.brain->GetStorage()->GetValue<DeviceState>(L"DeviceState0")->guid, L"KEPT");
  }
}

// Waits until the log has handed the sniffer a record that holds this text.
bool LogShows(testing_support::RecordingSniffer& sniffer, const std::wstring& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // The count is taken before the texts are searched. A record that arrives during the search
    // then already satisfies the wait for `count + 1`, so it is looked at without delay.
    const size_t count = sniffer.Items().size();
    for (const auto& t : sniffer.Texts())
      if (t.find(text) != std::wstring::npos) return true;
    // Waits at most one second at a time, so that the deadline is checked again even if nothing
    // more is logged.
    sniffer.WaitFor(count + 1, std::chrono::seconds(1));
  }
  return false;
}

TEST(DesktopBrain, AnOutOfRangeRtpSettingIsCorrectedStoredAndLoggedAndPlainLinksAreWarnedOf) {
  testing_support::RecordingSniffer sniffer;
  std::shared_ptr<IDebugLog> log = EnvironmentRef().Get()->GetDebugLog();
  // Added before the brain exists, because the expected messages are written during `Init()`. The
  // log keeps a pointer to a local object, so the sniffer has to be removed before this test
  // returns.
  const uint64_t id = log->AddSniffer(&sniffer);
  DesktopConfig config;
  config.InitNew(L"h", L"u");
  // Above the permitted maximum; validation is expected to bring it down to 20 and to store the
  // result.
  config.RtpAudioDataLength = 50;
  // Differs from the running build, which makes start-up write the record under the version reason
  // as well.
  config.Version.BuildVersion = L"v0.0.0.1";
  config.ServerSecureTCP = false;
  // The only server address this test sets, in the last of the four slots: the plain-link warning
  // has to appear for a reserve server too.
  config.ServerIpAddrB2 = L"10.0.0.9";
  {
    // The inner scope ends the brain while the sniffer is still attached. The checks inside are
    // EXPECTs, so a failed one still lets the test reach `RemoveSniffer`.
    BrainFixture f({Stored(L"DesktopConfig0", config)});
    f.Init();
    EXPECT_EQ(f.Config().RtpAudioDataLength, 20u);
    EXPECT_TRUE(f.Wrote(L"DesktopConfig0", L"ConfigValidation"));
    EXPECT_TRUE(f.Wrote(L"DesktopConfig0", L"UpdateSoftwareVersion"));
    EXPECT_EQ(f.Config().Version.BuildVersion, GetBuildVersionInfo().Version);
    EXPECT_TRUE(LogShows(sniffer, L"DesktopBrain: Rtp parameters are validated. Errors: "));
    EXPECT_TRUE(LogShows(sniffer, L"; Rtp packet length is more than maximal"));
    EXPECT_TRUE(LogShows(
        sniffer, L"DesktopBrain: Server links are plain TCP: the login and its password travel unencrypted"));
  }
  log->RemoveSniffer(id);
}

TEST(DesktopBrain, InitHandsTheStoredSettingsToTheAudioEngineInOrder) {
  // The seeded values differ from what the remaining fields show in the expected list: input
  // logging is 1 and output logging 0, output is muted and input is not. Swapped arguments or
  // mixed-up calls would therefore show.
  DesktopDebugData debug;
  debug.LoopBackAudio = true;
  debug.LogAudioInput = true;
  AudioConfig audio;
  audio.OutputMuted = true;
  UserPreferences prefs;
  prefs.InputAudioDevice.Name = L"Mic";
  prefs.OutputAudioDevice.Name = L"Speaker";
  BrainFixture f({Stored(L"DesktopDebugData0", debug), Stored(L"AudioConfig0", audio),
                  Stored(L"UserPreferences0", prefs)});
  f.Init();
  const DesktopConfig config = f.Config();
  // The seeded record names no folder for audio logs, so the application folder is what the engine
  // is expected to receive in its place.
  const std::string appFolder = cmn::WideToUtf8(EnvironmentRef().Get()->GetAppFolderPath());
  const std::vector<std::string> want = {
      "SetCaptureStateCallback",
      "SetPlaybackStateCallback",
      "SetCaptureLevelCallback",
      "SetPlaybackLevelCallback",
      "SetLoopBackAudio(1)",
      "SetAudioLogging(1,0," + appFolder + ",24)",
      "SetInputMuted(0)",
      "SetOutputMuted(1)",
      StringFormat("SetAudioConfig(%u,%u,%u,info,%u)", config.RecordQueueSizeMs, config.PlaybackQueueSizeMs,
                   uint32_t(config.AudioProcEngine), uint32_t(config.AudioProcMode)),
      "SetRtpInputEventCallback",
      "SetCaptureDevice(Mic)",
      "SetPlaybackDevice(Speaker)",
      "SetPacketPipeManager(set)",
  };
  // Compares the whole list, so a missing call, an extra call and a changed order all fail. The
  // audio numbers come from the record read back after `Init()`, not from constants.
  EXPECT_EQ(f.engine->Calls(), want);
  // The stand-in folder is not stored.
  EXPECT_TRUE(f.brain->GetStorage()->GetValue<DesktopDebugData>(L"DesktopDebugData0")->AudioLogPath.empty());

  // Shuts down by hand to record the calls, then clears the flag so that the fixture does not
  // repeat it. The engine gets `Stop(1)` here, whereas a lost connection gives `Stop(0)`.
  f.engine->Clear();
  f.brain->Deinit();
  f.initialised = false;
  EXPECT_EQ(f.engine->Calls(), (std::vector<std::string>{"Stop(1)", "Deinit(0)"}));
}

TEST(DesktopBrain, LevelsAndDeviceStatesComeBackAsDecibelsAndEvents) {
  BrainFixture f;
  f.Init();
  // No block measured yet: silence, not 0 dB.
  EXPECT_EQ(f.brain->GetCaptureLevel(), -740.0f);
  EXPECT_EQ(f.brain->GetPlaybackLevel(), -740.0f);
  // A linear level x is reported as 20 * log10(x): 1.0 gives 0 dB and 0.1 gives -20 dB. Zero and
  // negative levels have no logarithm and are reported as the floor of -740.
  for (auto [linear, db] : {std::pair{0.0f, -740.0f}, {-0.5f, -740.0f}, {1.0f, 0.0f}, {0.1f, -20.0f}}) {
    f.engine->captureLevel(linear);
    f.engine->playbackLevel(linear);
    // The callback has stored the level by the time it returns, so the getters can be read at
    // once, without the brain being started.
    EXPECT_NEAR(f.brain->GetCaptureLevel(), db, 1e-4) << linear;
    EXPECT_NEAR(f.brain->GetPlaybackLevel(), db, 1e-4) << linear;
  }

  os::Mutex mutex;
  std::condition_variable_any cv;
  std::vector<std::string> seen;
  auto note = [&](std::string text) {
    // Guards `seen`, which is filled by the event handlers and read by the test's own thread.
    os::MutexLock lock(mutex);
    seen.push_back(std::move(text));
    cv.notify_all();
  };
  f.brain->Subscribe(EventIdCaptureDeviceState, [&](const Sync::Event& e) {
    const auto& data = Sync::EventCast<CaptureDeviceStateEvent>(e).Data;
    note("capture " + std::to_string(data.first) + " " + cmn::WideToUtf8(data.second));
  });
  f.brain->Subscribe(EventIdPlaybackDeviceState, [&](const Sync::Event& e) {
    const auto& data = Sync::EventCast<PlaybackDeviceStateEvent>(e).Data;
    note("playback " + std::to_string(data.first) + " " + cmn::WideToUtf8(data.second));
  });
  f.brain->Subscribe(EventIdRtpInput, [&](const Sync::Event& e) {
    note("input " + std::to_string(int(Sync::EventCast<RtpInputStateEvent>(e).Data)));
  });
  ASSERT_TRUE(f.brain->Start().IsOk());
  // Set right after the successful start, so that the fixture stops the brain even if a later
  // ASSERT leaves the test early.
  f.started = true;
  // The engine calls from a thread of its own.
  std::thread engineThread([&] {
    f.engine->captureState(false, L"no mic");
    f.engine->playbackState(true, L"ok");
    f.engine->inputEvent(Network::RtpInputLost);
  });
  // After the join all three callbacks have been made, but their events may still be on the way to
  // the handlers; hence the wait below.
  engineThread.join();
  std::unique_lock<os::Mutex> lock(mutex);
  // The wait releases the mutex while it sleeps, which lets `note` add entries. The predicate also
  // covers the case that all three arrived before the wait began.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() >= 3; }));
  // One thread made the calls one after another, so the events are expected in that order. The 1
  // after "input" is the numeric value of `RtpInputLost`.
  EXPECT_EQ(seen, (std::vector<std::string>{"capture 0 no mic", "playback 1 ok", "input 1"}));
}

// Initialises the brain and forgets the engine calls this caused, so the lists hold only reactions
// to a test's own writes. The brain is not started: the listeners run within `Write`, and calls
// can be compared right after it without waiting.
struct ReactionFixture : testing::Test {
  void SetUp() override {
    f.Init();
    f.engine->Clear();
  }
  std::vector<std::string> Calls() { return f.engine->Calls(); }
  BrainFixture f;
};

TEST_F(ReactionFixture, AudioAndPreferenceChangesReachTheEngineFieldByField) {
  AudioConfig audio;
  // The write is compared with the record created by `Init()`, from which it differs in this field
  // alone, so exactly one call follows.
  audio.InputMuted = true;
  f.Write(L"AudioConfig0", audio);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetInputMuted(1)"}));
  f.engine->Clear();
  // No engine call depends on this field. Two writes follow, yet just the one that mutes the
  // output may show up in the list.
  audio.LoudOutputEnabled = true;
  f.Write(L"AudioConfig0", audio);
  audio.OutputMuted = true;
  f.Write(L"AudioConfig0", audio);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetOutputMuted(1)"}));

  f.engine->Clear();
  UserPreferences prefs;
  // The language does not concern the engine either; the two device changes after it must each
  // give one call for their own direction.
  prefs.Language = CorvaneCommon::UiLanguage::ru;
  f.Write(L"UserPreferences0", prefs);
  prefs.InputAudioDevice.Name = L"Headset";
  f.Write(L"UserPreferences0", prefs);
  prefs.OutputAudioDevice.Name = L"Headset";
  f.Write(L"UserPreferences0", prefs);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetCaptureDevice(Headset)", "SetPlaybackDevice(Headset)"}));
}

TEST_F(ReactionFixture, ConnectionStateChangesResetRtpSetGainsOrStopTheEngine) {
  DesktopConnectionState state;
  state.ConnectedToServer = true;
  state.SamplingRate = 16000;
  state.ActiveServerIpAddr1 = L"10.0.0.1";
  state.ActiveServerRtpPort = 7000;
  state.ClientIpAddr1 = L"10.0.0.2";
  state.ClientRtpPort = 6799;
  f.Write(L"DesktopConnectionState0", state);
  // There is no earlier state to compare with, so the first connected one sets up the stream.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"ResetRtp"}));

  // The same state again: nothing.
  f.engine->Clear();
  f.Write(L"DesktopConnectionState0", state);
  EXPECT_TRUE(Calls().empty());

  // A gain alone: a gain call with two equal values, no reset.
  state.InputGain = -3;
  // Gains are not part of the stream parameters, so old and new parameters compare equal and the
  // running stream is not reset.
  f.Write(L"DesktopConnectionState0", state);
  state.OutputGain = 6;
  f.Write(L"DesktopConnectionState0", state);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetCaptureChannelGains(-3 -3,dB)",
                                               "SetPlaybackChannelGains(6 6,dB)"}));

  // To TCP while server B is active: pipes named after the direction and the server.
  f.engine->Clear();
  state.StreamingProtocol = CorvaneCommon::StreamingProtocol::RtpOverTcp;
  // Server index 1 shows as "B" in the name of the send pipe. The receive pipe carries no server,
  // as the same one serves both.
  state.ActiveServer = 1;
  f.Write(L"DesktopConnectionState0", state);
  ASSERT_EQ(Calls(), (std::vector<std::string>{"ResetRtp"}));
  const Network::RtpIoInfo tcp = *f.engine->lastRtp;
  EXPECT_TRUE(tcp.UseTcp);
  EXPECT_EQ(tcp.SendTransport.PipeId, L"DesktopTcpAudio.to_tcp.B");
  EXPECT_EQ(tcp.RecvTransport.PipeId, L"DesktopTcpAudio.from_tcp");
  // The transport has to point to the brain's own pipe manager; pipes of the same name in another
  // manager would not meet.
  EXPECT_EQ(tcp.SendTransport.PipeManager, f.brain->GetPacketPipeManager().get());

  // Disconnected, even with nothing else changed: the engine stops.
  f.engine->Clear();
  state.ConnectedToServer = false;
  f.Write(L"DesktopConnectionState0", state);
  // The same disconnected state once more: it still gives a second `Stop(0)`, because a missing
  // connection is handled before equal states are filtered out.
  f.Write(L"DesktopConnectionState0", state);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Stop(0)", "Stop(0)"}));
}

TEST_F(ReactionFixture, ConfigurationChangesReachTheEngineOnlyForAudioAndRtpFields) {
  DesktopConfig config = f.Config();
  // One edit and the engine calls it must cause. The edits add up in one `config`, so each write
  // differs from the one before it only by its own step.
  struct Step {
    const char* what;
    std::function<void(DesktopConfig&)> change;
    std::vector<std::string> calls;
  };
  // Computed before any step runs, hence the explicit + 20 for the edit to come. The last argument
  // is 0, the value of `Async`, which a running change passes whatever mode is stored.
  const std::string audioConfig =
      StringFormat("SetAudioConfig(%u,%u,%u,info,0)", config.RecordQueueSizeMs + 20,
                   config.PlaybackQueueSizeMs, uint32_t(config.AudioProcEngine));
  const std::vector<Step> withoutState = {
      {"engine only",
       [](DesktopConfig& c) { c.AudioProcEngine = Media::AudioProcessing::AudioProcEngine::Bypass; },
       {}},
      {"record queue",
       [](DesktopConfig& c) {
         // Undoing the engine change of the previous step in the same write makes the call carry
         // the value `config` had at the start, which `audioConfig` was built from.
         c.RecordQueueSizeMs += 20;
         c.AudioProcEngine = Media::AudioProcessing::AudioProcEngine::WebRTC3;
       },
       {audioConfig}},
      // No connection state stored: no reset.
      {"packet length", [](DesktopConfig& c) { c.RtpAudioDataLength = 20; }, {}},
      {"rtp port", [](DesktopConfig& c) { c.DesktopRtpPort = 7100; }, {}},
      {"server address", [](DesktopConfig& c) { c.ServerIpAddrA1 = L"10.9.9.9"; }, {}},
  };
  // The calls are cleared before each write, so a late or surplus call is blamed on the step that
  // caused it.
  for (const Step& step : withoutState) {
    f.engine->Clear();
    step.change(config);
    f.Write(L"DesktopConfig0", config);
    EXPECT_EQ(Calls(), step.calls) << step.what;
  }

  // A state stored but not connected (before the server's "connect", or after the link dropped):
  // no reset either; the connection brings the configuration to the engine.
  DesktopConnectionState state;
  // Storing a disconnected state makes the engine stop; that call is expected here and cleared
  // away before the part under test.
  f.Write(L"DesktopConnectionState0", state);
  f.engine->Clear();
  config.RtpAudioDataLength = 15;
  f.Write(L"DesktopConfig0", config);
  EXPECT_TRUE(Calls().empty());

  // Connecting gives a single reset, and it already carries the packet length of 15 that was
  // stored while there was no connection.
  state.ConnectedToServer = true;
  state.SamplingRate = 32000;
  f.Write(L"DesktopConnectionState0", state);
  ASSERT_EQ(Calls(), (std::vector<std::string>{"ResetRtp"}));
  EXPECT_EQ(f.engine->lastRtp->RtpAudioDataLength, std::optional<uint32_t>(15));
  f.engine->Clear();
  // Now the configuration handler causes the reset itself. It reads the connection state from
  // storage, which is why the rate is still 32000.
  config.RtpAudioDataLength = 10;
  f.Write(L"DesktopConfig0", config);
  ASSERT_EQ(Calls(), (std::vector<std::string>{"ResetRtp"}));
  EXPECT_EQ(f.engine->lastRtp->RtpAudioDataLength, std::optional<uint32_t>(10));
  EXPECT_EQ(f.engine->lastRtp->RtpFormat.GetSampleFreq(), 32000u);
  f.engine->Clear();
  // The RTP port in use comes from the connection state, so changing the configured one alone does
  // not touch the running stream.
  config.DesktopRtpPort = 7200;
  f.Write(L"DesktopConfig0", config);
  EXPECT_TRUE(Calls().empty());
}

// A record edited while the client runs gets the start-up port rule as well.
TEST(DesktopBrain, AnEditedRecordGetsTheStartUpPortRule) {
  BrainFixture f;
  f.Init();
  ASSERT_TRUE(f.brain->Start().IsOk());
  f.started = true;
  DesktopConfig config;
  // Once the brain is started, its records are used on its own thread, so the test reads and
  // writes them through the sync call.
  f.brain->DoVoidFuncSync([&] { config = f.Config(); });
  config.ServerSecureTCP = false;
  // With TLS off these are the ports of the other mode, so the rule has to bring both to 15351.
  config.ServerJsonPortA = config.ServerJsonPortB = 15352;
  f.brain->DoVoidFuncSync([&] {
    f.brain->GetStorage()->SetTypedValue(L"DesktopConfig0", Storage::MakeValue(config),
                                         Storage::MakeOperationInfo(L"StorageEdit"));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  uint32_t portA = 0, portB = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // The repair is queued behind the notification, so the first reads may still see 15352. Both
    // ports are read within one call and thus come from the same state of the storage.
    f.brain->DoVoidFuncSync([&] {
      portA = f.Config().ServerJsonPortA;
      portB = f.Config().ServerJsonPortB;
    });
    if (portA == 15351) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(portA, 15351u) << "waited for the repaired record";
  EXPECT_EQ(portB, 15351u);
  bool wrote = false;
  // `writes` is filled by the listener on the brain's thread; reading it there as well avoids a
  // race with a write in progress.
  f.brain->DoVoidFuncSync([&] { wrote = f.Wrote(L"DesktopConfig0", L"UpdateServerJsonTLSProtocol"); });
  EXPECT_TRUE(wrote);
}

TEST(DesktopBrain, RtpParametersOverUdpComeFromTheConfigurationAndTheConnectionState) {
  BrainFixture f;
  f.Init();
  // The edited copy is never stored. The builder works from its two arguments, so the test needs
  // neither a notification nor a connection.
  DesktopConfig config = f.Config();
  config.RtpQueueParams.RecvDelay = 40;
  config.RtpQueueParams.RecvDelayMax = 80;
  config.RtpAudioDataLength = 20;
  config.RtpSyncProtocolVersion = 1;
  DesktopConnectionState state;
  state.SamplingRate = 16000;
  state.ActiveServerIpAddr1 = L"10.0.0.1";
  state.ActiveServerIpAddr2 = L"10.1.0.1";
  state.ActiveServerRtpPort = 7000;
  state.ClientIpAddr1 = L"10.0.0.2";
  state.ClientRtpPort = 6799;
  // RTP is accepted from every configured server given by address; no link is up.
  config.ServerIpAddrA1 = L"10.0.0.1";
  config.ServerIpAddrA2 = L"10.1.0.1";
  // A host name adds nothing to the accepted senders, and the next line repeats the first address.
  // Four slots therefore yield just two entries, each with port 0.
  config.ServerIpAddrB1 = L"server-b.example";
  config.ServerIpAddrB2 = L"10.0.0.1";
  const Corvane::Core::ClientRtpParams p = f.brain->MakeClientRtpParams(config, state);
  EXPECT_EQ(p.AcceptedSenders,
            (std::vector<Network::SockAddr>{Network::SockAddr(L"10.0.0.1", 0), Network::SockAddr(L"10.1.0.1", 0)}));
  EXPECT_EQ(p.Name, config.ClientUniq);
  EXPECT_FALSE(p.UseTcp);
  EXPECT_EQ(p.RtpFormat.GetSampleFreq(), 16000u);
  EXPECT_EQ(p.RtpFormat.GetNumChans(), config.RtpAudioFormat.GetNumChans());
  EXPECT_EQ(p.RtpAudioDataLength, std::optional<uint32_t>(20));
  // The expected transports are built with the same setters, so the comparison covers each field
  // they compare. The client has no second address here, which stays an empty text.
  Network::RtpTransportInfo send, recv;
  send.SetAddresses(L"10.0.0.1", L"10.1.0.1", 7000);
  recv.SetAddresses(L"10.0.0.2", L"", 6799);
  send.RecvDelay = recv.RecvDelay = 40;
  send.RecvDelayMax = recv.RecvDelayMax = 80;
  EXPECT_EQ(p.SendTransport, send);
  EXPECT_EQ(p.RecvTransport, recv);
  EXPECT_TRUE(p.InitReceiver);
  EXPECT_FALSE(p.InitSender);
  EXPECT_EQ(p.RtpIoSyncParams.Scheme, state.RtpIoSyncParams.Scheme);
  // The same inputs give equal parameters; the reactions compare them.
  EXPECT_EQ(p, f.brain->MakeClientRtpParams(config, state));
}

TEST(DesktopBrain, SelfAddressCheckStoresTheAdaptersThatFaceTheServers) {
  // Two adapters that are up, on networks 10.1.2.x and 192.168.7.x, and one that is down and must
  // be ignored although its network would match a server.
  const std::vector<platform::NetAdapter> adapters = {
      {"eth0", true, {{Ip(10, 1, 2, 5), Ip(255, 255, 255, 0)}}, {}},
      {"eth1", true, {{Ip(192, 168, 7, 20), Ip(255, 255, 255, 0)}}, {}},
      {"eth2", false, {{Ip(172, 16, 0, 9), Ip(255, 255, 0, 0)}}, {}},
  };
  struct Case {
    const char* what;
    bool enabled;
    std::wstring a1, a2, b1, b2;
    std::wstring addr1, mask1, addr2, mask2;
    bool written;
  } cases[] = {
      {"both networks", true, L"10.1.2.100", L"192.168.7.1", L"", L"", L"10.1.2.5", L"255.255.255.0",
       L"192.168.7.20", L"255.255.255.0", true},
      {"reserve server matches", true, L"host.example.org", L"", L"10.1.2.7", L"", L"10.1.2.5",
       L"255.255.255.0", L"", L"", true},
      // The default masks of a new configuration are cleared as well.
      {"an adapter that is down faces nobody", true, L"172.16.3.3", L"", L"", L"", L"", L"", L"", L"", true},
      {"four-label host name", true, L"a.b.c.d", L"1.2.3", L"", L"", L"", L"", L"", L"", true},
      {"switched off", false, L"10.1.2.100", L"192.168.7.1", L"", L"", L"old", L"old", L"old", L"old", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesktopConfig config;
    config.InitNew(L"h", L"u");
    config.AutoSelfIpEnabled = c.enabled;
    config.ServerIpAddrA1 = c.a1;
    config.ServerIpAddrA2 = c.a2;
    config.ServerIpAddrB1 = c.b1;
    config.ServerIpAddrB2 = c.b2;
    // Recognisable texts that must survive when the automatic check is switched off; otherwise
    // empty fields could not be told from cleared ones.
    if (!c.enabled)
      config.DesktopIpAddr1 = config.DesktopIpMask1 = config.DesktopIpAddr2 = config.DesktopIpMask2 = L"old";
    BrainFixture f({Stored(L"DesktopConfig0", config)});
    // The adapter source reads this list at the moment it is asked, and the check runs during
    // `Init()`, so the list has to be filled before that.
    f.adapters = adapters;
    f.Init();
    const DesktopConfig now = f.Config();
    EXPECT_EQ(now.DesktopIpAddr1, c.addr1);
    EXPECT_EQ(now.DesktopIpMask1, c.mask1);
    EXPECT_EQ(now.DesktopIpAddr2, c.addr2);
    EXPECT_EQ(now.DesktopIpMask2, c.mask2);
    EXPECT_EQ(f.Wrote(L"DesktopConfig0", L"DesktopBrain::SelfIpCheckForChanges"), c.written);
  }
}

TEST(DesktopBrain, StaleOwnAddressesAreClearedWhenNoAdapterFacesTheirNetwork) {
  DesktopConfig config;
  config.InitNew(L"h", L"u");
  config.AutoSelfIpEnabled = true;
  config.ServerIpAddrA1 = L"10.1.2.100";
  config.ServerIpAddrA2 = L"192.168.99.1";
  // An address from an earlier stay in the second network. The only adapter is in 10.1.2.x, so the
  // first slot is filled while this one and its mask must become empty.
  config.DesktopIpAddr2 = L"192.168.99.5";
  config.DesktopIpMask2 = L"255.255.255.0";
  BrainFixture f({Stored(L"DesktopConfig0", config)});
  f.adapters = {{"eth0", true, {{Ip(10, 1, 2, 5), Ip(255, 255, 255, 0)}}, {}}};
  f.Init();
  EXPECT_EQ(f.Config().DesktopIpAddr1, L"10.1.2.5");
  EXPECT_EQ(f.Config().DesktopIpAddr2, L"");
  EXPECT_EQ(f.Config().DesktopIpMask2, L"");
}

// What a server parses of the desktop's reports.
class LoginAndMetricsFactory : public Network::IJsonMsgFactory {
 public:
  std::unique_ptr<Network::JsonMsg> Create(const std::wstring& name) override {
    if (name == L"login") return std::make_unique<Network::Corvane::JsonMsgLogin>();
    if (name == L"metrics") return std::make_unique<Network::JsonMsgMetrics>();
    // Messages of other names yield no object, so the counts below concern logins and metrics
    // only.
    return nullptr;
  }
};

// Counts the received messages whose actual type is `M` or derived from it; a failed cast gives
// null and adds 0.
template <class M>
size_t CountOf(const CrvClient::testing::FakeJsonServer& server) {
  size_t n = 0;
  for (const auto& m : server.Messages()) n += std::dynamic_pointer_cast<const M>(m) != nullptr;
  return n;
}

TEST(DesktopBrain, LogsInOnTheConfiguredServerAndReportsMetricsEveryMinute) {
  auto log = Network::net_testing::MakeLog(false);
  LoginAndMetricsFactory factory;
  Network::NetManagerOptions options;
  options.log = log;
  // The server is built on this network manager by reference, so the manager has to live longer.
  // The resets at the end keep to that order.
  auto serverNet = std::make_unique<Network::NetManagerMulti>(L"BrainServerSide", true, 1, false, options);
  auto server = std::make_unique<CrvClient::testing::FakeJsonServer>(*serverNet, L"127.0.0.1", &factory, log);
  // The helper tries ports until the server starts on one and returns it; 0 means that none
  // worked.
  const int port = Network::net_testing::StartOnFreeLoopbackPort([&](int p) { return server->Start(p); });
  ASSERT_NE(port, 0);

  DesktopConfig config;
  config.InitNew(L"h", L"u");
  config.ServerSecureTCP = false;
  config.ServerIpAddrA1 = L"127.0.0.1";
  config.ServerJsonPortA = uint32_t(port);
  config.ServerJsonPortB = uint32_t(port);
  config.DesktopIpAddr1 = L"127.0.0.1";
  {
    // The inner scope ends the brain while the server is still running, so the client side of the
    // link goes first.
    BrainFixture f({Stored(L"DesktopConfig0", config)});
    f.Init();
    ASSERT_TRUE(f.brain->Start().IsOk());
    f.started = true;
    // The condition asks for exactly one login, so a repeated one would not pass as success.
    ASSERT_TRUE(server->WaitUntil([&] { return CountOf<Network::Corvane::JsonMsgLogin>(*server) == 1; }));
    // Picks the first login. The null pointer at its end cannot be reached here, as the wait above
    // has already seen one.
    const auto login = [&] {
      for (const auto& m : server->Messages())
        if (auto l = std::dynamic_pointer_cast<const Network::Corvane::JsonMsgLogin>(m)) return l;
      return std::shared_ptr<const Network::Corvane::JsonMsgLogin>();
    }();
    EXPECT_EQ(login->PeerId, f.Config().ClientUniq);

    // Posts the minute event by hand, so the report comes at once instead of after a real minute.
    f.brain->PostEvent(std::make_shared<Sync::NewMinuteEvent>(1));
    ASSERT_TRUE(server->WaitUntil([&] { return CountOf<Network::JsonMsgMetrics>(*server) == 1; }));
    // Stopped but never de-initialised: the controller and its links go before the pipes and the
    // network manager they use.
    f.brain->Stop();
    // Both flags are cleared so that the fixture neither stops nor de-initialises the brain. Its
    // destructor then has to cope alone, which is the case this test wants to cover.
    f.started = false;
    f.initialised = false;
  }
  server.reset();
  serverNet.reset();
}

}  // namespace
