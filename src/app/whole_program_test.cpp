// The program as an operator runs it, checked from outside the process: the built orvalis with its
// window on an X screen of the test's own, the fake server kit as separate programs (killed and
// started again on the same ports), the emulated "Sinus" and "Null" devices chosen through
// storage-edit. What the window shows is read from screen grabs and the window's title, what
// reaches the server from the server's own record, what is played from the playback recording.
#include <signal.h>

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_testing/screen_text.h"
#include "app_testing/spawned_program.h"
#include "app_testing/stored_records.h"
#include "app_testing/x_screen.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "core/key_storage.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "net_testing/free_port.h"
#include "net_testing/tls_test_support.h"
#include "net_testing/udp_peer.h"
#include "rtp_client_testing/voice_signals.h"

namespace {

using namespace std::chrono_literals;
using app_testing::SpawnedProgram;
using app_testing::XScreen;
using Clock = std::chrono::steady_clock;

// Bounds for what a busy machine may take; the deadlines the operator is promised are separate.
constexpr auto kSlow = 120s;
constexpr auto kLinkBack = 60s;
constexpr auto kGridShown = 2s;
constexpr auto kVoiceBack = 5s;
constexpr int kScreenWidth = 1600, kScreenHeight = 1000;
constexpr int kColumns = 4, kRows = 3;
constexpr int kCaptureHz = 1000;  // the emulated "Sinus" capture device
constexpr uint32_t kRate = 16000;
const char kEnglishTitle[] = "Corvane Abonent";
const char kTitleStart[] = "Corvane";
const char kRussianTitleStart[] = "Корвейн";

// Colours the window's style gives the grid's cells and the link lamp.
const QRgb kCellColour = qRgb(68, 68, 68);
const QRgb kLampGreen = qRgb(70, 219, 0);
const QRgb kLampRed = qRgb(255, 81, 81);

std::vector<std::string> Names(int shift) {
  static const char* const kWords[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT",
                                       "GOLF",  "HOTEL", "INDIA",   "JULIETT", "KILO", "LIMA"};
  std::vector<std::string> names;
  for (int i = 0; i < kColumns * kRows; ++i) names.push_back(kWords[(i + shift) % (kColumns * kRows)]);
  return names;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

bool Near(double hz, double expected) { return std::abs(hz - expected) <= expected * 0.03; }

// One fake server: the same ports across its kills and starts.
class Server {
 public:
  Server(std::string name, const testing_support::TempFolder& dir, std::string tlsFolder)
      : name_(std::move(name)), dir_(dir), tlsFolder_(std::move(tlsFolder)) {
    jsonPort_ = Network::net_testing::FreeLoopbackPort();
    rtpPort_ = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  }
  int JsonPort() const { return jsonPort_; }

  // role: 0 server A, 1 server B; toneHz: what it sends; names: its abonents, slot by slot.
  bool Start(int role, int toneHz, const std::vector<std::string>& names) {
    toneHz_ = toneHz;
    process_ = std::make_unique<SpawnedProgram>();
    std::vector<std::string> args = {ORV_FAKE_SERVER_PATH, "--json-port", std::to_string(jsonPort_), "--rtp-port",
                                     std::to_string(rtpPort_), "--role", std::to_string(role), "--tone",
                                     std::to_string(toneHz), "--rate", std::to_string(kRate), "--names", Join(names, ",")};
    if (!tlsFolder_.empty()) args.insert(args.end(), {"--tls", tlsFolder_});
    const std::string run = dir_.File(name_ + "-" + std::to_string(++starts_));
    // What it hears is kept for a failure's artifacts.
    args.insert(args.end(), {"--record", run + ".wav"});
    const std::string output = run + ".txt";
    return process_->Start(args, output) && process_->WaitForOutput("fake_server: JSON on", kSlow) != std::string::npos;
  }
  void Kill() {
    process_->Signal(SIGKILL);
    process_->WaitExit(kSlow);
  }
  int ToneHz() const { return toneHz_; }
  std::string Output() const { return process_ ? process_->Output() : std::string(); }
  // Waits for the client's login; when it came.
  std::optional<Clock::time_point> WaitLogin() const {
    if (process_->WaitForOutput("request: {\"msg\":\"login\"", kLinkBack) == std::string::npos) return std::nullopt;
    return Clock::now();
  }
  // The requests of one name received so far.
  std::vector<JSON::Value> Requests(const std::string& name) const {
    std::vector<JSON::Value> out;
    std::istringstream lines(Output());
    const std::string prefix = "request: ";
    for (std::string line; std::getline(lines, line);) {
      JSON::Value json;
      if (line.rfind(prefix, 0) != 0 || !JSON::ParseUtf8Text(line.substr(prefix.size()), json)) continue;
      if (json.GetWStringOr(L"msg", L"") == cmn::Utf8ToWide(name)) out.push_back(std::move(json));
    }
    return out;
  }
  // The frequency of the client's RTP in the server's last report, 0 without one.
  int HeardHz() const {
    const auto reports = Reports();
    return reports.empty() ? 0 : reports.back().hz;
  }
  // By the server's clock, how long after the login it first reported `hz`.
  std::optional<int> FirstHeardMs(int hz) const {
    for (const Report& r : Reports())
      if (Near(r.hz, hz)) return r.afterLoginMs;
    return std::nullopt;
  }

 private:
  // "rtp-in: <packets> packets, <Hz> Hz, <ms> ms after the login", twice a second.
  struct Report {
    int hz = 0;
    int afterLoginMs = 0;
  };
  std::vector<Report> Reports() const {
    std::vector<Report> out;
    std::istringstream lines(Output());
    for (std::string line; std::getline(lines, line);) {
      long packets = 0;
      Report r;
      if (std::sscanf(line.c_str(), "rtp-in: %ld packets, %d Hz, %d ms", &packets, &r.hz, &r.afterLoginMs) ==
          3)
        out.push_back(r);
    }
    return out;
  }

  const std::string name_;
  const testing_support::TempFolder& dir_;
  const std::string tlsFolder_;
  int jsonPort_ = 0;
  uint16_t rtpPort_ = 0;
  int toneHz_ = 0;
  int starts_ = 0;
  std::unique_ptr<SpawnedProgram> process_;
};

// What the window shows, read from a screen grab.
struct Frame {
  QImage image;

  bool IsCell(int x, int y) const {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && image.pixel(x, y) == kCellColour;
  }
  // The grid's cells, row by row: the runs of cell colour along the grid's top rows (the first
  // rows that cross more than one wide run: a single one is another panel), and down its first
  // column.
  std::vector<QRect> Cells() const {
    int top = 0;
    while (top < image.height() && Runs(top, true, 200).size() < 2) ++top;
    // A few rows down, below a filled cell's lighter top edge and above its slot number.
    const auto columns = Runs(top + 3, true, 200);
    if (columns.empty()) return {};
    std::vector<QRect> cells;
    for (const auto& [first, last] : Runs(columns.front().first + 2, false, 100))
      for (const auto& [left, right] : columns) cells.push_back(QRect(QPoint(left, first), QPoint(right, last)));
    return cells;
  }
  // Runs of at least `least` cell-coloured pixels along row `at` (or down column `at`).
  std::vector<std::pair<int, int>> Runs(int at, bool alongRow, int least) const {
    std::vector<std::pair<int, int>> runs;
    const int length = alongRow ? image.width() : image.height();
    int start = -1;
    for (int i = 0; i <= length; ++i) {
      const bool cell = i < length && (alongRow ? IsCell(i, at) : IsCell(at, i));
      if (cell && start < 0) start = i;
      if (!cell && start >= 0) {
        if (i - start >= least) runs.push_back({start, i - 1});
        start = -1;
      }
    }
    return runs;
  }
  // A filled cell shows its partner's icon and name: light pixels in its middle third.
  bool Filled(const QRect& cell) const {
    int light = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left() + cell.width() / 3; x < cell.right() - cell.width() / 3; ++x)
        light += qGray(image.pixel(x, y)) > 120 ? 1 : 0;
    return light > 50;
  }
  int Count(QRgb colour) const {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
  }
  bool LampIs(QRgb colour) const { return Count(colour) >= 100; }
  // The listen (left) and talk (right) keys of a cell: the middle of each end's 56-pixel picture.
  static QPoint ListenKey(const QRect& cell) { return {cell.left() + 4 + 28, cell.center().y()}; }
  static QPoint TalkKey(const QRect& cell) { return {cell.right() - 4 - 28, cell.center().y()}; }
};

class WholeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Start(kScreenWidth, kScreenHeight, dir_.File("xvfb.txt")));
    screen_ = std::make_unique<XScreen>(display_.Name());
    ASSERT_TRUE(screen_->IsOpen()) << display_.Name();
    // The pointer rests outside the window, so that no cell shows its hover colour.
    screen_->MoveTo(kScreenWidth - 1, kScreenHeight - 1);
  }

  void TearDown() override {
    if (HasFailure()) KeepArtifacts();
  }

  // The program's folder: the program, its log settings, the stored server configuration and
  // playback recording, and the devices chosen through storage-edit.
  void Install(bool secure) {
    std::error_code linked;  // a hard link where possible: the program is large
    std::filesystem::create_hard_link(ORV_PROGRAM_PATH, dir_.File("orvalis"), linked);
    if (linked) std::filesystem::copy_file(ORV_PROGRAM_PATH, dir_.File("orvalis"));
    std::filesystem::create_directories(dir_.File("logs"));
    dir_.Write("orvalis.log_settings.json", "{\"LogFolderPath\": \"logs\"}");
    if (secure) {
      Network::tls_testing::CertSpec spec;
      const auto cert = Network::tls_testing::MakeSelfSigned(spec);
      Network::tls_testing::InstallCerts(dir_.File("server"), cert.certPem, cert.keyPem, "");
      Network::tls_testing::InstallCerts(dir_.path(), "", "", cert.certPem);
    }
    a_ = std::make_unique<Server>("server-a", dir_, secure ? dir_.File("server") : "");
    b_ = std::make_unique<Server>("server-b", dir_, secure ? dir_.File("server") : "");

    auto config = Storage::MakeValue<CrvDesktop::DesktopConfig>();
    config->InitNew(L"desk", L"operator");
    config->AbonentUniq = kOperator;
    config->ServerSecureTCP = secure;
    config->ServerIpAddrA1 = L"127.0.0.1";
    config->ServerJsonPortA = uint32_t(a_->JsonPort());
    config->ServerIpAddrB1 = L"127.0.0.1";
    config->ServerJsonPortB = uint32_t(b_->JsonPort());
    config->DesktopIpAddr1 = L"127.0.0.1";
    config->DesktopRtpPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
    config->AbonentsLayout.Columns = kColumns;
    config->AbonentsLayout.Rows = kRows;
    // The emulated devices have no echo path, and the canceller, faced with the full-scale capture tone
    // against the server's loud tone, held the capture down for up to 6 s after a new link (50 dB,
    // in the server's recording): the voice checked here is the link's and the engine's, not the
    // canceller's double talk.
    config->AudioProcessorInfo.EchoCancellerEnabled = false;
    // What is played is recorded from the start.
    auto debug = Storage::MakeValue<CrvDesktop::DesktopDebugData>();
    debug->LogAudioOutput = true;
    debug->AudioLogPath = dir_.WFile("audio");
    debug->AudioLogFormat = media::PCM16Fixed;
    Store(dir_.File("storage"), {{L"DesktopConfig0", config}, {L"DesktopDebugData0", debug}});
    config_ = config->Record();

    auto prefs = Storage::MakeValue<CrvDesktop::UserPreferences>();
    prefs->InputAudioDevice = {L"Sinus", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::Emulation};
    prefs->OutputAudioDevice = {L"Null", media::AudioDeviceType::Playback, media::AudioDeviceDriverType::Emulation};
    std::filesystem::create_directories(dir_.File("storage-edit"));
    Edit({{L"UserPreferences0", prefs}});
  }

  // Writes records the way the program's own storage does, into `folder`.
  static void Store(const std::string& folder, const std::vector<Storage::KeyValuePair>& records) {
    ASSERT_TRUE(app_testing::StoreRecords(folder, records)) << folder;
  }
  // Hands records to the program through storage-edit, as an operator's edited files: written
  // elsewhere, then renamed in.
  void Edit(const std::vector<Storage::KeyValuePair>& records) {
    const std::string scratch = dir_.File("edit-" + std::to_string(++edits_));
    Store(scratch, records);
    for (const auto& e : std::filesystem::directory_iterator(scratch))
      if (e.path().extension() == ".json")
        std::filesystem::rename(e.path(), dir_.File("storage-edit/" + e.path().filename().string()));
  }

  void Launch() {
    program_ = std::make_unique<SpawnedProgram>();
    std::vector<std::string> env = display_.SessionEnvironment(dir_.File("runtime"));
    env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software"});
    ASSERT_TRUE(program_->Start({dir_.File("orvalis")}, dir_.File("console.txt"), env));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return (window_ = screen_->FindWindow(kTitleStart)) != 0; }, kSlow,
                                           50ms))
        << program_->Output();
    // Large enough for every cell of the layout, as the operator drags it; shown once the grid's
    // cells are drawn at that size.
    // The program places its window itself once its scene is loaded: placed again until it stays.
    ASSERT_TRUE(WaitScreen(
        [&](const Frame& f) {
          if (f.Cells().size() == size_t(kColumns * kRows)) return true;
          screen_->Place(window_, 0, 0, kScreenWidth - 40, kScreenHeight - 80);
          return false;
        },
        Clock::now() + kSlow));
    shown_ = Clock::now();
  }

  Frame Grab() {
    last_ = Frame{screen_->Grab()};
    return last_;
  }
  // Waits, until `deadline`, for a grab on which `condition` holds.
  bool WaitScreen(const std::function<bool(const Frame&)>& condition, Clock::time_point deadline) {
    while (true) {
      if (condition(Grab())) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
  }
  static bool AllFilled(const Frame& frame) {
    const auto cells = frame.Cells();
    if (cells.size() != size_t(kColumns * kRows)) return false;
    return std::all_of(cells.begin(), cells.end(), [&](const QRect& c) { return frame.Filled(c); });
  }
  // Where a cell writes its partner's name: between the listen and talk keys, below the partner's
  // icon.
  static QImage NameArea(const Frame& frame, const QRect& cell) {
    return frame.image.copy(QRect(cell.left() + 64, cell.top() + 60, cell.width() - 128, 36));
  }

  // The grid is full within two seconds of the login on a shown window; whether it is full.
  bool ExpectGridWithin(Clock::time_point login, const char* what) {
    const auto from = std::max(login, shown_);
    if (WaitScreen(AllFilled, from + kGridShown)) {
      Record(std::string(what) + " grid", from);
      return true;
    }
    const bool late = WaitScreen(AllFilled, Clock::now() + kLinkBack);
    ADD_FAILURE() << what << ": the grid is not full within 2 s of the login on a drawn window; "
                  << Late(late, from, "full", "still empty");
    return late;
  }
  // The time from `from` to now, kept in the test's report (--gtest_output) for the figures.
  void Record(const std::string& key, Clock::time_point from) {
    Record(key, int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count()));
  }
  void Record(std::string key, int ms) {
    std::replace(key.begin(), key.end(), ' ', '_');
    RecordProperty(key + "_ms", ms);
  }
  // For a failure's message: when what was late came, counted from `from`, or that it never came.
  static std::string Late(bool came, Clock::time_point from, const char* cameText, const char* neverText) {
    if (!came) return std::string(neverText) + " a minute later";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
    return std::string(cameText) + " after " + std::to_string(ms) + " ms";
  }
  static std::vector<QImage> NameAreas(const Frame& frame, const std::vector<QRect>& cells) {
    std::vector<QImage> areas;
    for (const QRect& cell : cells) areas.push_back(NameArea(frame, cell));
    return areas;
  }
  // The last grab shows the names, cell by cell, as read by OCR.
  void ExpectNames(const std::vector<QRect>& cells, const std::vector<std::string>& names, const std::string& what) {
    const std::string file = "names-" + std::to_string(++reads_);
    EXPECT_EQ(app_testing::ReadLines(app_testing::Stack(NameAreas(last_, cells)), dir_.path(), file), names)
        << what << ": see " << file << ".png";
  }

  // Voice both ways within five seconds of the login: the server hears the capture tone, and the
  // recording of what is played ends in the server's tone.
  void ExpectVoiceWithin(Clock::time_point login, const Server& server, const char* what) {
    const auto deadline = login + kVoiceBack;
    auto until = [&](Clock::time_point end) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(end - Clock::now(), Clock::duration(0)));
    };
    const auto heard = [&] { return Near(server.HeardHz(), kCaptureHz); };
    if (!testing_support::WaitUntil(heard, until(deadline), 50ms)) {
      const int hz = server.HeardHz();
      const bool late = testing_support::WaitUntil(heard, kLinkBack, 50ms);
      ADD_FAILURE() << what << ": the server heard " << hz << " Hz 5 s after the login; "
                    << Late(late, login, "the tone", "no tone");
    }
    // The checks before may have looked late: when the tone came is the server's own record, whose
    // reports come twice a second.
    if (const auto first = server.FirstHeardMs(kCaptureHz)) {
      Record(std::string(what) + " heard", *first);
      EXPECT_LE(*first, 5500) << what << ": the server first heard the tone " << *first
                              << " ms after the login";
    }
    const auto played = [&] { return Near(PlayedHz(), server.ToneHz()); };
    if (!testing_support::WaitUntil(played, until(deadline), 100ms)) {
      const double hz = PlayedHz();
      const bool late = testing_support::WaitUntil(played, kLinkBack, 100ms);
      ADD_FAILURE() << what << ": played " << hz << " Hz 5 s after the login, the server sends " << server.ToneHz()
                    << " Hz; " << Late(late, login, "its tone", "not its tone");
    }
  }
  double PlayedHz() const {
    const auto played = rtp_client_testing::ReadWaveFiles(dir_.File("audio/Playback"));
    return rtp_client_testing::HeardHz(played.samples, played.rate ? played.rate : kRate,
                                       (played.rate ? played.rate : kRate) / 4);
  }

  bool WaitLamp(QRgb colour) {
    return WaitScreen([&](const Frame& f) { return f.LampIs(colour); }, Clock::now() + kLinkBack);
  }

  void KeepArtifacts() {
    const std::string info = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::filesystem::path to = std::filesystem::path(ORV_ARTIFACTS_DIR) / info;
    std::error_code ec;
    std::filesystem::remove_all(to, ec);
    std::filesystem::create_directories(to, ec);
    if (!last_.image.isNull()) last_.image.save(QString::fromStdString((to / "screen.png").string()));
    if (screen_) screen_->Grab().save(QString::fromStdString((to / "screen-at-end.png").string()));
    for (const char* name : {"logs", "console.txt", "xvfb.txt", "storage", "audio"})
      std::filesystem::copy(dir_.File(name), to / name, std::filesystem::copy_options::recursive, ec);
    // The names read, and each server run's output and what it heard.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("names-", 0) == 0 || name.rfind("server-", 0) == 0)
        std::filesystem::copy(e.path(), to / name, ec);
    }
  }

  // A grab kept under the test's artifacts whatever the outcome.
  void KeepGrab(const Frame& frame, const std::string& name) {
    const std::filesystem::path to =
        std::filesystem::path(ORV_ARTIFACTS_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    frame.image.save(QString::fromStdString((to / name).string()));
  }
  const std::wstring kOperator = L"operator-abonent";
  testing_support::TempFolder dir_;
  app_testing::VirtualDisplay display_;
  std::unique_ptr<XScreen> screen_;
  std::unique_ptr<SpawnedProgram> program_;
  std::unique_ptr<Server> a_, b_;
  unsigned long window_ = 0;
  Clock::time_point shown_;
  Frame last_;
  int edits_ = 0;
  int reads_ = 0;
  CrvDesktop::DesktopConfig config_;  // as installed
};

