// grid_footprint [options]: the program's memory measured from outside, as an operator runs it: the
// built orvalis with its window on an X screen of its own (Xvfb) against the fake server program with
// N abonents in a C x R layout. Prints the program's VmRSS a minute after its start, its CPU over the
// second half of that minute, and VmRSS again after the grid was scrolled to its end and back.
//   --program PATH       the orvalis to run (required)
//   --fake-server PATH   the fake server program (required)
//   --abonents N         abonents of the server (200)
//   --layout CxR         columns and rows of the grid (4x50)
//   --seconds N          when VmRSS is read, after the start (60)
//   --software           Qt Quick's software renderer instead of GL on Mesa's software rasteriser
//   --keep DIR           keeps the program's log, console and screen grabs (scrolled to the end, back) in DIR
#include <signal.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app_testing/spawned_program.h"
#include "app_testing/stored_records.h"
#include "app_testing/x_screen.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_records.h"
#include "net_testing/free_port.h"
#include "net_testing/udp_peer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1600, kScreenHeight = 1000;
// The window as an operator would size it on that screen, at its top left corner.
constexpr int kWindowWidth = 1560, kWindowHeight = 920;
// The grid's part of the window: below the header, above the footer.
const QRect kGrid(16, 100, kWindowWidth - 32, kWindowHeight - 100 - 90);
constexpr auto kSlow = 120s;

struct Options {
  std::string program, fakeServer, keep;
  int abonents = 200, columns = 4, rows = 50, seconds = 60;
  bool software = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: grid_footprint --program PATH --fake-server PATH [--abonents N] [--layout CxR] [--seconds N]\n"
               "                      [--software] [--keep DIR]\n");
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--software") {
      o.software = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--program") o.program = value;
    else if (arg == "--fake-server") o.fakeServer = value;
    else if (arg == "--keep") o.keep = value;
    else if (arg == "--abonents") o.abonents = std::atoi(value.c_str());
    else if (arg == "--seconds") o.seconds = std::atoi(value.c_str());
    else if (arg == "--layout") {
      if (std::sscanf(value.c_str(), "%dx%d", &o.columns, &o.rows) != 2) return false;
    } else return false;
  }
  return !o.program.empty() && !o.fakeServer.empty() && o.abonents >= 0 && o.columns > 0 && o.rows > 0 &&
         o.seconds > 0;
}

// A value in kB of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when absent.
long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return -1;
}

// The process's own CPU time (user + system), from /proc/<pid>/stat.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The fields after the command name, which ends at the last ')': state is field 3, utime 14, stime 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n >= 14) ticks += std::atof(field.c_str());
  return ticks / double(sysconf(_SC_CLK_TCK));
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double Mb(long kb) { return double(kb) / 1024.0; }

// Light pixels (names, icons) in the grid's part of the window: none while every cell is empty.
int LightPixels(const QImage& screen) {
  int n = 0;
  for (int y = kGrid.top(); y <= kGrid.bottom(); ++y)
    for (int x = kGrid.left(); x <= kGrid.right(); ++x) n += qGray(screen.pixel(x, y)) > 150 ? 1 : 0;
  return n;
}

bool SameGrid(const QImage& a, const QImage& b) { return a.copy(kGrid) == b.copy(kGrid); }

// Turns the wheel over the grid until it scrolls no further; false when it did not move at all.
bool ScrollToEnd(const app_testing::XScreen& screen, int direction) {
  QImage before = screen.Grab();
  bool moved = false;
  for (int still = 0; still < 3;) {
    screen.Wheel(kGrid.center().x(), kGrid.center().y(), 5 * direction);
    std::this_thread::sleep_for(300ms);
    const QImage now = screen.Grab();
    still = SameGrid(before, now) ? still + 1 : 0;
    moved = moved || still == 0;
    before = now;
  }
  return moved;
}

