/*
 * Checks the lookup maps that join the core enums to the UI enums: ToUi goes from a core value to
 * a UI value, ToCore goes back, and both give a default when there is no pair. One table-driven
 * test compares single lookups of the ready-made maps with plain numbers, and another sends the
 * device types there and back. Small maps built on the spot pin down the rules for repeated keys.
 * The last test reads three variables that a static initialiser filled before main, so it covers
 * the start order and not the pairs themselves.
 */
#include "uicommon/core_ui_enum_maps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace CorvaneCommon::Ui {

// A static initialiser of another file of this program read these before main.
extern int deviceTypeSeenBeforeMain;
extern int sipStatusSeenBeforeMain;
extern int serviceTapModeSeenBeforeMain;

namespace {
namespace core = ::CorvaneCommon;

// Brings any enum to one signed type, so that lookups with different result types fit one table
// and a negative value stays negative. It also makes a failure print a number.
template <typename E>
long long N(E value) {
  return static_cast<long long>(value);
}
// Builds an enum value from a bare number, including numbers that have no enumerator, such as -1
// or 7 for SipStatus. The table needs such values to reach the defaults of the maps.
template <typename E>
E As(long long value) {
  return static_cast<E>(value);
}

// One row of the lookup table. The lambda hides the enum types behind a common signature, so rows
// for different maps can share one array, and the lookup runs when the loop calls it.
struct Case {
  // Printed when the row fails. The loop gives no other hint of which map was asked, so keep it in
  // step with the lambda.
  const char* what;
  std::function<long long()> lookup;
  long long expected;
};

TEST(CoreUiEnumMapsTest, LookupsOfEveryMap) {
  // The expected numbers are written by hand and not taken from the maps. Many pairs do not keep
  // their number: device type 2 of the core is 23 in the UI, while UI number 2 leads back to core
  // number 3. Rows with an unpaired input expect the default of that map, which need not be 0 in
  // general.
  const Case cases[] = {
      {"abonentCellType ToUi(2)", [] { return N(abonentCellTypeMap().ToUi(As<core::AbonentCellType>(2))); }, 2},
      {"abonentCellType ToUi(7)", [] { return N(abonentCellTypeMap().ToUi(As<core::AbonentCellType>(7))); }, 0},
      {"abonentType ToCore(Group)", [] { return N(abonentTypeMap().ToCore(AbonentType::Group)); }, 1},
      {"audioCodecType ToUi(27)", [] { return N(audioCodecTypeMap().ToUi(media::OPUS)); }, 27},
      {"audioCodecType ToUi(23)", [] { return N(audioCodecTypeMap().ToUi(media::MP2)); }, 0},
      {"audioCodecType ToCore(15)", [] { return N(audioCodecTypeMap().ToCore(AudioCodecType::PCM32Float)); }, 15},
      {"deviceType ToUi(9)", [] { return N(deviceTypeMap().ToUi(As<core::DeviceType>(9))); }, 0},
      {"deviceType ToUi(10)", [] { return N(deviceTypeMap().ToUi(As<core::DeviceType>(10))); }, 0},
      {"deviceType ToUi(11)", [] { return N(deviceTypeMap().ToUi(As<core::DeviceType>(11))); }, 0},
      {"deviceType ToUi(2)", [] { return N(deviceTypeMap().ToUi(As<core::DeviceType>(2))); }, 23},
      {"deviceType ToUi(27)", [] { return N(deviceTypeMap().ToUi(As<core::DeviceType>(27))); }, 24},
      {"deviceType ToUi(21)", [] { return N(deviceTypeMap().ToUi(As<core::DeviceType>(21))); }, 15},
      {"deviceType ToCore(2)", [] { return N(deviceTypeMap().ToCore(As<DeviceType>(2))); }, 3},
      {"deviceType ToCore(16)", [] { return N(deviceTypeMap().ToCore(DeviceType::VQ570)); }, 19},
      {"deviceType ToCore(25)", [] { return N(deviceTypeMap().ToCore(As<DeviceType>(25))); }, 0},
      {"freeChannelSlotType ToCore(0)", [] { return N(freeChannelSlotTypeMap().ToCore(As<EFreeChannelSlotType>(0))); }, 1},
      {"freeChannelSlotType ToCore(1)", [] { return N(freeChannelSlotTypeMap().ToCore(As<EFreeChannelSlotType>(1))); }, 0},
      {"freeChannelSlotType ToUi(2)", [] { return N(freeChannelSlotTypeMap().ToUi(core::EFreeChannelSlotType::Invisible)); }, 2},
      {"intercomCommutationType ToCore(1)", [] { return N(intercomCommutationTypeMap().ToCore(IntercomCommutationType::Intercom)); }, 1},
      {"intercomConnectionState ToCore(0)", [] { return N(intercomConnectionStateMap().ToCore(IntercomConnectionState::Undefined)); }, 0xF0},
      {"intercomConnectionState ToUi(0xF0)", [] { return N(intercomConnectionStateMap().ToUi(core::IntercomConnectionState::Disabled)); }, 0},
      {"intercomConnectionState ToUi(0xD0)", [] { return N(intercomConnectionStateMap().ToUi(As<core::IntercomConnectionState>(0xD0))); }, 0},
      {"intercomConnectionState ToUi(2)", [] { return N(intercomConnectionStateMap().ToUi(As<core::IntercomConnectionState>(2))); }, 3},
      {"intercomConnectionState ToCore(Tap)", [] { return N(intercomConnectionStateMap().ToCore(IntercomConnectionState::Tap)); }, 4},
      {"intercomNetworkStatus ToUi(1)", [] { return N(intercomNetworkStatusMap().ToUi(core::IntercomNetworkStatus::NetConnected)); }, 1},
      {"intercomPartnerCaps ToUi(1)", [] { return N(intercomPartnerCapsMap().ToUi(core::IntercomPartnerCaps::WithoutControl)); }, 1},
      {"noiseReductionLevel ToUi(3)", [] { return N(noiseReductionLevelMap().ToUi(Media::AudioProcessing::NoiseSuppressionLevel::VeryHigh)); }, 3},
      {"noiseReductionLevel ToCore(2)", [] { return N(noiseReductionLevelMap().ToCore(NoiseReductionLevel::High)); }, 2},
      {"rtpPayloadProtocolVersion ToCore(5)", [] { return N(rtpPayloadProtocolVersionMap().ToCore(As<RtpPayloadProtocolVersion>(5))); }, 5},
      {"rtpPayloadProtocolVersion ToCore(0)", [] { return N(rtpPayloadProtocolVersionMap().ToCore(As<RtpPayloadProtocolVersion>(0))); }, 0},
      {"rtpPayloadProtocolVersion ToCore(3)", [] { return N(rtpPayloadProtocolVersionMap().ToCore(As<RtpPayloadProtocolVersion>(3))); }, 3},
      {"rtpPayloadProtocolVersion ToUi(4)", [] { return N(rtpPayloadProtocolVersionMap().ToUi(Network::RtpProtocolCompressedPcm)); }, 4},
      {"serviceTapModeToTapMode ToUi(4)", [] { return N(serviceTapModeToTapModeMap().ToUi(ServiceTapMode::TapDevice)); }, 4},
      {"serviceTapModeToTapMode ToUi(1)", [] { return N(serviceTapModeToTapModeMap().ToUi(ServiceTapMode::TapIn)); }, 0},
      {"serviceTapModeToTapMode ToUi(0)", [] { return N(serviceTapModeToTapModeMap().ToUi(ServiceTapMode::Disabled)); }, 0},
      {"serviceTapModeToTapMode ToCore(TapDeviceIn)", [] { return N(serviceTapModeToTapModeMap().ToCore(IntercomTapMode::TapDeviceIn)); }, 0},
      {"sipCallDirection Outgoing", [] { return N(sipCallDirectionNames().ToNumber(L"Outgoing")); }, 2},
      {"sipCallDirection Incoming", [] { return N(sipCallDirectionNames().ToNumber(L"Incoming")); }, 1},
      {"sipCallDirection outgoing", [] { return N(sipCallDirectionNames().ToNumber(L"outgoing")); }, 0},
      {"sipCallDirection empty", [] { return N(sipCallDirectionNames().ToNumber(L"")); }, 0},
      {"sipCallDirection Outgoing ", [] { return N(sipCallDirectionNames().ToNumber(L"Outgoing ")); }, 0},
      {"sipCallState ToUi(6)", [] { return N(sipCallStateMap().ToUi(core::SipCallState::DISCONNECTED)); }, 6},
      {"sipCallState ToUi(9)", [] { return N(sipCallStateMap().ToUi(As<core::SipCallState>(9))); }, 0},
      {"sipStatus ToUi(0)", [] { return N(sipStatusMap().ToUi(As<core::SipStatus>(0))); }, 1},
      {"sipStatus ToUi(4)", [] { return N(sipStatusMap().ToUi(As<core::SipStatus>(4))); }, 5},
      {"sipStatus ToUi(7)", [] { return N(sipStatusMap().ToUi(As<core::SipStatus>(7))); }, 0},
      {"sipStatus ToUi(-1)", [] { return N(sipStatusMap().ToUi(As<core::SipStatus>(-1))); }, 0},
      {"sipStatus ToCore(None)", [] { return N(sipStatusMap().ToCore(SipStatus::None)); }, 0},
      {"streamingProtocol ToCore(7)", [] { return N(streamingProtocolMap().ToCore(As<StreamingProtocol>(7))); }, 0},
      {"streamingProtocol ToUi(1)", [] { return N(streamingProtocolMap().ToUi(core::StreamingProtocol::RtpOverTcp)); }, 1},
      {"systemName ToUi(4)", [] { return N(systemNameMap().ToUi(core::SystemName::macOS)); }, 4},
      {"uiLanguage ToUi(ru)", [] { return N(uiLanguageMap().ToUi(core::UiLanguage::ru)); }, N(UiLanguage::ru_RU)},
      {"uiLanguage ToCore(en_US)", [] { return N(uiLanguageMap().ToCore(UiLanguage::en_US)); }, N(core::UiLanguage::en)},
      {"uiLanguage ToUi(5)", [] { return N(uiLanguageMap().ToUi(As<core::UiLanguage>(5))); }, 0},
      {"vq5xxDeviceClass ToCore(1)", [] { return N(vq5xxDeviceClassMap().ToCore(Vq5xxDeviceClass::Emulator)); }, 1},
      {"windowBehavior ToUi(2)", [] { return N(windowBehaviorMap().ToUi(core::WindowBehavior::StaysOnTop)); }, 2},
      {"windowBehavior ToCore(3)", [] { return N(windowBehaviorMap().ToCore(As<WindowBehavior>(3))); }, 0},
  };
  // EXPECT_EQ lets the loop go on after a failed row, so one run reports all wrong lookups.
  for (const Case& c : cases) EXPECT_EQ(c.lookup(), c.expected) << c.what;

  // Two language rows above take their expected value from the enums themselves. These lines fix
  // the numbers behind them, so that renumbering an enum cannot pass unnoticed. They also show
  // that the 0 expected for the unpaired core language 5 is en_US.
  EXPECT_EQ(N(UiLanguage::en_US), 0);
  EXPECT_EQ(N(UiLanguage::ru_RU), 1);
  EXPECT_EQ(N(core::UiLanguage::ru), 1);
  EXPECT_EQ(sipCallDirectionNames().ToText(2), L"Outgoing");
  // Number 3 has no name, and the answer is then an empty text.
  EXPECT_EQ(sipCallDirectionNames().ToText(3), L"");
}

// Goes from each UI number to the core and back. If two UI numbers shared one core value, ToUi
// could return just one of them and the other would fail here. The same holds for a UI number
// without a pair, which falls to the default core value. A new device type changes both the 25 and
// the upper bound 24.
TEST(CoreUiEnumMapsTest, DeviceTypeMapJoinsEveryUiKeyBothWays) {
  EXPECT_EQ(deviceTypeMap().size(), 25u);
  for (int ui = 0; ui <= 24; ++ui) {
    const core::DeviceType c = deviceTypeMap().ToCore(As<DeviceType>(ui));
    EXPECT_EQ(N(deviceTypeMap().ToUi(c)), ui) << ui;
  }
}

// The two enums differ in signedness on purpose of the ordering checks below: D is negative, and
// its bits read as unsigned would make it the largest value.
enum class SmallCore : int { A = 1, B = 2, C = 3, D = -4 };
enum class SmallUi : unsigned { X = 0, Y = 1, Z = 2 };

TEST(CoreUiEnumMapsTest, FirstPairWinsForwardAndTheGreatestCoreValueWinsBack) {
  // C is paired twice (the first pair counts); A, C and D all lead to X (the reverse keeps C, the greatest).
  const EnumMap<SmallCore, SmallUi> map(
      {{SmallCore::C, SmallUi::X}, {SmallCore::A, SmallUi::X}, {SmallCore::C, SmallUi::Y},
       {SmallCore::D, SmallUi::X}, {SmallCore::B, SmallUi::Z}},
      SmallCore::B, SmallUi::Y);
  // C is paired with X first and with Y later, so the later pair must not replace X.
  EXPECT_EQ(map.ToUi(SmallCore::C), SmallUi::X);
  EXPECT_EQ(map.ToCore(SmallUi::X), SmallCore::C);
  EXPECT_EQ(map.ToCore(SmallUi::Z), SmallCore::B);
  EXPECT_EQ(map.ToCore(SmallUi::Y), SmallCore::B);  // no pair: the default
  EXPECT_EQ(map.ToUi(As<SmallCore>(9)), SmallUi::Y);  // no pair: the default
  // Five pairs went in, but C came twice, so the size counts four different core keys.
  EXPECT_EQ(map.size(), 4u);
  // Checked by the compiler: noexcept does not evaluate its operand, so the map need not be a
  // constant expression.
  static_assert(noexcept(map.ToUi(SmallCore::A)) && noexcept(map.ToCore(SmallUi::X)));

  // Keys order by their own underlying type: -4 is the smallest signed core value.
  const EnumMap<SmallCore, SmallUi> negative({{SmallCore::A, SmallUi::Z}, {SmallCore::D, SmallUi::Z}},
                                             SmallCore::B, SmallUi::X);
  // A is 1 and D is -4, so A is the greater and wins the way back. Compared as unsigned 32-bit
  // numbers, -4 would be 4294967292 and D would win instead.
  EXPECT_EQ(negative.ToCore(SmallUi::Z), SmallCore::A);

  // The text map follows the same two rules: the first pair of a text counts, and the greatest
  // text wins for a number.
  const EnumTextMap texts({{L"b", 1}, {L"a", 1}, {L"b", 2}});
  EXPECT_EQ(texts.ToNumber(L"b"), 1);
  EXPECT_EQ(texts.ToText(1), L"b");  // "b" sorts after "a"
  // The pair of "b" with 2 was dropped as a repeat, so it leaves no way back from 2 either.
  EXPECT_EQ(texts.ToText(2), L"");
  static_assert(noexcept(texts.ToNumber(L"a")) && noexcept(texts.ToText(1)));
}

// An int at namespace scope holds 0 until its initialiser has run, and an unpaired device type or
// SIP status also gives 0. The expected values are all different from 0, so a map that was still
// empty at that time would show up here.
TEST(CoreUiEnumMapsTest, MapsAreFilledWhenReadBeforeMain) {
  EXPECT_EQ(deviceTypeSeenBeforeMain, 23);
  EXPECT_EQ(sipStatusSeenBeforeMain, 1);
  EXPECT_EQ(serviceTapModeSeenBeforeMain, 4);
}

}  // namespace
}  // namespace CorvaneCommon::Ui