// An operator's day on a plain link: the grid at start, listen and talk, voice both ways, the
// server killed and back, the reserve server while the main one is down and the main one again,
// the language switched and back, the window closed.
TEST_F(WholeProgram, AnOperatorsDay) {
  Install(false);
  ASSERT_TRUE(a_->Start(0, 400, Names(0)));
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto login = a_->WaitLogin();
  ASSERT_TRUE(login) << a_->Output();
  const bool gridShown = ExpectGridWithin(*login, "at start");
  const std::vector<QRect> cells = last_.Cells();
  ASSERT_EQ(cells.size(), size_t(kColumns * kRows));
  if (gridShown) ExpectNames(cells, Names(0), "at start");
  EXPECT_TRUE(WaitLamp(kLampGreen));
  ExpectVoiceWithin(*login, *a_, "at start");

  // Listen on the first cell, talk on the second: one request each, naming the cell's connection.
  ASSERT_TRUE(gridShown) << "no cell to press";
  screen_->Click(Frame::ListenKey(cells[0]).x(), Frame::ListenKey(cells[0]).y());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return a_->Requests("intercom-gui-actions").size() >= 1; }, kSlow, 50ms))
      << a_->Output();
  screen_->Click(Frame::TalkKey(cells[1]).x(), Frame::TalkKey(cells[1]).y());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return a_->Requests("intercom-gui-actions").size() >= 2; }, kSlow, 50ms))
      << a_->Output();
  screen_->MoveTo(kScreenWidth - 1, kScreenHeight - 1);
  {
    const auto requests = a_->Requests("intercom-gui-actions");
    ASSERT_EQ(requests.size(), 2u);
    struct Expected {
      const wchar_t* connection;
      const wchar_t* partner;
      CorvaneCommon::IntercomConnectionState state;
    } expected[] = {{L"connection-0", L"abonent-0", CorvaneCommon::IntercomConnectionState::Listen},
                    {L"connection-1", L"abonent-1", CorvaneCommon::IntercomConnectionState::Dialog}};
    for (size_t i = 0; i < 2; ++i) {
      Network::Corvane::JsonMsgIntercomGuiActions message;
      ASSERT_TRUE(message.Deserialize(requests[i]).IsOk());
      Network::Corvane::IntercomGuiAction action;
      action.ConnectionId = expected[i].connection;
      action.Abonent.Id = kOperator;
      action.Partner.Id = expected[i].partner;
      action.SelfState = expected[i].state;
      EXPECT_EQ(message.Actions, std::vector<Network::Corvane::IntercomGuiAction>{action}) << requests[i].ToUtf8String();
    }
  }

  // The server killed and started again, with its list in another order: red, then green, the
  // new list on the grid and voice again.
  struct Step {
    const char* what;
    Server* down;
    Server* up;
    int role, toneHz, shift;
  } steps[] = {{"restart", a_.get(), a_.get(), 0, 500, 1},
               {"failover", a_.get(), b_.get(), 1, 640, 2},
               {"back", b_.get(), a_.get(), 0, 800, 3}};
  Frame shown = last_;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.down->Kill();
    EXPECT_TRUE(WaitLamp(kLampRed));
    ASSERT_TRUE(step.up->Start(step.role, step.toneHz, Names(step.shift)));
    login = step.up->WaitLogin();
    ASSERT_TRUE(login) << step.up->Output();
    // Every cell shows another name than before.
    const std::vector<QImage> before = NameAreas(shown, cells);
    const auto changed = [&](const Frame& f) {
      for (size_t i = 0; i < cells.size(); ++i)
        if (!f.Filled(cells[i]) || NameArea(f, cells[i]) == before[i]) return false;
      return true;
    };
    if (WaitScreen(changed, *login + kGridShown)) {
      Record(std::string(step.what) + " grid", *login);
    } else {
      // Awaited further, so that the names read below are the new list's.
      const bool late = WaitScreen(changed, Clock::now() + kLinkBack);
      ADD_FAILURE() << step.what << ": the grid does not show the server's new list within 2 s of the login; "
                    << Late(late, *login, "shown", "not shown");
    }
    ExpectNames(cells, Names(step.shift), step.what);
    shown = last_;
    EXPECT_TRUE(WaitLamp(kLampGreen));
    ExpectVoiceWithin(*login, *step.up, step.what);
  }

  // Russian and back, without a restart: the window's title follows.
  for (const auto& [language, title] : {std::pair{CorvaneCommon::UiLanguage::ru, std::string(kRussianTitleStart)},
                                        std::pair{CorvaneCommon::UiLanguage::en, std::string(kEnglishTitle)}}) {
    auto prefs = Storage::MakeValue<CrvDesktop::UserPreferences>();
    prefs->InputAudioDevice = {L"Sinus", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::Emulation};
    prefs->OutputAudioDevice = {L"Null", media::AudioDeviceType::Playback, media::AudioDeviceDriverType::Emulation};
    prefs->Language = language;
    Edit({{L"UserPreferences0", prefs}});
    EXPECT_TRUE(testing_support::WaitUntil([&] { return screen_->Title(window_).rfind(title, 0) == 0; }, kSlow, 50ms))
        << screen_->Title(window_);
  }

  // The window closed as a window manager closes it: exit code 0, and every stored record reads.
  ASSERT_TRUE(screen_->Close(window_));
  EXPECT_EQ(program_->WaitExit(kSlow), 0) << program_->Output();
  std::vector<std::string> stored;
  for (const auto& e : std::filesystem::directory_iterator(dir_.File("storage"))) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.size() > 6 && name.substr(name.size() - 6) == ".aside") << name;
    if (e.path().extension() != ".json") continue;
    stored.push_back(name);
    JSON::Value json;
    EXPECT_TRUE(JSON::ParseFile(e.path().wstring(), json)) << name;
    std::ifstream a(e.path()), b(dir_.File("storage/copy/" + name));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}))
        << name << " and its copy differ";
  }
  for (const char* name : {"DesktopConfig-DesktopConfig0.json", "UserPreferences-UserPreferences0.json",
                           "AppWindowProperties-AppWindowProperties0.json"})
    EXPECT_NE(std::find(stored.begin(), stored.end(), name), stored.end()) << name;
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("storage-edit"))) << "an edit was refused";
}