void Keep(const Options& o, const testing_support::TempFolder& dir, const app_testing::XScreen& screen) {
  if (o.keep.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(o.keep, ec);
  screen.Grab().save(QString::fromStdString(o.keep + "/screen.png"));
  for (const char* name : {"logs", "console.txt", "server.txt"})
    std::filesystem::copy(dir.File(name), o.keep + "/" + name,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
}

int Fail(const std::string& why, const Options& o, const testing_support::TempFolder& dir,
         const app_testing::XScreen* screen) {
  std::fprintf(stderr, "grid_footprint: %s\n", why.c_str());
  if (screen) Keep(o, dir, *screen);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) return Usage(), 2;
  testing_support::TempFolder dir;

  // The program's folder: the program, its log settings and the stored configuration.
  std::error_code linked;
  std::filesystem::create_hard_link(o.program, dir.File("orvalis"), linked);
  if (linked) std::filesystem::copy_file(o.program, dir.File("orvalis"));
  std::filesystem::create_directories(dir.File("logs"));
  dir.Write("orvalis.log_settings.json", "{\"LogFolderPath\": \"logs\"}");
  const int jsonPort = Network::net_testing::FreeLoopbackPort();
  const uint16_t rtpPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  auto config = Storage::MakeValue<CrvDesktop::DesktopConfig>();
  config->InitNew(L"desk", L"operator");
  config->AbonentUniq = L"operator-abonent";
  config->ServerSecureTCP = false;
  config->ServerIpAddrA1 = L"127.0.0.1";
  // Both ports: a B port left at the TLS default would make the program put A back to the plain default.
  config->ServerJsonPortA = config->ServerJsonPortB = uint32_t(jsonPort);
  config->DesktopIpAddr1 = L"127.0.0.1";
  config->DesktopRtpPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  config->AbonentsLayout.Columns = uint32_t(o.columns);
  config->AbonentsLayout.Rows = uint32_t(o.rows);
  auto prefs = Storage::MakeValue<CrvDesktop::UserPreferences>();
  prefs->InputAudioDevice = {L"Sinus", media::AudioDeviceType::Capture, media::AudioDeviceDriverType::Emulation};
  prefs->OutputAudioDevice = {L"Null", media::AudioDeviceType::Playback, media::AudioDeviceDriverType::Emulation};
  if (!app_testing::StoreRecords(dir.File("storage"), {{L"DesktopConfig0", config}, {L"UserPreferences0", prefs}}))
    return Fail("the configuration could not be stored", o, dir, nullptr);

  app_testing::VirtualDisplay display;
  if (!display.Start(kScreenWidth, kScreenHeight, dir.File("xvfb.txt"))) return Fail("Xvfb did not start", o, dir, nullptr);
  app_testing::XScreen screen(display.Name());
  if (!screen.IsOpen()) return Fail("no X connection to " + display.Name(), o, dir, nullptr);
  screen.MoveTo(kScreenWidth - 1, kScreenHeight - 1);

  std::vector<std::string> env = {"DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb"};
  if (o.software) env.push_back("QT_QUICK_BACKEND=software");
  app_testing::SpawnedProgram program;
  const auto started = Clock::now();
  if (!program.Start({dir.File("orvalis")}, dir.File("console.txt"), env))
    return Fail("the program did not start", o, dir, &screen);
  unsigned long window = 0;
  if (!testing_support::WaitUntil([&] { return (window = screen.FindWindow("Corvane")) != 0; }, kSlow, 50ms))
    return Fail("no window", o, dir, &screen);
  // The program places its window itself once its scene is loaded: placed again until it covers the
  // wanted rectangle and no more.
  auto placed = [&] {
    const QImage grab = screen.Grab();
    if (qGray(grab.pixel(kWindowWidth - 2, kWindowHeight - 2)) != 0 && qGray(grab.pixel(kWindowWidth + 2, kWindowHeight + 2)) == 0 &&
        qGray(grab.pixel(1, 1)) != 0)
      return true;
    screen.Place(window, 0, 0, kWindowWidth, kWindowHeight);
    return false;
  };
  if (!testing_support::WaitUntil(placed, kSlow, 200ms)) return Fail("the window could not be placed", o, dir, &screen);
  const int emptyLight = LightPixels(screen.Grab());

  // The server comes once the window runs, so that its list reaches a grid that is there.
  app_testing::SpawnedProgram server;
  if (!server.Start({o.fakeServer, "--json-port", std::to_string(jsonPort), "--rtp-port", std::to_string(rtpPort),
                     "--abonents", std::to_string(o.abonents)},
                    dir.File("server.txt")) ||
      server.WaitForOutput("fake_server: JSON on", kSlow) == std::string::npos)
    return Fail("the fake server did not start", o, dir, &screen);
  const int filledAt = o.abonents > 0 ? 2000 : 0;
  if (!testing_support::WaitUntil([&] { return LightPixels(screen.Grab()) >= emptyLight + filledAt; }, kSlow, 100ms))
    return Fail("the grid shows no abonents", o, dir, &screen);
  const double filled = std::chrono::duration<double>(Clock::now() - started).count();

  const auto at = [&](double fraction) { return started + std::chrono::milliseconds(long(o.seconds * 1000 * fraction)); };
  std::this_thread::sleep_until(at(0.5));
  const double cpuFrom = CpuSeconds(program.Pid());
  const auto wallFrom = Clock::now();
  std::this_thread::sleep_until(at(1.0));
  const double cpu = CpuSeconds(program.Pid()) - cpuFrom;
  const double wall = std::chrono::duration<double>(Clock::now() - wallFrom).count();
  const long rss = StatusKb(program.Pid(), "VmRSS"), peak = StatusKb(program.Pid(), "VmHWM");
  if (rss < 0) return Fail("the program ended", o, dir, &screen);

  std::printf("grid_footprint: %d abonents in a %dx%d layout, window %dx%d, %s\n", o.abonents, o.columns, o.rows,
              kWindowWidth, kWindowHeight, o.software ? "Qt Quick software renderer" : "GL on Mesa's software rasteriser");
  std::printf("grid filled %.1f s after the start\n", filled);
  std::printf("VmRSS after %d s: %.1f MB (peak %.1f MB)\n", o.seconds, Mb(rss), Mb(peak));
  std::printf("CPU from %d to %d s: %.2f %% of a core (user+sys over wall; voice streams running); load average %s\n",
              o.seconds / 2, o.seconds, 100.0 * cpu / wall, LoadAverage().c_str());
  std::fflush(stdout);

  const bool down = ScrollToEnd(screen, 1);
  const QImage end = screen.Grab();
  const bool endFilled = LightPixels(end) >= emptyLight + filledAt;
  if (!o.keep.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.keep, ec);
    end.save(QString::fromStdString(o.keep + "/screen-end.png"));
  }
  const bool up = ScrollToEnd(screen, -1);
  std::this_thread::sleep_for(2s);
  const long scrolledRss = StatusKb(program.Pid(), "VmRSS"), scrolledPeak = StatusKb(program.Pid(), "VmHWM");
  std::printf("VmRSS after scrolling to the end%s and back: %.1f MB (peak %.1f MB)%s\n",
              endFilled ? " (filled there too)" : " (empty there)", Mb(scrolledRss), Mb(scrolledPeak),
              down && up ? "" : "; the grid did not scroll (it fits the window)");
  Keep(o, dir, screen);
  screen.Close(window);
  program.WaitExit(30s);
  server.Signal(SIGTERM);
  server.WaitExit(30s);
  return 0;
}
