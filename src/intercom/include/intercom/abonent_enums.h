/*
 * Gives the enumerations of abonents, slots, connections and telephone hybrids fixed numbers and
 * ties them to text names. After each enumeration, a macro line or hand-written functions supply
 * the lookups, built by joining the type's name with a suffix such as ToString. The records in
 * abonent_info.h and abonent_ref.h take their member types and defaults from here. Two
 * enumerations are one byte wide and the others are 32-bit, so a raw copy must respect the width
 * of its type.
 */
#pragma once
// Abonent, connection and conversation enumerations with their name lookups.

#include <cstdint>

#include "intercom/enum_name_table.h"

namespace CorvaneCommon {

enum class AbonentType : int32_t { Abonent = 0, Group = 1 };
ORV_ENUM_NAME_LOOKUPS(AbonentType)

enum class IntercomNetworkStatus : int32_t { NetDisconnected = 0, NetConnected = 1 };
ORV_ENUM_NAME_LOOKUPS(IntercomNetworkStatus)

enum class EFreeChannelSlotType : int32_t { Temporary = 0, Permanent = 1, Invisible = 2 };
ORV_ENUM_NAME_LOOKUPS(EFreeChannelSlotType)
using FreeChannelSlotType = EFreeChannelSlotType;
// The macro above derives function names from the enumeration's own name, and a type alias adds no
// function. This forwarder therefore supplies the lookup under the name without the E.
inline const std::wstring& FreeChannelSlotTypeToString(EFreeChannelSlotType value) {
  return EFreeChannelSlotTypeToString(value);
}

// The shared names sit one higher than in EFreeChannelSlotType, because Slot takes 0. A numeric
// cast between the two would turn Permanent (1) into Temporary (1), so convert by name.
enum class SlotType : int32_t { Slot = 0, Temporary = 1, Permanent = 2, Invisible = 3 };
ORV_ENUM_NAME_LOOKUPS(SlotType)

enum class PageSlotType : int32_t { Source = 0, Destination = 1 };
ORV_ENUM_NAME_LOOKUPS(PageSlotType)

enum class IntercomConnectionSubtype : int32_t {
  None = 0,
  Multiabonent = 1,
  MultiabonentReferenced = 2,
  Selector = 3,
  Proxy = 4,
};
ORV_ENUM_NAME_LOOKUPS(IntercomConnectionSubtype)

enum class IntercomConnectionType : int32_t { PartnerConnection = 0, GroupConnection = 1 };
ORV_ENUM_NAME_LOOKUPS(IntercomConnectionType)

enum class IntercomCommutationType : int32_t { Admin = 0, Intercom = 1 };
ORV_ENUM_NAME_LOOKUPS(IntercomCommutationType)
// The core commutation type as a number: "Admin", "Intercom" or the empty text.
inline const std::wstring& IntercomCommutationTypeToString(uint32_t value) {
  // The scoped enumeration argument selects the macro's overload, so this does not call itself.
  // With a fixed underlying type, an unlisted number such as 7 is still a valid value to pass on.
  return IntercomCommutationTypeToString(static_cast<IntercomCommutationType>(static_cast<int32_t>(value)));
}

// Zero means WithControl, yet AbonentInfo starts at WithoutControl (1), so zero-filling is no
// substitute for that default.
enum class IntercomPartnerCaps : int32_t { WithControl = 0, WithoutControl = 1 };
ORV_ENUM_NAME_LOOKUPS(IntercomPartnerCaps)

enum class AbonentCellType : int32_t { Regular = 0, Enforced = 1, PreAssigned = 2 };
ORV_ENUM_NAME_LOOKUPS(AbonentCellType)

// The empty text is the name of 0.
enum class EConnectionSpecialAbility : int32_t {
  None = 0,
  EditInGain = 1,
  EditOutGain = 2,
  CallPreDefinedNumber = 3,
  OnAir = 4,
  OffAir = 5,
  HangUp = 6,
  CallAnyNumber = 7,
  AllowingOffPartner = 8,
  DialAdditionalNumber = 9,
  SetSpeakControlMode = 10,
};
ORV_ENUM_NAME_LOOKUPS(EConnectionSpecialAbility)

enum class GroupVisualRepresentationType : int32_t {
  None = 0,
  Group = 1,
  MultiabonentReferenced = 2,
  HasReplicationMaster = 3,
  SelfReplicationMaster = 4,
};
const EnumNameTable<GroupVisualRepresentationType>& GroupVisualRepresentationTypeNameTable();
inline const std::wstring& GroupVisualRepresentationTypeToString(GroupVisualRepresentationType value) {
  return GroupVisualRepresentationTypeNameTable().ToString(value);
}
// Read only in the optional form: no value for a text that is no name.
inline std::optional<GroupVisualRepresentationType> GroupVisualRepresentationTypeFromString(
    std::wstring_view text) {
  // An empty optional keeps an unknown text distinct from None, which is a real value (0).
  return GroupVisualRepresentationTypeNameTable().TryFromString(text);
}

// Off is 2 here, so a zero-initialised value selects FlashingScreen.
enum class EIncomingConnectionIndication : int32_t { FlashingScreen = 0, FlashingIcon = 1, Off = 2 };
ORV_ENUM_NAME_LOOKUPS(EIncomingConnectionIndication)

enum class ConnectionCallState : uint8_t {
  Initial = 0,
  OutgoingCall = 1,
  IncomingCall = 2,
  NoAnswer = 3,
  MissedCall = 4,
  Dialog = 5,
};
ORV_ENUM_NAME_LOOKUPS(ConnectionCallState)

enum class DeviceOrNotDevice : uint8_t { Device = 0, NotDevice = 1 };
ORV_ENUM_NAME_LOOKUPS(DeviceOrNotDevice)

enum class TelHybridOnAirState : int32_t { OnAir = 0, OffAir = 1 };
// OnAir is 0 here but 4 in EConnectionSpecialAbility, so the two are not interchangeable by
// number.
ORV_ENUM_NAME_LOOKUPS(TelHybridOnAirState)

enum class TelHybridConferenceMode : int32_t { Off = 0, On = 1 };
ORV_ENUM_NAME_LOOKUPS(TelHybridConferenceMode)

enum class TelephoneHybridCallAutoHangup : int32_t { Off = 0, On = 1 };
ORV_ENUM_NAME_LOOKUPS(TelephoneHybridCallAutoHangup)

enum class TelephoneHybridAirSwitchMode : int32_t { Manual = 0, Auto = 1 };
ORV_ENUM_NAME_LOOKUPS(TelephoneHybridAirSwitchMode)

enum class EPageSwitchingMode : int32_t { Cycle = 0, Shift = 1, Combined = 2 };
ORV_ENUM_NAME_LOOKUPS(EPageSwitchingMode)

enum class EVq5xxIsolatedPageMode : int32_t {
  None = 0,
  SwitchSelfConnectionStateToDefault = 1,
  SwitchPartnerIgnoringStateInConnections = 2,
};
ORV_ENUM_NAME_LOOKUPS(EVq5xxIsolatedPageMode)

}  // namespace CorvaneCommon
