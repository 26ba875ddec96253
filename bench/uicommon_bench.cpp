// The UI vocabulary from cold: building every core/UI enum map and the meta-types of every UI enum,
// beside constructing an empty QQmlEngine (the engine that the GUI starts anyway). The enum converter:
// its construction (38 choice lists with texts) beside a bare walk of the same meta-enums, and a stored
// list's call beside a plain copy of a list of the same size. The panel bridge: a whole-list write of the
// 4 x 4 x 4 DECT button LEDs beside a flat list property write of the same 64 colour names.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaType>
#include <QtQml/QQmlEngine>

#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/enum_convert.h"
#include "uicommon/qml_vq5xx_bridge.h"
#include "uicommon/ui_enums.h"

namespace {
namespace Ui = CorvaneCommon::Ui;

// Asking a meta-type for its id registers the type on the first call. The ids are added up only to
// give the fold one result that the caller can keep alive; the sum itself means nothing.
template <typename... E>
int RegisterMetaTypes() {
  return (QMetaType::fromType<E>().id() + ...);
}

// Calling each map's accessor makes sure that the map exists, and the name table is exercised by
// one lookup. As above, the total serves only to keep the calls from being dropped.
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

// Creates the application object on the first call and returns the same one afterwards. argc and
// argv are static because QCoreApplication keeps references to them for its whole life. Callers do
// this before their timed loop, so that start-up is not measured.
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
// A second iteration would find everything already built and time mere lookups, hence exactly one.
// Benchmarks run in the order of registration, so this one comes first in the file, before the
// converter benchmarks can warm anything up.
BENCHMARK(BM_ColdMapsAndEnumMetaTypes)->Iterations(1)->Unit(benchmark::kMicrosecond);

// Each iteration covers both the construction and the destruction of the engine.
void BM_EmptyQmlEngine(benchmark::State& state) {
  App();
  for (auto _ : state) {
    QQmlEngine engine;
    benchmark::DoNotOptimize(&engine);
  }
}
BENCHMARK(BM_EmptyQmlEngine)->Unit(benchmark::kMicrosecond);

// Builds one map per key with its number alone, leaving out the text, so the difference to the
// converter's construction shows what the rest of its work costs. An enum with three keys gives
// three entries; two keys sharing a value still give two.
template <typename E>
void WalkWithoutTexts(QVariantList& out) {
  const QMetaEnum meta = QMetaEnum::fromType<E>();
  QVariantList list;
  list.reserve(meta.keyCount());
  for (int i = 0; i < meta.keyCount(); ++i) list.append(QVariantMap{{QStringLiteral("number"), meta.value(i)}});
  out = std::move(list);
}

// The array bound is tied to the number of types, so a caller whose array has a different length
// does not compile. The comma fold runs from left to right, which makes the index well defined:
// the first enum fills lists[0], the second lists[1].
template <typename... E>
void WalkAll(QVariantList (&lists)[sizeof...(E)]) {
  int i = 0;
  (WalkWithoutTexts<E>(lists[i++]), ...);
}

void BM_EnumConvertConstruction(benchmark::State& state) {
  App();
  for (auto _ : state) {
    Ui::EnumConvert convert;
    benchmark::DoNotOptimize(&convert);
  }
}
BENCHMARK(BM_EnumConvertConstruction)->Unit(benchmark::kMicrosecond);

// The same 38 enums as the converter's stored lists.
void BM_BareWalkOfTheListedMetaEnums(benchmark::State& state) {
  for (auto _ : state) {
    // Declared inside the loop so that freeing the lists is timed too, as it is for the converter.
    // The size must equal the number of enums named below.
    QVariantList lists[38];
    WalkAll<Ui::StreamingProtocol, Ui::CallActionOnBusyAbonent, Ui::DectCtrlType, Ui::IntercomOperationMode,
            Ui::IntercomRole, Ui::IntercomTapMode, Ui::ServiceTapMode, Ui::IntercomVoxMode,
            Ui::EFreeChannelSlotType, Ui::IntercomSpeakControlMode, Ui::IntercomStateControlMode, Ui::UiLanguage,
            Ui::NoiseReductionLevel, Ui::UserRole, Ui::EPageSwitchingMode, Ui::EVq5xxIsolatedPageMode,
            Ui::StretchBufferType, Ui::UserValue, Ui::AudioCodecType, Ui::SourceTransmissionMode,
            Ui::TelHybridConferenceMode, Ui::TelephoneHybridCallAutoHangup, Ui::TelephoneHybridAirSwitchMode,
            Ui::AutomatonType, Ui::AudioResamplerType, Ui::OpusAppType, Ui::OpusFrameSize, Ui::OpusBandwidth,
            Ui::EIncomingConnectionIndication, Ui::Vq534BoardType, Ui::AudioSpectrumAnalyzerWindowType,
            Ui::TrunkRole, Ui::TrunkOperationMode, Ui::DbgLevel, Ui::Vq534MicBoardGainAdjustingMode,
            Ui::CommutatorTapControlMode, Ui::QtQuickBackend, Ui::WindowBehavior>(lists);
    benchmark::DoNotOptimize(lists);
  }
}
BENCHMARK(BM_BareWalkOfTheListedMetaEnums)->Unit(benchmark::kMicrosecond);

void BM_StoredListCall(benchmark::State& state) {
  App();
  // Built ahead of the loop, which leaves only the call itself in the measurement.
  const Ui::EnumConvert convert;
  for (auto _ : state) {
    QVariantList list = convert.getAllIntercomOperationModes();
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_StoredListCall);

// What QML pays: the same call through the meta-object.
void BM_StoredListCallThroughMetaObject(benchmark::State& state) {
  App();
  Ui::EnumConvert convert;
  for (auto _ : state) {
    QVariantList list;
    // The method is found by its name on each call, and the return type named here has to match
    // the declared one. Caller and object share a thread, so the call is direct and the list is
    // filled on return.
    QMetaObject::invokeMethod(&convert, "getAllIntercomOperationModes", Q_RETURN_ARG(QVariantList, list));
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_StoredListCallThroughMetaObject);

// The baseline for a stored list's call. QVariantList is implicitly shared, so the copy raises a
// reference count and does not duplicate the 17 maps.
void BM_CopyOfAListOfTheSameSize(benchmark::State& state) {
  QVariantList source;
  for (int i = 0; i < 17; ++i)
    source.append(QVariantMap{{QStringLiteral("number"), i}, {QStringLiteral("string"), QString::number(i)}});
  for (auto _ : state) {
    QVariantList list = source;
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_CopyOfAListOfTheSameSize);

// Two LED states that differ in their last colour, so that every write compares all 64 and stores.
QVariantList NestedLeds(const QString& last) {
  // Nested as boards, controllers, LEDs. Only the position 3, 3, 3, the last of 64, takes the
  // given colour.
  QVariantList boards;
  for (int b = 0; b < 4; ++b) {
    QVariantList controllers;
    for (int c = 0; c < 4; ++c) {
      QVariantList leds;
      for (int l = 0; l < 4; ++l) leds.append(b == 3 && c == 3 && l == 3 ? last : QStringLiteral("grey"));
      // Wrapped in a QVariant because append also has an overload taking a whole list, which would
      // add the four colours one by one and flatten the nesting.
      controllers.append(QVariant(leds));
    }
    boards.append(QVariant(controllers));
  }
  return boards;
}

// The same 4 x 4 x 4 = 64 colours in one level; index 63 matches the last LED of the nested form.
QVariantList FlatLeds(const QString& last) {
  QVariantList leds;
  for (int i = 0; i < 64; ++i) leds.append(i == 63 ? last : QStringLiteral("grey"));
  return leds;
}

void BM_BridgeNestedLedWrite(benchmark::State& state) {
  App();
  Vq5xx::QmlVq5xxBridge bridge;
  // Prepared before the loop so that building the lists is not timed.
  const QVariantList lists[2] = {NestedLeds(QStringLiteral("white")), NestedLeds(QStringLiteral("grey"))};
  int i = 0;
  // The index goes 1, 0, 1, 0, so each write differs from the one before it and is never a repeat
  // of the held value. The property name must match a declared one: for an unknown name
  // setProperty would quietly add a dynamic property, and the benchmark would time that instead.
  for (auto _ : state) bridge.setProperty("dectButtonLeds", lists[++i & 1]);
}
BENCHMARK(BM_BridgeNestedLedWrite);

void BM_BridgeFlatListWrite(benchmark::State& state) {
  App();
  Vq5xx::QmlVq5xxBridge bridge;
  // The same alternation as in the nested case, so the two results differ by the shape of the list
  // and the property written.
  const QVariantList lists[2] = {FlatLeds(QStringLiteral("white")), FlatLeds(QStringLiteral("grey"))};
  int i = 0;
  for (auto _ : state) bridge.setProperty("leds533p", lists[++i & 1]);
}
BENCHMARK(BM_BridgeFlatListWrite);

}  // namespace