// Server A's port set to 0 through storage-edit while server B is down: no link is left, so the lamp
// turns red (the core tests check the state the Status page shows). The grab with the lamp is kept.
TEST_F(WholeProgram, AServerPortOfZeroLeavesNoServerConnected) {
  Install(false);
  ASSERT_TRUE(a_->Start(0, 400, Names(0)));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(a_->WaitLogin()) << a_->Output();
  ASSERT_TRUE(WaitLamp(kLampGreen));

  auto config = Storage::MakeValue(config_);
  config->ServerJsonPortA = 0;
  const auto changed = Clock::now();
  Edit({{L"DesktopConfig0", config}});
  const bool red = WaitLamp(kLampRed);
  Record("lamp red", changed);
  KeepGrab(last_, "lamp-after-port-0.png");
  EXPECT_TRUE(red) << "the lamp is not red a minute after server A's port became 0";
  ASSERT_TRUE(screen_->Close(window_));
  EXPECT_EQ(program_->WaitExit(kSlow), 0) << program_->Output();
}

// A TLS link to a server whose certificate is pinned in certs/json/ca.pem: the grid at start and
// voice both ways.
TEST_F(WholeProgram, StartsOnAPinnedTlsServer) {
  Install(true);
  ASSERT_TRUE(a_->Start(0, 400, Names(0)));
  ASSERT_NO_FATAL_FAILURE(Launch());
  const auto login = a_->WaitLogin();
  ASSERT_TRUE(login) << a_->Output();
  const bool gridShown = ExpectGridWithin(*login, "at start");
  if (gridShown) ExpectNames(last_.Cells(), Names(0), "at start");
  EXPECT_TRUE(WaitLamp(kLampGreen));
  ExpectVoiceWithin(*login, *a_, "at start");
  ASSERT_TRUE(screen_->Close(window_));
  EXPECT_EQ(program_->WaitExit(kSlow), 0) << program_->Output();
}

