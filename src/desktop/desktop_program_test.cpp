// The real program, copied into a temporary folder and run as a child process.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "base_testing/temp_folder.h"
#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "desktop/build_version_info.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "desktop_testing/fake_intercom_server.h"
#include "net_testing/child_process.h"
#include "net_testing/udp_peer.h"
#include "rtp_client_testing/voice_signals.h"

namespace {

using namespace std::chrono_literals;
using Network::tls_testing::ChildProcess;
using testing_support::TempFolder;

constexpr auto kLimit = 120s;
const char kRunning[] = "HeadlessGui: running without a window until SIGINT, SIGTERM or SIGHUP";

// A copy of the program with its log inside the folder.
struct Installed {
  Installed() {
    // A hard link where the folders share a file system (the program is large); else a copy.
    std::error_code linked;
    std::filesystem::create_hard_link(ORV_PROGRAM_PATH, program(), linked);
    if (linked) std::filesystem::copy_file(ORV_PROGRAM_PATH, program());
    // The log makes only its own folder inside the configured one.
    std::filesystem::create_directories(dir.File("logs"));
    dir.Write("orvalis.log_settings.json", "{\"LogFolderPath\": \"logs\"}");
  }
  std::string program() const { return dir.File("orvalis"); }
  bool Has(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }
  std::vector<std::string> StorageFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("storage"), ec))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
  }
  // Stores records the way the program's own storage does.
  void Seed(const std::wstring& key, std::shared_ptr<Storage::ValueBase> value,
            const std::string& folder = "storage") const {
    std::filesystem::create_directories(dir.File(folder + "/backup"));
    auto storage = Storage::KeyStorage::Create();
    auto filer = Storage::KeyStorageFiler::Create();
    const int64_t index =
        filer->AddStorage(storage, dir.WFile(folder).c_str(), dir.WFile(folder + "/backup").c_str(),
                          dir.WFile(folder + "-edit").c_str(), storage);
    ASSERT_GE(index, 0);
    storage->SetValue(key, value, Storage::MakeOperationInfo(L"test"));
    ASSERT_TRUE(filer->WaitWriteQueueEmpty());
    filer->RemoveStorage(uint64_t(index));
  }
  // The server link without TLS to a local server, and the emulated "Sinus" and "Null" devices.
  auto SeedLocalServerAndEmulatedDevices(
      int jsonPort, uint16_t clientRtpPort, const wchar_t* ownAddress) const {
    auto config = Storage::MakeValue<CrvDesktop::DesktopConfig>();
    config->InitNew(L"desk", L"op");
    config->ServerIpAddrA1 = L"127.0.0.1";
    config->ServerSecureTCP = false;
    config->ServerJsonPortA = config->ServerJsonPortB = uint32_t(jsonPort);
    config->DesktopIpAddr1 = ownAddress;
    config->DesktopRtpPort = clientRtpPort;
    // The echo peer returns the capture tone, which the canceller takes for the echo it is and
    // cancels: the peer would hear the tone only in bursts between the canceller's silences.
    config->AudioProcessorInfo.EchoCancellerEnabled = false;
    Seed(L"DesktopConfig0", config);
    auto prefs = Storage::MakeValue<CrvDesktop::UserPreferences>();
    prefs->InputAudioDevice = {L"Sinus", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::Emulation};
    prefs->OutputAudioDevice = {L"Null", media::AudioDeviceType::Playback, media::AudioDeviceDriverType::Emulation};
    Seed(L"UserPreferences0", prefs);
    return config;
  }
  // Hands a record to the running program through storage-edit (made before the start), whole
  // under its final name; true once it is in place.
  bool Edit(const std::wstring& key, std::shared_ptr<Storage::ValueBase> value,
            const std::string& file) const {
    Seed(key, std::move(value), "staging");
    std::error_code ec;
    std::filesystem::rename(dir.File("staging/" + file), dir.File("storage-edit/" + file), ec);
    return !ec;
  }

  TempFolder dir;
};

// Without a window: the test environment names a display platform (offscreen).
struct Launch {
  Launch(const Installed& app, std::vector<std::string> args) {
    args.insert(args.begin(), "--headless");
    args.insert(args.begin(), app.program());
    started = child.Start(args);
  }
  bool started = false;
  ChildProcess child;
};

// The end of a long output, for a failure message.
std::string Tail(const std::string& text, size_t size = 20000) {
  return text.size() <= size ? text : text.substr(text.size() - size);
}

