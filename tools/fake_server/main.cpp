// echo_server [JSON port] [RTP port] [client RTP port] [sampling rate]: answers a client's login
// with "connect" naming the RTP port and sends every RTP datagram back to the client's RTP port,
// until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "desktop_testing/rtp_echo_peer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Line-by-line to stdout.
class ConsoleLog : public cmn::IProcessLog {
 public:
  void WriteAlways(const std::wstring& text) override { std::printf("%s\n", cmn::WideToUtf8(text).c_str()); }
  void Write(int level, const std::wstring& text) override {
    if (level <= 1) WriteAlways(text);
  }
  std::wstring GetContinuationSeparator() const override { return L"\n"; }
};

long Arg(int argc, char** argv, int index, long fallback) {
  return argc > index ? std::strtol(argv[index], nullptr, 10) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  cmn::SetProcessLog(std::make_shared<ConsoleLog>());
  DesktopTest::RtpEchoPeer::Options options;
  options.jsonPort = int(Arg(argc, argv, 1, 15351));
  options.rtpPort = uint16_t(Arg(argc, argv, 2, 6800));
  options.clientRtpPort = uint16_t(Arg(argc, argv, 3, 6799));
  options.samplingRate = uint32_t(Arg(argc, argv, 4, 16000));
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  DesktopTest::RtpEchoPeer peer(options);
  if (ErrInfo started = peer.Start(); !started.IsOk()) {
    std::fprintf(stderr, "echo_server: %s\n", cmn::WideToUtf8(started.GetText()).c_str());
    return 1;
  }
  std::printf("echo_server: JSON on 127.0.0.1:%d, RTP on 127.0.0.1:%u, echo to the client's port %u\n",
              peer.JsonPort(), unsigned(peer.RtpPort()), unsigned(options.clientRtpPort));
  std::fflush(stdout);
  uint64_t reported = 0;
  for (int tick = 0; !g_stop; ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (tick % 50 == 0 && peer.Packets() != reported) {
      reported = peer.Packets();
      std::printf("echo_server: %llu RTP packets echoed, %zu logins\n", (unsigned long long)reported,
                  peer.Logins());
      std::fflush(stdout);
    }
  }
  return 0;
}
