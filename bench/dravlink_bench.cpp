// A network audio unit's Init on loopback (get_dev_info and get_state, each acknowledged and
// answered, the answers acknowledged) against four raw UDP round trips of the same sizes.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audiodev/dravlink_device.h"
#include "audiodev/json_msg_asio_driver.h"
#include "audiodev_testing/dravlink_tick_rig.h"
#include "audiodev_testing/fake_dravlink_unit.h"
#include "net/net_manager.h"
#include "net/packet.h"
#include "net_testing/udp_peer.h"
#include "support/bench_support.h"

namespace {

using Network::net_testing::RawUdpPeer;

size_t PacketSize(const Network::JsonMsg& msg) {
  Network::Packet packet;
  ErrInfo written = msg.ToPacket(packet, false, 0);
  written.SetChecked();
  return packet.Size();
}

// Arg 1: a second unit session stays open on the same network manager, so that the connections'
// shared work queue outlives each Init (arg 0 starts and ends that thread with every Init).
void BM_DravlinkInit(benchmark::State& state) {
  audiodev_testing::FakeDravlinkUnit unit;
  auto jsonNet = Network::CreateNetManager(L"DravlinkBenchJson", true, 0, false);
  auto rtpNet = Network::CreateNetManager(L"DravlinkBenchRtp", true, 0, false);
  std::unique_ptr<Dravlink::IDevice> resident;
  if (state.range(0) == 1) {
    resident = Dravlink::CreateDevice(Dravlink::DeviceTypeVq262, *jsonNet, rtpNet);
    Dravlink::DeviceInitParams params;
    params.RemoteAddress = L"127.0.0.1";
    params.RemotePort = unit.ControlPort();
    params.LocalAddress = L"127.0.0.1";
    params.LocalPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
    ErrInfo init = resident->Init(params);
    if (!init.IsOk()) {
      state.SkipWithError("Init failed");
      init.SetChecked();
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto device = Dravlink::CreateDevice(Dravlink::DeviceTypeVq262, *jsonNet, rtpNet);
    Dravlink::DeviceInitParams params;
    params.RemoteAddress = L"127.0.0.1";
    params.RemotePort = unit.ControlPort();
    params.LocalAddress = L"127.0.0.1";
    params.LocalPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
    state.ResumeTiming();
    ErrInfo init = device->Init(params);
    if (!init.IsOk()) {
      state.SkipWithError("Init failed");
      init.SetChecked();
      return;
    }
    state.PauseTiming();
    device.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DravlinkInit)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: the four exchanges of Init as plain datagrams (request and ack, answer and ack).
void BM_DravlinkInitRawFloor(benchmark::State& state) {
  Network::JsonMsgDevInfo devInfo;
  devInfo.unit_id = L"unit-1";
  devInfo.unit_type = L"VQ262";
  devInfo.rtp_port = 5004;
  Network::JsonMsgState stateMsg;
  stateMsg.device_freq = 48000;
  stateMsg.inputs.resize(1, Network::InputState{Network::InputSelectAnalog, Network::InputGainPlus4dBu, 48000});
  const size_t ack = PacketSize(Network::JsonMsgAck(1));
  const std::vector<std::pair<size_t, size_t>> legs = {{PacketSize(Network::JsonMsgGetDevInfo()), ack},
                                                       {PacketSize(devInfo), ack},
                                                       {PacketSize(Network::JsonMsgGetState()), ack},
                                                       {PacketSize(stateMsg), ack}};
  RawUdpPeer client, server;
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    std::string buffer(2048, '\0');
    size_t leg = 0;
    while (!stop.load()) {
      pollfd p{server.Fd(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      Network::SockAddr from;
      socklen_t len = Network::SockAddr::Length();
      if (recvfrom(server.Fd(), buffer.data(), buffer.size(), 0, from.Get(), &len) <= 0) continue;
      sendto(server.Fd(), buffer.data(), legs[leg].second, 0, from.Get(), len);
      leg = (leg + 1) % legs.size();
    }
  });
  const Network::SockAddr to = server.Addr();
  std::string out(2048, 'x'), in(2048, '\0');
  for (auto _ : state) {
    for (const auto& leg : legs) {
      sendto(client.Fd(), out.data(), leg.first, 0, to.Get(), Network::SockAddr::Length());
      recv(client.Fd(), in.data(), in.size(), 0);
    }
  }
  stop.store(true);
  echo.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DravlinkInitRawFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One tick of a unit with 2 inputs and 1 output whose capture and playback devices both run:
// receive, the devices' exchange (conversion, client callbacks) and send, against the 4 ms a tick
// of 192 frames at 48000 Hz lasts. The receive rings stay empty (no datagram competes with the
// direct calls), so the inputs' L16 decoding is left out.
void BM_DravlinkTick(benchmark::State& state) {
  audiodev_testing::DravlinkTickRig rig;
  ErrInfo open = rig.Open();
  if (!open.IsOk()) {
    state.SkipWithError("the devices did not open");
    open.SetChecked();
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) rig.Tick();
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  if (state.iterations() > 0)
    state.counters["pct_of_4ms_tick"] = elapsed.count() / static_cast<double>(state.iterations()) / 4000.0 * 100.0;
  // Both directions ran on every tick.
  state.counters["captured_frames"] = static_cast<double>(rig.CapturedFrames());
  state.counters["played_frames"] = static_cast<double>(rig.PlayedFrames());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DravlinkTick)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