// Started until it runs, then stopped: its storage holds every record.
void RunOnce(const Installed& app) {
  Launch first(app, {"--verbose"});
  ASSERT_TRUE(first.started);
  ASSERT_TRUE(first.child.WaitForOutput(kRunning, kLimit)) << first.child.Output();
  ASSERT_TRUE(first.child.Signal(SIGTERM));
  EXPECT_EQ(first.child.WaitExit(kLimit), 0) << Tail(first.child.Output());
}

// Everything the program's log files hold so far.
std::string LogText(const Installed& app) {
  std::string text;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(app.dir.File("logs"), ec)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path());
    text.append(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

// Keeps reading the program's output (it must not block on a full pipe) until the condition holds.
template <class Condition>
bool WaitWhileReading(ChildProcess& child, Condition&& condition, std::chrono::seconds limit = kLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    child.WaitForOutput("\x01", 20ms);
  }
  return true;
}

// The last second the peer heard holds the emulated "Sinus" tone (1000 Hz at 16 kHz) throughout:
// its frequency alone would read right from a few bursts between silences. (What is played may
// have gaps: the echo crosses the loaded machine twice.)
void ExpectTone(const std::vector<float>& samples, const char* where) {
  const double hz = rtp_client_testing::HeardHz(samples, 16000, 16000);
  const double share = rtp_client_testing::ToneShare(samples, 16000);
  EXPECT_NEAR(hz, 1000, 30) << where;
  EXPECT_GT(share, 0.8) << where << ": " << hz << " Hz over " << share << " of the last second, peak "
                        << rtp_client_testing::Peak(samples, 16000) << ", " << samples.size() << " samples";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Without --verbose nothing is printed; its log tells when it waits (once per earlier run as well).
bool WaitUntilRunning(const Installed& app, ChildProcess& child, size_t earlierRuns = 0) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (Count(LogText(app), kRunning) <= earlierRuns) {
    if (std::chrono::steady_clock::now() > end) return false;
    child.WaitForOutput("never printed", 100ms);
  }
  return true;
}

TEST(Program, OptionsPrintAndEndWithoutStartingAnything) {
  const std::string usage =
      "Usage: orvalis [OPTIONS]...\nAllowed options:\n    -h, --help\n        print this message and exit\n"
      "    --verbose\n        print diagnostic messages to console\n    --version\n"
      "        print version info and exit\n    --headless\n        run without a window\n";
  const CrvDesktop::BuildVersionInfo build = CrvDesktop::GetBuildVersionInfo();
  const std::string version = "BuildVersion: " + std::string(build.Version.begin(), build.Version.end()) +
                              "\nBuildDate:" + std::string(build.Date.begin(), build.Date.end()) + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"-h"}, usage},
      {{"--help"}, usage},
      {{"--help", "--unknown"}, usage},
      {{"--version"}, version},
      {{"--verbose", "--version"}, version},
      {{"--version", "--help"}, version},
      {{"--help", "--version"}, usage},
  };
  Installed app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Launch run(app, c.args);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.child.WaitExit(kLimit), 0);
    EXPECT_EQ(run.child.Output(), c.output);
  }
  EXPECT_FALSE(app.Has("storage"));
  EXPECT_FALSE(app.Has("logs/orvalis.logs"));
}

