/*
 * Pins down the written names of the enums: a table must write each listed value exactly as given
 * and read that text back. The family tests describe a table as a TableCase, built by Table, and
 * pass the list to CheckTables, which runs the same round trip, fallback and near-miss checks on
 * all of them. Later tests cover the readers that return no value instead of a default, the
 * separate ConnectionState functions, and the rules for a value with several names. The expected
 * texts are literals, so a renamed entry fails here.
 */
#include "intercom/enum_name_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "intercom/abonent_enums.h"
#include "intercom/desktop_enums.h"
#include "intercom/device_enums.h"
#include "intercom/intercom_enums.h"
#include "intercom/rtp_enums.h"
#include "intercom/sip_enums.h"

namespace CorvaneCommon {
namespace {

using Corvane::Core::RtpIoSyncResamplerType;
using Corvane::Core::RtpIoSyncScheme;
using Corvane::Core::RtpSyncProtocolVersion;

// One table as the vocabulary fixes it: the values with their written names (each reads back),
// values without a name, what an unnamed value writes, and texts that read as a given value.
struct TableCase {
  // Label for the failure trace, as all tables share the same check lines.
  std::string table;
  // The enum type is hidden behind int64_t, so tables of different enums fit in one vector and
  // numbers that no enumerator has can be passed in.
  std::function<std::wstring(int64_t)> toString;
  std::function<int64_t(std::wstring_view)> fromString;
  // Each pair must hold in both directions, so a text that is read but not written belongs in
  // reads instead.
  std::vector<std::pair<int64_t, std::wstring>> named;
  std::vector<int64_t> unnamed;
  std::wstring defaultName;
  // Read for an unknown text. It need not be 0: IntercomTapMode gives 3 and IntercomVoxMode 0x301.
  int64_t defaultValue;
  // One-way texts: either a further name of a value, like OnlyListen for 7, or a near miss that
  // must give the default, like LISTEN for 0.
  std::vector<std::pair<std::wstring, int64_t>> reads;
};

// Takes the accessor rather than the table, so each lambda holds a plain function pointer and
// fetches the table when called. E is deduced from it and serves both casts. The casts must keep
// the number: None of RtpIoSyncResamplerType has to come back as -1, and 1 << 40 for IntercomRole
// must not be cut to 32 bits, which would make it 0 and write Default.
template <class E>
TableCase Table(std::string name, const EnumNameTable<E>& (*table)(),
                std::vector<std::pair<int64_t, std::wstring>> named, std::vector<int64_t> unnamed,
                std::wstring defaultName, int64_t defaultValue,
                std::vector<std::pair<std::wstring, int64_t>> reads = {}) {
  return {std::move(name),
          [table](int64_t v) { return table().ToString(static_cast<E>(v)); },
          [table](std::wstring_view t) { return static_cast<int64_t>(table().FromString(t)); },
          std::move(named),
          std::move(unnamed),
          std::move(defaultName),
          defaultValue,
          std::move(reads)};
}

// The checks are not fatal, so one bad name does not hide the others, and the trace gives the
// table it came from.
void CheckTables(const std::vector<TableCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    for (const auto& [value, name] : c.named) {
      EXPECT_EQ(c.toString(value), name) << "value " << value;
      EXPECT_EQ(c.fromString(name), value) << cmn::WideToUtf8(name);
    }
    for (int64_t value : c.unnamed) EXPECT_EQ(c.toString(value), c.defaultName) << "value " << value;
    for (const auto& [text, value] : c.reads) EXPECT_EQ(c.fromString(text), value) << cmn::WideToUtf8(text);
    // Matching is exact: no trimming, no case folding; an unknown text is the default value.
    for (const auto& [value, name] : c.named) {
      if (name.empty()) continue;
      // A space at either end must turn a valid name into an unknown text. For the name of the
      // default value itself this check cannot fail on trimming, since both answers are the same.
      EXPECT_EQ(c.fromString(L" " + name), c.defaultValue);
      EXPECT_EQ(c.fromString(name + L" "), c.defaultValue);
    }
    EXPECT_EQ(c.fromString(L"no such name"), c.defaultValue);
  }
}

// Three tables here do not fall back to 0: IntercomTapMode gives TapAbonent (3), IntercomVoxMode
// gives ListenDialog (0x301) and CommutatorTapControlMode gives Click (1). In the first two, 0 is
// not even a named value.
TEST(EnumNameTables, ConnectionStateFamily) {
  // A vox value joins two connection states from the first table: the low byte holds the first
  // word of the name and the high byte the second. ListenDialog is Listen (1) with Dialog (3), so
  // 0x301, and TapSpeak is Tap (4) with Speak (2), so 0x204. 0x302 would pair Speak with Dialog
  // and has no name.
  CheckTables({
      Table("IntercomConnectionState", &IntercomConnectionStateNameTable,
            {{0, L"Off"}, {1, L"Listen"}, {4, L"Tap"}, {2, L"Speak"}, {3, L"Dialog"}, {0xF0, L"Disabled"}},
            {0xD0, 0xE0, 5}, L"", 0, {{L"off", 0}, {L" Off", 0}, {L"", 0}, {L"LISTEN", 0}}),
      Table("IntercomTapMode", &IntercomTapModeNameTable,
            {{1, L"TapIn"}, {2, L"TapOut"}, {3, L"TapAbonent"}, {5, L"TapDeviceIn"}, {7, L"TapDevice"}},
            {0, 4}, L"", 3, {{L"", 3}, {L"tapIn", 3}}),
      Table("IntercomVoxMode", &IntercomVoxModeNameTable,
            {{0x200, L"OffSpeak"},
             {0x300, L"OffDialog"},
             {0x201, L"ListenSpeak"},
             {0x301, L"ListenDialog"},
             {0x204, L"TapSpeak"},
             {0x304, L"TapDialog"}},
            {0, 0x302}, L"", 0x301, {{L"tapDialog", 0x301}, {L"", 0x301}}),
      Table("IntercomRole", &IntercomRoleNameTable,
            {{0, L"Default"},
             {1, L"Master"},
             {2, L"Program"},
             {3, L"ReplicationMaster"},
             {4, L"TelephoneHybridAir"},
             {5, L"Assistant"},
             {6, L"Reporter"},
             {7, L"InGroupSource"},
             {8, L"InGroupDestination"},
             {9, L"InGroupExternal"},
             {10, L"InGroupOut"},
             {11, L"InGroupMaster"}},
            {12, -1, int64_t{1} << 40}, L"", 0),
      Table("IntercomSpeakControlMode", &IntercomSpeakControlModeNameTable,
            {{0, L"Auto"}, {1, L"Click"}, {2, L"Hold"}, {3, L"Unavailable"}}, {4}, L"", 0),
      Table("IntercomDialogMode", &IntercomDialogModeNameTable,
            {{0, L"ListeningDialog"}, {1, L"TappingDialog"}}, {2}, L"", 0),
      Table("IntercomStateControlMode", &IntercomStateControlModeNameTable, {{0, L"Classic"}, {1, L"Cycle"}},
            {2}, L"", 0),
      Table("CommutatorTapControlMode", &CommutatorTapControlModeNameTable,
            {{0, L"Auto"}, {1, L"Click"}, {2, L"Hold"}}, {3}, L"", 1),
  });
  // The role reader accepts one older name, exactly.
  EXPECT_EQ(IntercomRoleFromString(L"InGroupReturn"), IntercomRole::InGroupExternal);
  // In lower case the older name is not recognised, so the reader falls back to Default.
  EXPECT_EQ(IntercomRoleFromString(L"ingroupreturn"), IntercomRole::Default);
  EXPECT_EQ(IntercomRoleFromString(L"InGroupMaster"), IntercomRole::InGroupMaster);
  // The older name is not written back: InGroupReturn comes in as InGroupExternal and goes out
  // under the current name.
  EXPECT_EQ(IntercomRoleToString(IntercomRole::InGroupExternal), L"InGroupExternal");
}

// Some values of this table have several names. One is written and the others are just read, so
// Dialog reads as 5 and is written again as OffListenDialog. An unknown text gives ForcedOff (11)
// rather than Any (0). Mute and mute therefore give the same answer, the first as a name of 11 or
// the fallback alike, and the pair does not show how case is treated.
TEST(EnumNameTables, OperationModeMultiNames) {
  CheckTables({
      Table("IntercomOperationMode", &IntercomOperationModeNameTable,
            {{0, L"Any"},
             {1, L"Vox"},
             {2, L"ListenTap"},
             {3, L"ListenDialog"},
             {4, L"ListenTapDialog"},
             {5, L"OffListenDialog"},
             {6, L"OffTapDialog"},
             {7, L"OffListen"},
             {8, L"OffSpeak"},
             {9, L"OffDialog"},
             {10, L"OffTap"},
             {11, L"ForcedOff"},
             {12, L"ForcedListen"},
             {13, L"ForcedTap"},
             {14, L"ForcedSpeak"},
             {15, L"ForcedDialog"},
             {16, L"IndependentDialog"},
             {17, L"IndependentTapDialog"}},
            {18, -1}, L"", 11,
            {{L"AlwaysListen", 3},
             {L"Dialog", 5},
             {L"OnlyListen", 7},
             {L"OnlySpeak", 8},
             {L"Mute", 11},
             {L"mute", 11},
             {L"", 11},
             {L"any", 11}}),
  });
}

// Several enums share words, and the extra reads keep their tables apart: Destination is 1 in
// PageSlotType but reads as 0, Slot, in SlotType, while Permanent is 2 in SlotType but reads as 0,
// Source, in PageSlotType.
TEST(EnumNameTables, AbonentAndConversationFamily) {
  CheckTables({
      Table("AbonentType", &AbonentTypeNameTable, {{0, L"Abonent"}, {1, L"Group"}}, {2}, L"", 0,
            {{L"GatewayChannel", 0}}),
      Table("IntercomNetworkStatus", &IntercomNetworkStatusNameTable,
            {{0, L"NetDisconnected"}, {1, L"NetConnected"}}, {2}, L"", 0),
      Table("EFreeChannelSlotType", &EFreeChannelSlotTypeNameTable,
            {{0, L"Temporary"}, {1, L"Permanent"}, {2, L"Invisible"}}, {3}, L"", 0),
      Table("SlotType", &SlotTypeNameTable,
            {{0, L"Slot"}, {1, L"Temporary"}, {2, L"Permanent"}, {3, L"Invisible"}}, {4}, L"", 0,
            {{L"Destination", 0}}),
      Table("PageSlotType", &PageSlotTypeNameTable, {{0, L"Source"}, {1, L"Destination"}}, {2}, L"", 0,
            {{L"Permanent", 0}}),
      Table("IntercomConnectionSubtype", &IntercomConnectionSubtypeNameTable,
            {{0, L"None"},
             {1, L"Multiabonent"},
             {2, L"MultiabonentReferenced"},
             {3, L"Selector"},
             {4, L"Proxy"}},
            {5}, L"", 0),
      Table("IntercomConnectionType", &IntercomConnectionTypeNameTable,
            {{0, L"PartnerConnection"}, {1, L"GroupConnection"}}, {2}, L"", 0),
      Table("IntercomCommutationType", &IntercomCommutationTypeNameTable, {{0, L"Admin"}, {1, L"Intercom"}},
            {2}, L"", 0),
      Table("IntercomPartnerCaps", &IntercomPartnerCapsNameTable,
            {{1, L"WithoutControl"}, {0, L"WithControl"}}, {2}, L"", 0),
      Table("AbonentCellType", &AbonentCellTypeNameTable,
            {{0, L"Regular"}, {1, L"Enforced"}, {2, L"PreAssigned"}}, {3}, L"", 0),
      Table("EConnectionSpecialAbility", &EConnectionSpecialAbilityNameTable,
            {{0, L""},
             {1, L"EditInGain"},
             {2, L"EditOutGain"},
             {3, L"CallPreDefinedNumber"},
             {4, L"OnAir"},
             {5, L"OffAir"},
             {6, L"HangUp"},
             {7, L"CallAnyNumber"},
             {8, L"AllowingOffPartner"},
             {9, L"DialAdditionalNumber"},
             {10, L"SetSpeakControlMode"}},
            {11}, L"", 0),
      Table("GroupVisualRepresentationType", &GroupVisualRepresentationTypeNameTable,
            {{0, L"None"},
             {1, L"Group"},
             {2, L"MultiabonentReferenced"},
             {3, L"HasReplicationMaster"},
             {4, L"SelfReplicationMaster"}},
            {5}, L"", 0),
      Table("EIncomingConnectionIndication", &EIncomingConnectionIndicationNameTable,
            {{0, L"FlashingScreen"}, {1, L"FlashingIcon"}, {2, L"Off"}}, {3}, L"", 0),
      Table("ConnectionCallState", &ConnectionCallStateNameTable,
            {{0, L"Initial"},
             {1, L"OutgoingCall"},
             {2, L"IncomingCall"},
             {3, L"NoAnswer"},
             {4, L"MissedCall"},
             {5, L"Dialog"}},
            {6}, L"", 0),
      Table("DeviceOrNotDevice", &DeviceOrNotDeviceNameTable, {{0, L"Device"}, {1, L"NotDevice"}}, {2}, L"",
            0),
      Table("TelHybridOnAirState", &TelHybridOnAirStateNameTable, {{0, L"OnAir"}, {1, L"OffAir"}}, {2}, L"",
            0),
      Table("TelHybridConferenceMode", &TelHybridConferenceModeNameTable, {{0, L"Off"}, {1, L"On"}}, {2}, L"",
            0),
      Table("TelephoneHybridCallAutoHangup", &TelephoneHybridCallAutoHangupNameTable,
            {{0, L"Off"}, {1, L"On"}}, {2}, L"", 0),
      Table("TelephoneHybridAirSwitchMode", &TelephoneHybridAirSwitchModeNameTable,
            {{0, L"Manual"}, {1, L"Auto"}}, {2}, L"", 0),
      Table("EPageSwitchingMode", &EPageSwitchingModeNameTable,
            {{0, L"Cycle"}, {1, L"Shift"}, {2, L"Combined"}}, {3}, L"", 0),
      Table("EVq5xxIsolatedPageMode", &EVq5xxIsolatedPageModeNameTable,
            {{0, L"None"},
             {1, L"SwitchSelfConnectionStateToDefault"},
             {2, L"SwitchPartnerIgnoringStateInConnections"}},
            {3}, L"", 0),
  });
  // "Permanent" is 2 as a slot type and 1 as a free-channel slot type.
  EXPECT_EQ(FreeChannelSlotTypeToString(EFreeChannelSlotType::Permanent), L"Permanent");
  EXPECT_EQ(IntercomCommutationTypeToString(0u), L"Admin");
  EXPECT_EQ(IntercomCommutationTypeToString(1u), L"Intercom");
  // With the top bit set, the number does not fit a signed 32-bit value; it must count as an
  // unnamed one and not turn into a named value on the way.
  EXPECT_EQ(IntercomCommutationTypeToString(0x80000000u), L"");
  EXPECT_EQ(GroupVisualRepresentationTypeFromString(L"Group"), GroupVisualRepresentationType::Group);
  // This reader gives no value for an unknown text, where the FromString of its table would give
  // None (0).
  EXPECT_EQ(GroupVisualRepresentationTypeFromString(L"group"), std::nullopt);
}

// The transports ending in 6 have the plain number plus 0x80: UDP is 1 and UDP6 is 0x81. The bit
// alone (0x80) and 0x84, which would belong to the unnamed 4, have no name. Call states are
// written in capitals, so Confirmed does not match CONFIRMED and reads as NONE.
TEST(EnumNameTables, SipFamily) {
  CheckTables({
      Table("SipCallState", &SipCallStateNameTable,
            {{0, L"NONE"},
             {1, L"CALLING"},
             {2, L"INCOMING"},
             {3, L"EARLY"},
             {4, L"CONNECTING"},
             {5, L"CONFIRMED"},
             {6, L"DISCONNECTED"}},
            {7}, L"", 0, {{L"Confirmed", 0}}),
      Table("SipStatus", &SipStatusNameTable,
            {{0, L"Disabled"}, {1, L"SipRegError"}, {2, L"Online"}, {3, L"Connecting"}, {4, L"Conversation"}},
            {5}, L"", 0),
      Table("SipTransportType", &SipTransportTypeNameTable,
            {{0, L"UNSPECIFIED"},
             {1, L"UDP"},
             {2, L"TCP"},
             {3, L"TLS"},
             {0x81, L"UDP6"},
             {0x82, L"TCP6"},
             {0x83, L"TLS6"}},
            {4, 0x80, 0x84}, L"", 0, {{L"tls", 0}}),
      Table("CallActionOnBusyAbonent", &CallActionOnBusyAbonentNameTable, {{0, L"Join"}, {1, L"Reject"}}, {2},
            L"", 0),
  });
}

// DeviceType writes None for an unnamed value, so that text may stand for 0 or for a number
// without a pair. Such a number does not survive a round trip: 28 becomes None and then reads as
// 0.
TEST(EnumNameTables, DeviceFamily) {
  // Holes inside a range are checked as well as its end: ETestMode skips 11 between 10 and 12, and
  // AudioIoMode names neither 1 nor 8 although both lie below its highest value, 11.
  CheckTables({
      Table("DeviceType", &DeviceTypeNameTable,
            {{0, L"None"},     {1, L"VQ534"},     {3, L"Desktop"}, {4, L"VQ531"},   {5, L"VQ532"},
             {6, L"VQ533"},    {7, L"VQ533P"},    {8, L"VQ535"},   {9, L"VQ536"},   {10, L"VQ536N"},
             {11, L"VQ536N2"}, {12, L"VQ538"},    {13, L"VQ540"},  {14, L"VQ542"},  {15, L"VQ546"},
             {16, L"VQ546S"},  {17, L"VQ550"},    {18, L"VQ554"},  {21, L"VQ562"},  {19, L"VQ570"},
             {20, L"VQ570T"},  {22, L"SipProxy"}, {23, L"Trunk"},  {24, L"Ingest"}, {25, L"Virtual"},
             {26, L"DECT"},    {2, L"VQ537"},     {27, L"OMNIMED"}},
            {28, -1}, L"None", 0, {{L"Omnimed", 0}, {L"desktop", 0}}),
      Table("OmnimedServiceType", &OmnimedServiceTypeNameTable,
            {{0, L"Undefined"},
             {1, L"Logging"},
             {2, L"Generator"},
             {3, L"RtpProxy"},
             {4, L"SharedMem"},
             {5, L"Aes67"},
             {6, L"SysAudio"},
             {7, L"Corvane"},
             {10, L"Meter"},
             {8, L"HttpStreamer"},
             {9, L"VoiceRecognition"}},
            {11}, L"", 0),
      Table("SystemName", &SystemNameNameTable,
            {{0, L"Undefined"},
             {1, L"Windows"},
             {2, L"Linux"},
             {3, L"FreeBSD"},
             {4, L"macOS"},
             {5, L"iOS"},
             {6, L"Android"}},
            {7}, L"", 0),
      Table("ETestMode", &ETestModeNameTable,
            {{0, L"Off"},
             {1, L"Tone"},
             {2, L"Loop"},
             {3, L"LoopAndTone"},
             {4, L"LoopBack"},
             {5, L"Tone2"},
             {6, L"LoopAndTone2"},
             {7, L"ToneServer"},
             {8, L"Tone2Server"},
             {9, L"ToneAll"},
             {10, L"Tone2All"},
             {255, L"NotSet"},
             {12, L"PlayAudioFile"}},
            {11, 13}, L"", 0),
      Table("Vq534BoardType", &Vq534BoardTypeNameTable,
            {{0, L"None"},
             {1, L"AES"},
             {2, L"Analog"},
             {3, L"Dante"},
             {4, L"Dante_Ex"},
             {5, L"DECT"},
             {6, L"MIC"}},
            {7}, L"", 0),
      Table("DectCtrlType", &DectCtrlTypeNameTable, {{0, L"VQ536"}, {1, L"VQ536N"}, {2, L"VQ536N2"}}, {3},
            L"", 0),
      Table("DectRegistrationMode", &DectRegistrationModeNameTable,
            {{0, L"Roaming"}, {1, L"Direct"}, {2, L"Unknown"}}, {3}, L"", 0),
      Table("Vq534MicBoardGainAdjustingMode", &Vq534MicBoardGainAdjustingModeNameTable,
            {{0, L"ImmediateGainUpdate"}, {1, L"ZeroCrossingGainUpdate"}}, {2}, L"", 0),
      Table("AudioIoMode", &AudioIoModeNameTable,
            {{0, L"Default"},
             {7, L"MonoIo"},
             {5, L"MonoIn"},
             {6, L"MonoOut"},
             {11, L"StereoIo"},
             {9, L"StereoIn"},
             {10, L"StereoOut"}},
            {1, 8}, L"", 0),
      Table("TrunkOperationMode", &TrunkOperationModeNameTable, {{0, L"Conference"}, {1, L"Proxy"}}, {2}, L"",
            0),
      Table("TrunkRole", &TrunkRoleNameTable, {{0, L"Master"}, {1, L"Partner"}, {2, L"Unknown"}}, {3}, L"",
            0),
      Table("Vq5xxDeviceClass", &Vq5xxDeviceClassNameTable, {{0, L"Hardware"}, {1, L"Emulator"}}, {2}, L"",
            0),
      Table("AutomatonType", &AutomatonTypeNameTable, {{1, L"ConditionOperated"}, {0, L"Full"}}, {2}, L"", 0),
      Table("AutomationParameterType", &AutomationParameterTypeNameTable,
            {{0, L"Undefined"},
             {1, L"DeviceId"},
             {2, L"GpioPinNum"},
             {3, L"AbonentId"},
             {4, L"AutomationId"},
             {5, L"IntercomConnectionState"},
             {6, L"SipStatus"},
             {7, L"ServerRole"},
             {8, L"OnOff"},
             {9, L"SwitchOperation"},
             {10, L"Direction"},
             {11, L"Message"}},
            {12}, L"", 0),
      Table("Direction", &DirectionNameTable, {{0, L"In"}, {1, L"Out"}}, {2}, L"", 0),
      Table("SwitchOperation", &SwitchOperationNameTable, {{0, L"Off"}, {1, L"On"}, {2, L"Toggle"}}, {3}, L"",
            0),
  });
}

// A fallback of 0 is not the same as None or the newest version here. RtpIoSyncResamplerType names
// -1 as None, yet an unknown text reads as 0, which is Lin. MaxVersion reads as 0, Legacy, and not
// as Ver1 (1), the same answer as for an unknown text.
TEST(EnumNameTables, RtpFamilyDropsLaterPairsForANamedValue) {
  CheckTables({
      Table("StretchBufferType", &StretchBufferTypeNameTable,
            {{0, L"Default"}, {4, L"Channels"}, {2, L"Soxr"}, {3, L"Bypass"}, {1, L"DD"}}, {5}, L"", 0),
      Table("StreamingProtocol", &StreamingProtocolNameTable, {{0, L"RtpOverUdp"}, {1, L"RtpOverTcp"}}, {2},
            L"", 0),
      Table("RtpIoSyncScheme", &Corvane::Core::RtpIoSyncSchemeNameTable,
            {{1, L"Channels"}, {0, L"NoSync"}, {2, L"PtpOff"}, {10, L"PtpOff_VQ5XX"}, {6, L"PtpOn"}}, {3, 4},
            L"", 0),
      Table("RtpIoSyncResamplerType", &Corvane::Core::RtpIoSyncResamplerTypeNameTable,
            {{-1, L"None"},
             {1, L"Bez2"},
             {2, L"Bez3"},
             {4, L"Bez3f"},
             {5, L"Bez6"},
             {3, L"Chb44"},
             {6, L"Lg6"},
             {0, L"Lin"},
             {7, L"Soxr"}},
            {8, -2}, L"", 0, {{L"Default", 0}}),
      Table("RtpSyncProtocolVersion", &Corvane::Core::RtpSyncProtocolVersionNameTable,
            {{0, L"Legacy"}, {1, L"Ver1"}}, {2}, L"", 0, {{L"MinVersion", 0}, {L"MaxVersion", 0}}),
  });
}

// EN reads as 0, which is the value of en as well, so this row alone cannot show whether case is
// ignored; the optional reader in the next test does.
TEST(EnumNameTables, DesktopFamily) {
  CheckTables({
      Table("UiLanguage", &UiLanguageNameTable, {{0, L"en"}, {1, L"ru"}}, {2}, L"", 0, {{L"EN", 0}}),
      Table("WindowBehavior", &WindowBehaviorNameTable, {{0, L"Ordinary"}, {1, L"Modal"}, {2, L"StaysOnTop"}},
            {3}, L"", 0),
      Table("DefaultOrSquares", &DefaultOrSquaresNameTable, {{0, L"Default"}, {1, L"Squares"}}, {2}, L"", 0),
  });
}

TEST(EnumNameTables, OptionalFormsGiveNoValueInsteadOfTheDefault) {
  // An optional with no text in it. The readers give nullopt for it as for an unknown text, so a
  // caller can tell both from a real value 0, but not from each other.
  const std::optional<std::wstring> absent;
  EXPECT_EQ(UiLanguageFromString(absent), std::nullopt);
  EXPECT_EQ(UiLanguageFromString(std::optional<std::wstring>(L"EN")), std::nullopt);
  EXPECT_EQ(UiLanguageFromString(std::optional<std::wstring>(L"ru")), UiLanguage::ru);
  EXPECT_EQ(WindowBehaviorFromString(std::optional<std::wstring>(L"Modal")), WindowBehavior::Modal);
  EXPECT_EQ(DectRegistrationModeFromString(std::optional<std::wstring>(L"")), std::nullopt);
  EXPECT_EQ(DectRegistrationModeFromString(std::optional<std::wstring>(L"Roaming")),
            DectRegistrationMode::Roaming);
  EXPECT_EQ(TrunkOperationModeFromString(absent), std::nullopt);
  EXPECT_EQ(TrunkRoleFromString(std::optional<std::wstring>(L"Partner")), TrunkRole::Partner);
  EXPECT_EQ(StreamingProtocolFromString(std::optional<std::wstring>(L"RtpOverUdp")),
            StreamingProtocol::RtpOverUdp);
  // Just the case of the last two letters differs from RtpOverUdp, and that is enough to find no
  // value.
  EXPECT_EQ(StreamingProtocolFromString(std::optional<std::wstring>(L"RtpOverUDP")), std::nullopt);
  // The plain forms of the same tables still apply the default.
  EXPECT_EQ(TrunkRoleFromString(L"partner"), TrunkRole::Master);
  EXPECT_EQ(DectRegistrationModeFromString(std::wstring(L"Direct")), DectRegistrationMode::Direct);
}

// ConnectionState does not use the value 0 as its fallback: 0 is Disconnected, while an
// unrecognised number or text becomes NotConfigured, so a bad text is not reported as
// Disconnected.
TEST(EnumNameTables, ConnectionStateTextsAreFixed) {
  using Corvane::Core::ConnectionState;
  // 7 and -1 are numbers beyond the named ones on both sides. They share the text of 2, so the
  // original number cannot be recovered from what is written.
  const std::vector<std::pair<int, std::wstring>> writes = {{0, L"Disconnected"},
                                                            {1, L"Connected"},
                                                            {2, L"NotConfigured"},
                                                            {7, L"NotConfigured"},
                                                            {-1, L"NotConfigured"}};
  for (const auto& [value, text] : writes)
    EXPECT_EQ(Corvane::Core::ConnectionStateToString(static_cast<ConnectionState>(value)), text);
  const std::vector<std::pair<std::wstring, ConnectionState>> reads = {
      {L"Connected", ConnectionState::Connected},
      {L"Disconnected", ConnectionState::Disconnected},
      {L"connected", ConnectionState::NotConfigured},
      {L"", ConnectionState::NotConfigured}};
  for (const auto& [text, value] : reads) EXPECT_EQ(Corvane::Core::ConnectionStateFromString(text), value);
}

// The table takes its entries in value order, so the result does not depend on where C, B and A
// stand in the list. Two entries for one value keep their listed order: b1 comes before b2 and
// wins, and the later entry is dropped with its names.
TEST(EnumNameTables, MultiNameTableTakesEntriesInValueOrder) {
  enum class E : int32_t { A = 0, B = 1, C = 2 };
  using M = EnumNameTable<E>::MultiName;
  // B is listed twice: the entry met first in value order wins, a shared name keeps its first value.
  const EnumNameTable<E> table(std::initializer_list<M>{
      {E::C, {L"c", L"shared"}}, {E::B, {L"b1", L"bb"}}, {E::A, {L"a", L"shared"}}, {E::B, {L"b2"}}});
  EXPECT_EQ(table.ToString(E::A), L"a");
  EXPECT_EQ(table.ToString(E::B), L"b1");
  EXPECT_EQ(table.ToString(E::C), L"c");
  // C is listed first, but A has the lower value and keeps the name: 0 comes before 2.
  EXPECT_EQ(table.FromString(L"shared"), E::A);
  // The second name of a kept entry can be read although it is not written.
  EXPECT_EQ(table.FromString(L"bb"), E::B);
  // b2 went with the dropped entry, so this A is the fallback and not a match.
  EXPECT_EQ(table.FromString(L"b2"), E::A);
  // Without a fallback the same text gives no value, which confirms that the A above was no match.
  EXPECT_EQ(table.TryFromString(L"b2"), std::nullopt);
}

}  // namespace
}  // namespace CorvaneCommon
