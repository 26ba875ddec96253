// fake_server [options]: a server for the client, until SIGINT or SIGTERM.
//   --host A            listen on this loopback address (127.0.0.1)
//   --json-port N       JSON port (15351; 0: a free one)
//   --tls DIR           TLS with DIR/certs/json/server.pem and server.key
//   --rtp-port N        RTP port (6800; 0: a free one)
//   --client-rtp-port N where RTP goes until a login names the client's port (6799)
//   --rate N            sampling rate named in "connect" (16000)
//   --role N            "redund-role" of "connect": 0 server A, 1 server B (0)
//   --tone HZ           send a tone of this frequency instead of echoing the client's RTP
//   --abonents N        N conversations, abonent i in slot i, named "ABONENT i" unless --names says
//   --names A,B,...     the abonents' names (their count at least)
//   --record FILE       keep what is heard of the client's RTP (channel 0) as a 16-bit WAVE file,
//                       whole up to the last half second however the server ends
//   --codec NAME        the RTP codec named in "connect" (OPUS, CompressedPCM, G726, ...)
//   --codec-params JSON its settings, sent as given: '{"Bitrate":"32000"}' leaves every other key out
//   --setup JSON        a "setup" with these keys (sent as given) after each "connect"; given again,
//                       the later ones take its place in turn, one each --setup-every period
//   --setup-every MS    that "setup" again every MS ms on every link
//   --answer-setup      that "setup" in answer to each "setup" of the client
//   --answer-setup-after MS  the same, MS ms after the client's "setup" came
//   --first-msg-id N    number its messages from N (1), as a process of its own behind another of
//                       a server's addresses would
// Prints each message received as "request: <JSON>" (of a login only "rtp-addr", "rtp-addr2" and
// "rtp-port": it carries the password), and twice a second, while RTP comes in, "rtp-in: <packets>
// packets, <Hz> Hz, <ms> ms after the login" (Hz of the last half second; ms since the last login,
// -1 before one) and a line "rtp-break: ..." for each place where the client's stream is not
// continuous (another source, a lost packet, a timestamp that does not follow the audio before it).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "desktop_testing/fake_intercom_server.h"
#include "json/value.h"
#include "json_transport/json_msg.h"
#include "net/openssl_contexts.h"
#include "rtp_client_testing/voice_signals.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

class ConsoleLog : public cmn::IProcessLog {
 public:
  void WriteAlways(const std::wstring& text) override { Print(cmn::WideToUtf8(text)); }
  void Write(int level, const std::wstring& text) override {
    if (level <= 0) WriteAlways(text);
  }
  std::wstring GetContinuationSeparator() const override { return L"\n"; }
  static void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
};

void Usage() {
  std::fprintf(stderr,
               "usage: fake_server [--host A] [--json-port N] [--tls DIR] [--rtp-port N] [--client-rtp-port N]\n"
               "                   [--rate N] [--role N] [--tone HZ] [--abonents N] [--names A,B,...]\n"
               "                   [--record FILE] [--codec NAME] [--codec-params JSON]\n"
               "                   [--setup JSON] [--setup-every MS] [--answer-setup]\n"
               "                   [--answer-setup-after MS] [--first-msg-id N]\n");
}

// A mono 16-bit WAVE file that grows; its header is written again after each append, so that a
// server killed keeps a readable file.
class WaveRecord {
 public:
  WaveRecord(const std::string& path, uint32_t rate)
      : out_(path, std::ios::binary | std::ios::trunc), rate_(rate) {
    WriteHeader();
  }
  void Append(const std::vector<float>& samples) {
    if (samples.empty() || !out_) return;
    std::string bytes(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
      const auto v = uint16_t(int16_t(std::lround(std::clamp(samples[i], -1.0f, 32767.0f / 32768) * 32768)));
      bytes[2 * i] = char(v & 0xFF);
      bytes[2 * i + 1] = char(v >> 8);
    }
    out_.seekp(0, std::ios::end);
    out_.write(bytes.data(), std::streamsize(bytes.size()));
    dataBytes_ += uint32_t(bytes.size());
    WriteHeader();
  }