// An option the program does not know is refused on stderr with the usage text, exit code 2.
TEST(Program, AnUnknownOptionIsRefusedWithTheUsageText) {
  Installed app;
  const struct {
    std::string args;
    std::string refused;
  } cases[] = {{"--bogus", "--bogus"}, {"--verbose -H", "-H"}, {"--help=1 --help", "--help=1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ChildProcess run;
    // Only what reaches stderr is kept.
    ASSERT_TRUE(run.Start({"/bin/sh", "-c", app.program() + " " + c.args + " 2>&1 >/dev/null"}));
    EXPECT_EQ(run.WaitExit(kLimit), 2);
    EXPECT_EQ(run.Output().rfind("orvalis: unknown option: " + c.refused + "\nUsage: orvalis [OPTIONS]...\n", 0),
              0u)
        << run.Output();
  }
  EXPECT_FALSE(app.Has("storage"));
}

TEST(Program, RunsUntilSignalledOncePerFolder) {
  Installed app;
  Launch first(app, {"--verbose"});
  ASSERT_TRUE(first.started);
  ASSERT_TRUE(first.child.WaitForOutput(kRunning, kLimit)) << first.child.Output();
  for (const char* line :
       {"Corvane Abonent application created", "Corvane Abonent application initialization",
        "DesktopBrain initialized", "Corvane Abonent application is about to start"})
    EXPECT_EQ(Count(first.child.Output(), line), 1u) << line;

  // The records reach their files shortly after they are made.
  const char* const types[] = {"DesktopConfig",    "DesktopDeviceState",  "UserPreferences",  "AudioConfig",
                               "DesktopDebugData", "AppWindowProperties", "AbonentsLocalData"};
  std::vector<std::string> files;
  auto has = [&](const char* type) {
    return std::any_of(files.begin(), files.end(),
                       [&](const std::string& f) { return f.find(type) != std::string::npos; });
  };
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  do {
    first.child.WaitForOutput("never printed", 50ms);
    files = app.StorageFiles();
  } while (!std::all_of(std::begin(types), std::end(types), has) &&
           std::chrono::steady_clock::now() < deadline);
  for (const char* type : types) EXPECT_TRUE(has(type)) << type;
  EXPECT_FALSE(std::any_of(files.begin(), files.end(), [](const std::string& f) {
    return f.find("DesktopConnectionState") != std::string::npos;
  }));

  // Console lines end with one plain newline: no carriage returns, no blank lines.
  EXPECT_EQ(first.child.Output().find('\r'), std::string::npos);
  EXPECT_EQ(first.child.Output().find("\n\n"), std::string::npos);

  // A second start from the same folder ends at once, saying why on stderr also without --verbose;
  // the first runs on.
  ChildProcess second;
  ASSERT_TRUE(second.Start({"/bin/sh", "-c", app.program() + " 2>&1 >/dev/null"}));
  EXPECT_EQ(second.WaitExit(kLimit), 1);
  EXPECT_EQ(second.Output(),
            "orvalis: Cannot start: another instance has already started in directory: " + app.dir.path() + "\n");

  // A copy in another folder runs beside it and ends on Ctrl-C.
  Installed other;
  Launch beside(other, {});
  ASSERT_TRUE(beside.started);
  ASSERT_TRUE(WaitUntilRunning(other, beside.child));
  ASSERT_TRUE(beside.child.Signal(SIGINT));
  EXPECT_EQ(beside.child.WaitExit(kLimit), 0);

  // The terminal closing (SIGHUP) ends it in the same order as SIGTERM.
  ASSERT_TRUE(first.child.Signal(SIGHUP));
  EXPECT_EQ(first.child.WaitExit(kLimit), 0);
  const std::string& out = first.child.Output();
  for (const char* line :
       {"GUI returned  OK", "Corvane Abonent application is about to stop",
        "Corvane Abonent application deinitialization", "Corvane Abonent application destroyed"})
    EXPECT_EQ(Count(out, line), 1u) << line;
  EXPECT_LT(out.find("GUI returned  OK"), out.find("Corvane Abonent application destroyed"));
}

// A stop signal at any step of the start ends the program in order with 0, not by the signal, and
// leaves the folder to the next start.
TEST(Program, AStopSignalDuringTheStartEndsItInOrder) {
  Installed app;
  const struct {
    const char* seen;  // the signal follows this console line at once
    int signal;
  } cases[] = {
      {"\n", SIGTERM},  // the first line
      {"Corvane Abonent application created", SIGTERM},
      {"Corvane Abonent application initialization", SIGINT},
      {"Corvane Abonent application is about to start", SIGTERM},
      {"DesktopBrain initialized", SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    Launch run(app, {"--verbose"});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.child.WaitForOutput(c.seen, kLimit)) << run.child.Output();
    ASSERT_TRUE(run.child.Signal(c.signal));
    EXPECT_EQ(run.child.WaitExit(kLimit), 0) << Tail(run.child.Output());
    EXPECT_EQ(Count(run.child.Output(), "Corvane Abonent application destroyed"), 1u) << Tail(run.child.Output());
  }
  Launch last(app, {"--verbose"});
  ASSERT_TRUE(last.started);
  ASSERT_TRUE(last.child.WaitForOutput(kRunning, kLimit)) << last.child.Output();
  ASSERT_TRUE(last.child.Signal(SIGTERM));
  EXPECT_EQ(last.child.WaitExit(kLimit), 0);
  EXPECT_EQ(last.child.Output().find("Error:"), std::string::npos) << Tail(last.child.Output());
  EXPECT_TRUE(app.Has("storage/DesktopConfig-DesktopConfig0.json"));
}

// Stopped as soon as it holds its stop signals, and again every millisecond until it has ended: a
// stop at any moment of the start or of the end ends it in order. (Before its first code, which runs
// once the loader has mapped and linked its libraries, nothing of its own can hold them.)
TEST(Program, StopsFromItsFirstCodeToItsLastEndItInOrder) {
  Installed app;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM, SIGTERM}) {
    SCOPED_TRACE(signal);
    Launch run(app, {"--verbose"});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.child.WaitUntilSignalTaken(signal, kLimit)) << run.child.Output();
    EXPECT_EQ(run.child.SignalUntilExit(signal, 1ms, kLimit), 0) << Tail(run.child.Output());
    EXPECT_EQ(Count(run.child.Output(), "Corvane Abonent application destroyed"), 1u)
        << Tail(run.child.Output());
  }
}

