/*
 * Builds a core whose audio engine, adapter table and server client settings are put in place
 * before the caller gets it. All three are set on the brain while it is still uninitialised, so
 * its initialisation is left to the caller.
 */
#include "desktop_testing/recording_core.h"

#include "net/ipv4_adapter_table.h"
#include "platform/net_adapters.h"

namespace DesktopTest {

CrvDesktop::DesktopConfig LoopbackConfig(int jsonPort) {
  CrvDesktop::DesktopConfig config;
  config.InitNew(L"h", L"u");
  config.ServerSecureTCP = false;
  config.ServerIpAddrA1 = L"127.0.0.1";
  // Both ports get the same value, though only server A is given an address here.
  config.ServerJsonPortA = config.ServerJsonPortB = uint32_t(jsonPort);
  config.DesktopIpAddr1 = L"127.0.0.1";
  config.DesktopRtpPort = 5004;
  return config;
}

std::unique_ptr<CrvDesktop::DesktopBrain> MakeRecordingCore(
    const std::wstring& folder, std::vector<Storage::KeyValuePair> initial,
    std::shared_ptr<RecordingRtpAudioClient::Shared> engine, Storage::KeyStorageFilerPtr filer,
    CrvClient::AbonentJsonClientSettings client) {
  ::Core::BrainParams params;
  params.BaseFolder = folder;
  params.SuppressTimeEvents = true;
  params.InitialValues = std::move(initial);
  params.Filer = std::move(filer);
  auto brain = std::make_unique<CrvDesktop::DesktopBrain>(params);
  brain->SetRtpAudioClientFactory(RecordingRtpAudioClient::Factory(std::move(engine)));
  // The source returns an empty table whatever adapters the host has.
  brain->SetAdapterTableSource([] { return Ipv4AdapterTable(std::vector<platform::NetAdapter>{}); });
  brain->SetServerClientSettings(std::move(client));
  return brain;
}

}  // namespace DesktopTest
