// The UI vocabulary from cold: building every core/UI enum map and the meta-types of every UI enum,
// beside constructing an empty QQmlEngine (the engine that the GUI starts anyway).
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaType>
#include <QtQml/QQmlEngine>

#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/ui_enums.h"

namespace {
namespace Ui = CorvaneCommon::Ui;

template <typename... E>
int RegisterMetaTypes() {
  return (QMetaType::fromType<E>().id() + ...);
}

int TouchAllMaps() {
  return static_cast<int>(Ui::abonentCellTypeMap().size() + Ui::abonentTypeMap().size() +
                          Ui::audioCodecTypeMap().size() + Ui::deviceTypeMap().size() +
                          Ui::freeChannelSlotTypeMap().size() + Ui::intercomCommutationTypeMap().size() +
                          Ui::intercomConnectionStateMap().size() + Ui::intercomNetworkStatusMap().size() +
                          Ui::intercomPartnerCapsMap().size() + Ui::noiseReductionLevelMap().size() +
                          Ui::rtpPayloadProtocolVersionMap().size() + Ui::serviceTapModeToTapModeMap().size() +
                          Ui::sipCallStateMap().size() + Ui::sipStatusMap().size() +
                          Ui::streamingProtocolMap().size() + Ui::systemNameMap().size() +
                          Ui::uiLanguageMap().size() + Ui::vq5xxDeviceClassMap().size() +
                          Ui::windowBehaviorMap().size()) +
         Ui::sipCallDirectionNames().ToNumber(L"Outgoing");
}

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "bench_uicommon";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs once: the maps and meta-types are built on first use and then stay.
void BM_ColdMapsAndEnumMetaTypes(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(TouchAllMaps());
    benchmark::DoNotOptimize(RegisterMetaTypes<
    Ui::DeviceConnectionState, Ui::IntercomConnectionState, Ui::IntercomNetworkStatus,
    Ui::IntercomPartnerCaps, Ui::IntercomConnectionType, Ui::IntercomConnectionSubtype,
    Ui::IntercomCommutationType, Ui::AbonentVoiceState, Ui::EConnectionSpecialAbility,
    Ui::IntercomOperationMode, Ui::IntercomRole, Ui::IntercomTapMode, Ui::ServiceTapMode,
    Ui::IntercomVoxMode, Ui::IntercomSpeakControlMode, Ui::IntercomStateControlMode,
    Ui::CommutatorTapControlMode, Ui::IntercomIoMode, Ui::PflType, Ui::AbonentType,
    Ui::AbonentCellType, Ui::EFreeChannelSlotType, Ui::EPageSwitchingMode, Ui::EVq5xxIsolatedPageMode,
    Ui::EIncomingConnectionIndication, Ui::SpecificIcon, Ui::VuIconValue, Ui::DeviceType,
    Ui::Vq531Mode, Ui::Vq534BoardType, Ui::Vq534MicBoardGainAdjustingMode, Ui::Vq5xxDeviceClass,
    Ui::Vq5xxVolumeOffState, Ui::DeviceMode, Ui::NominalLevel, Ui::InputSelect,
    Ui::DeviceMonitoredState, Ui::SystemName, Ui::DectRegistrationMode, Ui::DectAbonentType,
    Ui::DectCtrlType, Ui::DectClientStateParamId, Ui::SipStatus, Ui::SipCallState,
    Ui::SipCallDirection, Ui::CallActionOnBusyAbonent, Ui::SipTransportType,
    Ui::TelHybridConferenceMode, Ui::TelephoneHybridCallAutoHangup, Ui::TelephoneHybridAirSwitchMode,
    Ui::ServerRedundancyRole, Ui::ServerRedundancyState, Ui::RedundancyConnectionState,
    Ui::ServerRunningMode, Ui::TrunkRole, Ui::TrunkOperationMode, Ui::OmnimedServiceType,
    Ui::AudioCodecType, Ui::AudioIoMode, Ui::AudioResamplerType, Ui::StretchBufferType,
    Ui::StreamingProtocol, Ui::SourceTransmissionMode, Ui::RtpPayloadProtocolVersion,
    Ui::RtpStreamState, Ui::OpusAppType, Ui::OpusFrameSize, Ui::OpusBandwidth, Ui::NoiseReductionLevel,
    Ui::ETestMode, Ui::AudioSpectrumAnalyzerWindowType, Ui::AutomatonType, Ui::StateMachineField,
    Ui::AutomationParameterType, Ui::CombinedVariableType, Ui::EAuditActionType, Ui::UserRole,
    Ui::UserValue, Ui::UiLanguage, Ui::DbgLevel, Ui::QtQuickBackend, Ui::WindowBehavior
    >());
  }
}
BENCHMARK(BM_ColdMapsAndEnumMetaTypes)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_EmptyQmlEngine(benchmark::State& state) {
  App();
  for (auto _ : state) {
    QQmlEngine engine;
    benchmark::DoNotOptimize(&engine);
  }
}
BENCHMARK(BM_EmptyQmlEngine)->Unit(benchmark::kMicrosecond);

}  // namespace