TEST(Program, StoredRecordsAreRepairedAtStart) {
  Installed app;
  auto config = Storage::MakeValue<CrvDesktop::DesktopConfig>();
  config->InitNew(L"desk", L"op");
  config->ServerSecureTCP = true;
  config->ServerJsonPortA = config->ServerJsonPortB = 15351;
  config->RtpAudioDataLength = 50;
  app.Seed(L"DesktopConfig0", config);

  Launch run(app, {"--verbose"});
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.child.WaitForOutput(kRunning, kLimit)) << run.child.Output();
  const std::string& out = run.child.Output();
  const size_t validated = out.find("DesktopBrain: Rtp parameters are validated. Errors: ");
  ASSERT_NE(validated, std::string::npos) << out;
  EXPECT_NE(out.find("Rtp packet length is more than maximal", validated), std::string::npos);
  EXPECT_NE(
      out.find(
          "DesktopBrain:  Set server JSON TCP protocol to TLS; reset server ports to default value 15352."),
      std::string::npos);
  ASSERT_TRUE(run.child.Signal(SIGTERM));
  EXPECT_EQ(run.child.WaitExit(kLimit), 0);
}

// A stored value beyond what its field holds gets one line at the start in any record: the
// configuration's from its own check, the others' as a write under a key without a check names it.
TEST(Program, StoredValuesBeyondTheirFieldsAreLoggedOnceAtStart) {
  Installed app;
  ASSERT_NO_FATAL_FAILURE(RunOnce(app));
  const struct {
    std::string record, given, stored;
  } edits[] = {
      {"AppWindowProperties-AppWindowProperties0.json", R"("Width":1200)", R"("Width":4294967296)"},
      {"AbonentsLocalData-AbonentsLocalData0.json", R"("AbonentsData":[])",
       R"("AbonentsData":[{"ConnectionId":"a1","LocalInfo":{"OrderIdx":4294967296,"IsFavorite":true}}])"},
      {"DesktopConfig-DesktopConfig0.json", R"("DesktopRtpPort":6799)", R"("DesktopRtpPort":4294967296)"},
  };
  for (const auto& e : edits)
    for (const std::string& file : {"storage/" + e.record, "storage/copy/" + e.record}) {
      std::string text = app.dir.Read(file);
      const size_t at = text.find(e.given);
      ASSERT_NE(at, std::string::npos) << text;
      app.dir.Write(file, text.replace(at, e.given.size(), e.stored));
    }

  Launch run(app, {"--verbose"});
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.child.WaitForOutput(kRunning, kLimit)) << run.child.Output();
  ASSERT_TRUE(run.child.Signal(SIGTERM));
  EXPECT_EQ(run.child.WaitExit(kLimit), 0);
  const std::string& out = run.child.Output();
  EXPECT_EQ(Count(out, "AppWindowProperties: Width 4294967296 from the stored record refused (not a whole "
                       "number from -2147483648 to 2147483647); its reader's value stands"),
            1u)
      << Tail(out);
  EXPECT_EQ(Count(out, "AbonentsLocalData: OrderIdx 4294967296 from the stored record refused"), 1u)
      << Tail(out);
  EXPECT_EQ(Count(out, "4294967296"), 3u) << Tail(out);
}