// The window's first frame is already laid out, at the stored place and size and with the grid's
// cells in place (the grid was laid out a turn after the first frame, which showed its cells at no
// width, their keys piled up at the grid's corner). Read from grabs taken as fast as they come.
TEST_F(WholeProgram, TheFirstFrameIsLaidOutAtTheStoredPlace) {
  Install(false);
  auto stored = Storage::MakeValue<CrvDesktop::AppWindowProperties>();
  stored->X = 120;
  stored->Y = 90;
  stored->Width = 1000;
  stored->Height = 700;
  Store(dir_.File("storage"), {{L"AppWindowProperties0", stored}});
  program_ = std::make_unique<SpawnedProgram>();
  std::vector<std::string> env = display_.SessionEnvironment(dir_.File("runtime"));
  env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software"});
  const auto start = Clock::now();
  ASSERT_TRUE(program_->Start({dir_.File("orvalis")}, dir_.File("console.txt"), env));
  // The window's ground colour bounds what the window draws (its edges are margins of that colour).
  const QRgb ground = qRgb(51, 51, 51);
  auto drawn = [&](const Frame& f) {
    QRect box;
    for (int y = 0; y < f.image.height(); ++y)
      for (int x = 0; x < f.image.width(); ++x)
        if (f.image.pixel(x, y) == ground) box |= QRect(x, y, 1, 1);
    return box;
  };
  // Whether the window drew anything, by a sparse look, so that grabs follow each other closely: the
  // frames drawn before the layout last about a tenth of a second.
  auto anyGround = [&](const Frame& f) {
    for (int y = 0; y < f.image.height(); y += 8)
      for (int x = 0; x < f.image.width(); x += 8)
        if (f.image.pixel(x, y) == ground) return true;
    return false;
  };
  while (!anyGround(Grab()) && Clock::now() < start + kSlow) {
  }
  const auto firstAt = Clock::now();
  const Frame firstFrame = last_;
  const QRect first = drawn(firstFrame);
  std::error_code ec;
  const auto to = std::filesystem::path(ORV_ARTIFACTS_DIR) / "TheFirstFrameIsLaidOutAtTheStoredPlace";
  std::filesystem::create_directories(to, ec);
  firstFrame.image.save(QString::fromStdString((to / "first-frame.png").string()));
  Record("first frame", int(std::chrono::duration_cast<std::chrono::milliseconds>(firstAt - start).count()));
  EXPECT_EQ(first, QRect(120, 90, 1000, 700)) << "first frame at " << first.x() << ',' << first.y() << ' '
                                              << first.width() << 'x' << first.height();
  // Nothing moves afterwards: a second later the window and the grid's cells are where the first
  // frame showed them.
  std::this_thread::sleep_for(1s);
  const Frame settled = Grab();
  EXPECT_EQ(drawn(settled), QRect(120, 90, 1000, 700));
  EXPECT_FALSE(settled.Cells().empty());
  EXPECT_EQ(firstFrame.Cells(), settled.Cells()) << "cells in the first frame: " << firstFrame.Cells().size()
                                                 << ", a second later: " << settled.Cells().size();
  window_ = screen_->FindWindow(kTitleStart);
  ASSERT_NE(window_, 0u);
  ASSERT_TRUE(screen_->Close(window_));
  EXPECT_EQ(program_->WaitExit(kSlow), 0) << program_->Output();
}

}  // namespace