 private:
  void WriteHeader() {
    std::string h = "RIFF....WAVEfmt ....................data....";
    auto put = [&h](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) h[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    put(4, 36 + dataBytes_, 4);
    put(16, 16, 4);
    put(20, 1, 2);  // PCM
    put(22, 1, 2);
    put(24, rate_, 4);
    put(28, rate_ * 2, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    put(40, dataBytes_, 4);
    out_.seekp(0);
    out_.write(h.data(), std::streamsize(h.size()));
    out_.flush();
  }
  std::ofstream out_;
  const uint32_t rate_;
  uint32_t dataBytes_ = 0;
};

// Where a packet does not continue the stream before it (`previous`: the last one of the earlier
// call, kept across calls).
void PrintBreaks(const std::vector<DesktopTest::FakeIntercomServer::Arrival>& arrivals,
                 std::optional<DesktopTest::FakeIntercomServer::Arrival>& previous) {
  for (const auto& b : arrivals) {
    if (previous)
      if (auto line = DesktopTest::RtpStreamReader::Break(*previous, b)) ConsoleLog::Print(*line);
    previous = b;
  }
}

std::vector<std::wstring> SplitNames(const std::string& list) {
  std::vector<std::wstring> names;
  size_t from = 0;
  while (from <= list.size()) {
    const size_t comma = std::min(list.find(',', from), list.size());
    names.push_back(cmn::Utf8ToWide(list.substr(from, comma - from)));
    from = comma + 1;
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  cmn::SetProcessLog(std::make_shared<ConsoleLog>());
  DesktopTest::FakeIntercomServer::Options options;
  options.jsonPort = 15351;
  options.rtpPort = 6800;
  std::string tlsFolder, names, record;
  size_t abonents = 0;
  long setupEveryMs = 0;
  std::optional<long> answerAfterMs;
  std::vector<std::wstring> setups;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    auto number = [&] { return std::strtol(argv[++i], nullptr, 10); };
    if (arg == "--answer-setup") {
      options.answerSetup = true;
      continue;
    }
    if (!hasValue) return Usage(), 2;
    else if (arg == "--host") options.host = cmn::Utf8ToWide(argv[++i]);
    else if (arg == "--json-port") options.jsonPort = int(number());
    else if (arg == "--tls") tlsFolder = argv[++i];
    else if (arg == "--rtp-port") options.rtpPort = uint16_t(number());
    else if (arg == "--client-rtp-port") options.clientRtpPort = uint16_t(number());
    else if (arg == "--rate") options.samplingRate = uint32_t(number());
    else if (arg == "--role") options.role = uint32_t(number());
    else if (arg == "--tone") options.toneHz = std::strtod(argv[++i], nullptr);
    else if (arg == "--abonents") abonents = size_t(number());
    else if (arg == "--names") names = argv[++i];
    else if (arg == "--record")
      record = argv[++i];
    else if (arg == "--codec") options.codec = cmn::Utf8ToWide(argv[++i]);
    else if (arg == "--codec-params") options.codecParams = cmn::Utf8ToWide(argv[++i]);
    else if (arg == "--setup") setups.push_back(cmn::Utf8ToWide(argv[++i]));
    else if (arg == "--setup-every") setupEveryMs = number();
    else if (arg == "--answer-setup-after") answerAfterMs = number();
    else if (arg == "--first-msg-id") Network::JsonMsg::SetNextMsgId(uint32_t(number()));
    else return Usage(), 2;
  }
  if (answerAfterMs) {
    options.answerSetup = true;
    options.answerDelay = std::chrono::milliseconds(std::max(*answerAfterMs, 0L));
  }
  if (!setups.empty()) options.setup = setups.front();
  if (!names.empty()) options.abonents = SplitNames(names);
  for (size_t i = options.abonents.size(); i < abonents; ++i)
    options.abonents.push_back(L"ABONENT " + std::to_wstring(i + 1));
  if (!tlsFolder.empty()) {
    auto contexts = std::make_shared<Network::OpenSSLContexts>(cmn::Utf8ToWide(tlsFolder));
    contexts->InitializeOnce(cmn::GetProcessLog());
    Network::OpenSSLContexts::SetProcess(contexts);
    options.secure = true;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  // Made before the server, whose network thread uses them until it ends.
  const auto started = std::chrono::steady_clock::now();
  std::atomic<int64_t> loginMs{-1};  // since `started`
  DesktopTest::FakeIntercomServer server(options);
  server.onMessage = [&started, &loginMs](const Network::JsonMsg& message) {
    if (message.GetName() == L"login")
      loginMs.store(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
              .count());
    std::string text = "{\"msg\":\"" + cmn::WideToUtf8(message.GetName()) + "\"}";
    JSON::Value json;
    if (ErrInfo written = message.Serialize(json); written.IsOk()) {
      if (message.GetName() == L"login") {
        // Of a login only where the client takes voice.
        JSON::Value shown;
        shown[L"msg"] = message.GetName();
        for (const wchar_t* key : {L"rtp-addr", L"rtp-addr2", L"rtp-port"})
          if (const JSON::Value* item = json.FindItem(key)) shown[key] = *item;
        json = shown;
      }
      text = json.ToUtf8String();
    } else {
      written.SetChecked();
    }
    ConsoleLog::Print("request: " + text);
  };
  if (ErrInfo started = server.Start(); !started.IsOk()) {
    std::fprintf(stderr, "fake_server: %s\n", cmn::WideToUtf8(started.GetText()).c_str());
    return 1;
  }
  ConsoleLog::Print("fake_server: JSON on " + cmn::WideToUtf8(options.host) + ":" + std::to_string(server.JsonPort()) +
                    (options.secure ? " (TLS)" : "") + ", RTP on port " + std::to_string(server.RtpPort()) + ", " +
                    std::to_string(options.abonents.size()) + " abonents, " +
                    (options.toneHz > 0 ? "tone " + std::to_string(int(options.toneHz)) + " Hz" : std::string("echo")));

  std::unique_ptr<WaveRecord> wave;
  if (!record.empty()) wave = std::make_unique<WaveRecord>(record, options.samplingRate);
  uint64_t reported = 0, heardAt = 0, checked = 0;
  std::optional<DesktopTest::FakeIntercomServer::Arrival> previous;
  // The last half second heard. Only the new samples are taken from the server: copying all it
  // keeps would hold its lock long enough to delay the echo.
  const size_t kept = options.samplingRate / 2;
  std::vector<float> recent;
  constexpr auto kReportPeriod = std::chrono::milliseconds(500);
  const auto setupPeriod = std::chrono::milliseconds(std::max(setupEveryMs, 0L));
  auto nextReport = std::chrono::steady_clock::now() + kReportPeriod;
  auto nextSetup = std::chrono::steady_clock::now() + setupPeriod;
  size_t nextSetupIndex = 1;
  while (!g_stop) {
    std::this_thread::sleep_until(setupPeriod.count() > 0 ? std::min(nextReport, nextSetup) : nextReport);
    const auto now = std::chrono::steady_clock::now();
    if (setupPeriod.count() > 0 && now >= nextSetup) {
      if (nextSetupIndex < setups.size()) server.SetSetup(setups[nextSetupIndex++]);
      server.SendSetup();
      nextSetup += setupPeriod;
      if (nextSetup < now) nextSetup = now + setupPeriod;
    }
    if (now < nextReport) continue;
    nextReport += kReportPeriod;
    if (nextReport < now) nextReport = now + kReportPeriod;
    if (server.Packets() == reported) continue;
    reported = server.Packets();
    const std::vector<float> heard = server.HeardSince(heardAt);
    if (wave) wave->Append(heard);
    recent.insert(recent.end(), heard.begin(), heard.end());
    if (recent.size() > kept) recent.erase(recent.begin(), recent.end() - std::ptrdiff_t(kept));
    PrintBreaks(server.ArrivalsSince(checked), previous);
    const double hz = rtp_client_testing::HeardHz(recent, options.samplingRate, kept);
    const int64_t sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
    const int64_t login = loginMs.load();
    ConsoleLog::Print("rtp-in: " + std::to_string(reported) + " packets, " +
                      std::to_string(int(std::lround(hz))) + " Hz, " +
                      std::to_string(login < 0 ? -1 : sinceStart - login) + " ms after the login");
  }
  return 0;
}