// Neither copy of the configuration gives it: broken texts, folders bearing its name (which no write
// could replace), or a folder in its place and no mirror. The program refuses to start rather than
// start without it, names the record and what is wrong with it, and leaves both.
TEST(Program, AnUnreadableStorageEndsStartUp) {
  enum Kind { Broken, Folder, Missing };
  const struct {
    Kind main, mirror;
    const char* why;
  } cases[] = {
      {Broken, Broken, "its file is not valid JSON, its copy is not valid JSON"},
      {Folder, Folder, "its file is a folder, its copy is a folder"},
      {Folder, Missing, "its file is a folder, its copy is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Installed app;
    auto config = Storage::MakeValue<CrvDesktop::DesktopConfig>();
    config->InitNew(L"desk", L"op");
    app.Seed(L"DesktopConfig0", config);
    const std::string name = "DesktopConfig-DesktopConfig0.json";
    const std::string paths[] = {"storage/" + name, "storage/copy/" + name};
    auto make = [&](const std::string& path, Kind kind) {
      if (kind == Broken) return app.dir.Write(path, "{\"type\": \"DesktopConfig\", \"key\": ");
      std::filesystem::remove(app.dir.File(path));
      if (kind == Folder) std::filesystem::create_directory(app.dir.File(path));
    };
    make(paths[0], c.main);
    make(paths[1], c.mirror);

    Launch run(app, {"--verbose"});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.child.WaitExit(kLimit), 1);
    EXPECT_NE(run.child.Output().find("Brain init error"), std::string::npos) << run.child.Output();
    EXPECT_EQ(run.child.Output().find("Corvane Abonent application is about to start"), std::string::npos);

    // Without --verbose the reason still reaches stderr, as one line.
    ChildProcess quiet;
    ASSERT_TRUE(quiet.Start({"/bin/sh", "-c", app.program() + " 2>&1 >/dev/null"}));
    EXPECT_EQ(quiet.WaitExit(kLimit), 1);
    EXPECT_EQ(quiet.Output(),
              "orvalis: Brain init error: CANNOT READ STORAGE - record " + name + ": " + c.why + "\n");
    for (size_t i = 0; i < 2; ++i) {
      const Kind kind = i == 0 ? c.main : c.mirror;
      EXPECT_EQ(std::filesystem::is_directory(app.dir.File(paths[i])), kind == Folder) << paths[i];
      EXPECT_EQ(app.Has(paths[i]), kind != Missing) << paths[i];
      EXPECT_FALSE(app.Has(paths[i] + ".aside")) << paths[i];
    }
  }
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().string()] =
        e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "<entry>";
  }
  return files;
}

// Started once, then with storage/ on a read-only mount (a bind mount in a mount namespace of its own):
// it runs on what is stored, keeps its changes in memory and says so once, in the log and on stderr.
TEST(Program, RunsOnAReadOnlyStorage) {
  Installed app;
  ASSERT_NO_FATAL_FAILURE(RunOnce(app));
  const auto stored = Tree(app.dir.File("storage"));
  ASSERT_TRUE(stored.count(app.dir.File("storage/DesktopConfig-DesktopConfig0.json"))) << stored.size();
  const std::string before = LogText(app);

  // Exit code 77 and the reason when no read-only mount can be made here.
  const std::string script =
      "if unshare -m true 2>/dev/null; then u='unshare -m'; elif unshare -rm true 2>/dev/null; then "
      "u='unshare -rm';"
      " else echo 'no mount namespace (unshare -m and -rm refused)'; exit 77; fi;"
      " exec $u sh -c 'mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 77; shift; exec "
      "\"$@\"'"
      " sh \"$0\" \"$1\" --headless";
  ChildProcess run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-c", script, app.dir.File("storage"), app.program()}));
  const std::string line =
      "orvalis: Storage is read-only, changes are kept in memory only: " + app.dir.File("storage") +
      " (Read-only file system)\n";
  if (!run.WaitForOutput(line, kLimit)) {
    if (run.WaitExit(kLimit) == 77) GTEST_SKIP() << "no read-only bind mount here: " << run.Output();
    FAIL() << run.Output();
  }
  ASSERT_TRUE(WaitUntilRunning(app, run, 1)) << run.Output();
  ASSERT_TRUE(run.Signal(SIGTERM));
  EXPECT_EQ(run.WaitExit(kLimit), 0);
  EXPECT_EQ(run.Output(), line);
  const std::string log = LogText(app);
  auto added = [&](const char* part) { return Count(log, part) - Count(before, part); };
  EXPECT_EQ(added("Storage is read-only, changes are kept in memory only: "), 1u) << log;
  EXPECT_EQ(added("set aside"), 0u) << log;
  EXPECT_EQ(added("CANNOT READ STORAGE"), 0u) << log;
  EXPECT_EQ(added("Storage write error: changes are kept"), 0u) << log;
  EXPECT_EQ(Tree(app.dir.File("storage")), stored);
}

TEST(Program, AStorageFolderThatCannotBeMadeIsReportedWithItsCause) {
  Installed app;
  app.dir.Write("storage", "a file where the folder should be");
  ChildProcess run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-c", app.program() + " 2>&1 >/dev/null"}));
  EXPECT_EQ(run.WaitExit(kLimit), 1);
  EXPECT_EQ(run.Output(), "orvalis: Brain init error: CANNOT WRITE STORAGE FOLDER " + app.dir.File("storage/backup") +
                              " (Not a directory)\n");
}

// The real program logs in on the echo peer and talks: the emulated "Sinus" tone reaches the peer
// as one continuous stream of 10 ms packets and its echo is played and recorded.
TEST(Program, VoiceReachesTheServerAndItsEchoIsPlayed) {
  const uint16_t clientRtpPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  DesktopTest::FakeIntercomServer::Options options;
  options.clientRtpPort = clientRtpPort;
  DesktopTest::FakeIntercomServer peer(options);
  ASSERT_TRUE(peer.Start().IsOk());

  Installed app;
  app.dir.Write("orvalis.log_settings.json",
                "{\"LogFolderPath\": \"logs\", \"LoggingLevel\": 2, \"LogStates\": [{\"RtpStreams\": true}]}");
  app.SeedLocalServerAndEmulatedDevices(peer.JsonPort(), clientRtpPort, L"127.0.0.1");
  // What is played (the echo) is recorded.
  auto debug = Storage::MakeValue<CrvDesktop::DesktopDebugData>();
  debug->LogAudioOutput = true;
  debug->AudioLogPath = app.dir.WFile("audio");
  debug->AudioLogFormat = media::PCM16Fixed;
  app.Seed(L"DesktopDebugData0", debug);

  Launch run(app, {"--verbose"});
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.child.WaitForOutput("RtpAudioClient Playback Stream RUN", 20s)) << run.child.Output();
  ASSERT_TRUE(run.child.WaitForOutput("RTP STREAM OK (", kLimit)) << run.child.Output();
  EXPECT_EQ(peer.Logins(), 1u);

  // Five seconds of the stream by its own clock, the RTP timestamps (a wall-clock rate is the
  // machine's load as much as the sender's): one source, 10 ms packets, each one's audio following
  // the one before it, and no more than a few lost on the way.
  uint64_t position = 0;
  peer.ArrivalsSince(position);
  std::vector<DesktopTest::FakeIntercomServer::Arrival> stream;
  const auto spanned = [&] {
    if (stream.size() < 2) return false;
    return stream.back().timestamp - stream.front().timestamp >= 5 * 16000;
  };
  ASSERT_TRUE(WaitWhileReading(run.child,
                               [&] {
                                 const auto more = peer.ArrivalsSince(position);
                                 stream.insert(stream.end(), more.begin(), more.end());
                                 return spanned();
                               }))
      << stream.size() << " packets";
  size_t breaks = 0, lost = 0;
  for (size_t i = 1; i < stream.size(); ++i) {
    const auto& a = stream[i - 1];
    const auto& b = stream[i];
    const uint16_t step = uint16_t(b.sequence - a.sequence);
    const bool follows = b.ssrc == a.ssrc && step >= 1 && b.timestamp - a.timestamp == step * a.frames;
    breaks += follows ? 0 : 1;
    lost += follows ? step - 1u : 0;
    if (!follows)
      ADD_FAILURE() << "packet " << i << ": ssrc " << a.ssrc << " -> " << b.ssrc << ", sequence "
                    << a.sequence << " -> " << b.sequence << ", timestamp " << a.timestamp << " -> "
                    << b.timestamp;
    if (breaks > 5) break;
  }
  EXPECT_EQ(breaks, 0u);
  // What the kernel dropped at the peer's own socket is this test's reader starved, not the program.
  const size_t dropped = peer.RtpKernelDrops();
  EXPECT_LE(lost - std::min(lost, dropped), stream.size() / 100)
      << stream.size() << " packets received, " << lost << " lost, " << dropped << " dropped at the peer's socket";
  EXPECT_TRUE(std::all_of(stream.begin(), stream.end(), [](const auto& p) { return p.frames == 160; }))
      << stream.front().frames << " frames in the first";
  {
    SCOPED_TRACE("payload type " + std::to_string(peer.LastPayloadType()));
    ExpectTone(peer.Heard(), "heard by the peer");
  }

  ASSERT_TRUE(run.child.Signal(SIGTERM));
  EXPECT_EQ(run.child.WaitExit(kLimit), 0);
  const std::string& out = run.child.Output();
  EXPECT_NE(out.find("_rtpIo has stopped"), std::string::npos) << out;
  EXPECT_NE(out.find("_captureDevice has stopped"), std::string::npos);
  EXPECT_LT(out.find("_captureDevice has stopped"), out.find("Corvane Abonent application destroyed"));

  // A whole Playback file (its sizes written at the stop) of the echoed tone.
  const rtp_client_testing::WaveFiles played = rtp_client_testing::ReadWaveFiles(app.dir.File("audio/Playback"));
  EXPECT_GE(played.files, 1);
  EXPECT_TRUE(played.whole);
  EXPECT_EQ(played.rate, 16000u);
  EXPECT_EQ(played.channels, 2u);
  EXPECT_NEAR(rtp_client_testing::HeardHz(played.samples, 16000, 16000), 1000, 30);
}

// The voice runs again after each ordinary event of the day: the server goes and comes back (the
// same RTP parameters again), and an echo-canceller setting changes while the voice runs.
TEST(Program, VoiceRunsAgainAfterTheServerReturnsAndAfterASettingsChange) {
  DesktopTest::FakeIntercomServer::Options options;
  options.clientRtpPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  auto peer = std::make_unique<DesktopTest::FakeIntercomServer>(options);
  ASSERT_TRUE(peer->Start().IsOk());
  options.jsonPort = peer->JsonPort();
  options.rtpPort = peer->RtpPort();

  Installed app;
  app.dir.Write("orvalis.log_settings.json", "{\"LogFolderPath\": \"logs\", \"LoggingLevel\": 2}");
  auto config = app.SeedLocalServerAndEmulatedDevices(peer->JsonPort(), options.clientRtpPort, L"127.0.0.1");
  auto debug = Storage::MakeValue<CrvDesktop::DesktopDebugData>();
  debug->LogAudioOutput = true;
  debug->AudioLogPath = app.dir.WFile("audio");
  debug->AudioLogFormat = media::PCM16Fixed;
  app.Seed(L"DesktopDebugData0", debug);
  std::filesystem::create_directories(app.dir.File("storage-edit"));

  Launch run(app, {"--verbose"});
  ASSERT_TRUE(run.started);
  // A second of voice (100 packets of 10 ms a second).
  ASSERT_TRUE(WaitWhileReading(run.child, [&] { return peer->Packets() > 100; })) << run.child.Output();

  peer.reset();
  ASSERT_TRUE(run.child.WaitForOutput("JSON/TCP disconnected", kLimit)) << run.child.Output();
  peer = std::make_unique<DesktopTest::FakeIntercomServer>(options);
  ASSERT_TRUE(peer->Start().IsOk());
  ASSERT_TRUE(WaitWhileReading(run.child, [&] { return peer->Logins() == 1; })) << run.child.Output();
  const auto login = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitWhileReading(run.child, [&] { return peer->Packets() > 100; })) << run.child.Output();
  RecordProperty(
      "SecondsFromLoginToVoiceAfterTheServerReturned",
      std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - login).count()));
  ExpectTone(peer->Heard(), "heard by the returned server");

  const size_t stops = Count(run.child.Output(), "RtpAudioClient::StopAudio()");
  // Any change of the processor's settings restarts the devices; the canceller itself stays off.
  config->AudioProcessorInfo.EchoCancellerMobileMode = !config->AudioProcessorInfo.EchoCancellerMobileMode;
  ASSERT_TRUE(app.Edit(L"DesktopConfig0", config, "DesktopConfig-DesktopConfig0.json"));
  ASSERT_TRUE(WaitWhileReading(run.child, [&] {
    return !app.Has("storage-edit/DesktopConfig-DesktopConfig0.json");
  })) << run.child.Output();
  // Three more seconds of voice after the program took the change.
  const uint64_t taken = peer->Packets();
  ASSERT_TRUE(WaitWhileReading(
      run.child, [&] { return peer->Packets() > taken + 300; }, 60s))
      << run.child.Output();

  EXPECT_GT(Count(run.child.Output(), "RtpAudioClient::StopAudio()"), stops);  // the change restarted them

  ASSERT_TRUE(run.child.Signal(SIGTERM));
  EXPECT_EQ(run.child.WaitExit(kLimit), 0);
  EXPECT_EQ(Count(run.child.Output(), "Cannot start"), 0u) << run.child.Output();
  // What was played last is the server's echo of the tone.
  const rtp_client_testing::WaveFiles played =
      rtp_client_testing::ReadWaveFiles(app.dir.File("audio/Playback"));
  EXPECT_NEAR(rtp_client_testing::HeardHz(played.samples, 16000, 16000), 1000, 30);
}

// A stop asked while the largest "setup" a link takes is read (about 770 000 channel items in 16 MiB,
// which the client once took many seconds over, the stop waiting for it) ends the program in order
// at once, as at any other time.
TEST(Program, AStopSignalDuringTheReadOfTheLargestSetupEndsItInOrder) {
  DesktopTest::FakeIntercomServer::Options options;
  options.clientRtpPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  DesktopTest::FakeIntercomServer peer(options);
  ASSERT_TRUE(peer.Start().IsOk());
  Installed app;
  app.SeedLocalServerAndEmulatedDevices(peer.JsonPort(), options.clientRtpPort, L"127.0.0.1");
  Launch run(app, {"--verbose"});
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(WaitWhileReading(run.child, [&] { return peer.Logins() == 1; })) << Tail(run.child.Output());

  // Channel items as many as a text the link takes can hold, each one read.
  std::wstring keys = L"{\"max-chans\":1000000";
  for (size_t i = 0; keys.size() < (16u << 20) - 4096; ++i)
    keys += L",\"mute-in-" + std::to_wstring(i) + L"\":true";
  peer.SetSetup(keys + L"}");
  peer.SendSetup();
  // Past the transfer (a fraction of a second), into the read.
  run.child.WaitForOutput("never printed", 500ms);
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.child.Signal(SIGTERM));
  EXPECT_EQ(run.child.WaitExit(kLimit), 0) << Tail(run.child.Output());
  // A second on this machine's release build; here also under a sanitizer and a full load.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 8s) << Tail(run.child.Output());
  const std::string& out = run.child.Output();
  EXPECT_EQ(Count(out, "Corvane Abonent application destroyed"), 1u) << Tail(out);
  EXPECT_LT(out.find("GUI returned  OK"), out.find("Corvane Abonent application destroyed")) << Tail(out);
}

// As shipped no own address is set and "Auto self IP" is off: voice uses the address facing the
// server, and a normal start and login log nothing as an error.
TEST(Program, WithTheShippedAddressSettingsVoiceUsesTheAddressFacingTheServer) {
  DesktopTest::FakeIntercomServer::Options options;
  options.clientRtpPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  DesktopTest::FakeIntercomServer peer(options);
  ASSERT_TRUE(peer.Start().IsOk());

  Installed app;
  app.dir.Write(
      "orvalis.log_settings.json",
      "{\"LogFolderPath\": \"logs\", \"LoggingLevel\": 2, \"LogStates\": [{\"RtpStreams\": true}]}");
  const auto config = app.SeedLocalServerAndEmulatedDevices(peer.JsonPort(), options.clientRtpPort, L"");
  ASSERT_FALSE(config->AutoSelfIpEnabled);  // as shipped

  Launch run(app, {"--verbose"});
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(WaitWhileReading(run.child, [&] { return peer.Packets() > 100; })) << run.child.Output();
  ASSERT_TRUE(run.child.WaitForOutput("RTP STREAM OK (", kLimit)) << run.child.Output();
  ExpectTone(peer.Heard(), "heard by the peer");
  ASSERT_TRUE(run.child.Signal(SIGTERM));
  EXPECT_EQ(run.child.WaitExit(kLimit), 0);
  const std::string& out = run.child.Output();
  EXPECT_NE(out.find("Voice uses the own address 127.0.0.1"), std::string::npos) << out;
  // No error line; the minute statistics may name their "RtpIoErrors" counters (empty pulls at start).
  EXPECT_EQ(out.find("Error:"), std::string::npos) << out;
}

}  // namespace
