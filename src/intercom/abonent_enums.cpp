/*
 * Gives the intercom enums their wide-string names, one table per enum, each entry tying an
 * enumerator to its text. Several texts occur in more than one table, such as "Temporary", "OnAir"
 * and "Off", so a text identifies a value only together with its enum type. Abonent records are
 * written to and read from JSON with such names, so changing a text can change both the JSON
 * produced and the JSON understood. The texts are written out by hand: renaming an enumerator does
 * not change its text, and a new enumerator needs an entry of its own.
 */
#include "intercom/abonent_enums.h"

namespace CorvaneCommon {

using ATNames = EnumNameTable<AbonentType>::MultiName;
// An entry here holds one value and a list of names, so both "Abonent" and "GatewayChannel" belong
// to AbonentType::Abonent. The spelled-out initializer_list type selects this MultiName form
// instead of the single-name pairs used in the tables below. IntercomAbonentRef converts its
// "Type" member through the names of this enum.
ORV_ENUM_NAME_TABLE(AbonentType,
                    std::initializer_list<ATNames>{{AbonentType::Abonent, {L"Abonent", L"GatewayChannel"}},
                                                   {AbonentType::Group, {L"Group"}}})

ORV_ENUM_NAME_TABLE(IntercomNetworkStatus, {{IntercomNetworkStatus::NetDisconnected, L"NetDisconnected"},
                                            {IntercomNetworkStatus::NetConnected, L"NetConnected"}})

ORV_ENUM_NAME_TABLE(EFreeChannelSlotType, {{EFreeChannelSlotType::Temporary, L"Temporary"},
                                           {EFreeChannelSlotType::Permanent, L"Permanent"},
                                           {EFreeChannelSlotType::Invisible, L"Invisible"}})

ORV_ENUM_NAME_TABLE(SlotType, {{SlotType::Slot, L"Slot"},
                               {SlotType::Temporary, L"Temporary"},
                               {SlotType::Permanent, L"Permanent"},
                               {SlotType::Invisible, L"Invisible"}})

ORV_ENUM_NAME_TABLE(PageSlotType,
                    {{PageSlotType::Source, L"Source"}, {PageSlotType::Destination, L"Destination"}})

using ICS = IntercomConnectionSubtype;
// The alias only shortens the entries; the macro is still given the full enum name. "Multiabonent"
// is also the beginning of "MultiabonentReferenced", so these texts can be told apart only when
// compared whole.
ORV_ENUM_NAME_TABLE(IntercomConnectionSubtype, {{ICS::None, L"None"},
                                                {ICS::Multiabonent, L"Multiabonent"},
                                                {ICS::MultiabonentReferenced, L"MultiabonentReferenced"},
                                                {ICS::Selector, L"Selector"},
                                                {ICS::Proxy, L"Proxy"}})

ORV_ENUM_NAME_TABLE(IntercomConnectionType,
                    {{IntercomConnectionType::PartnerConnection, L"PartnerConnection"},
                     {IntercomConnectionType::GroupConnection, L"GroupConnection"}})

ORV_ENUM_NAME_TABLE(IntercomCommutationType, {{IntercomCommutationType::Admin, L"Admin"},
                                              {IntercomCommutationType::Intercom, L"Intercom"}})

ORV_ENUM_NAME_TABLE(IntercomPartnerCaps, {{IntercomPartnerCaps::WithoutControl, L"WithoutControl"},
                                          {IntercomPartnerCaps::WithControl, L"WithControl"}})

ORV_ENUM_NAME_TABLE(AbonentCellType, {{AbonentCellType::Regular, L"Regular"},
                                      {AbonentCellType::Enforced, L"Enforced"},
                                      {AbonentCellType::PreAssigned, L"PreAssigned"}})

using SA = EConnectionSpecialAbility;
// "OnAir" and "OffAir" here are abilities of a connection; TelHybridOnAirState has the same two
// texts for its own values, so the two tables must not be used in place of each other.
ORV_ENUM_NAME_TABLE(EConnectionSpecialAbility, {{SA::None, L""},
                                                {SA::EditInGain, L"EditInGain"},
                                                {SA::EditOutGain, L"EditOutGain"},
                                                {SA::CallPreDefinedNumber, L"CallPreDefinedNumber"},
                                                {SA::OnAir, L"OnAir"},
                                                {SA::OffAir, L"OffAir"},
                                                {SA::HangUp, L"HangUp"},
                                                {SA::CallAnyNumber, L"CallAnyNumber"},
                                                {SA::AllowingOffPartner, L"AllowingOffPartner"},
                                                {SA::DialAdditionalNumber, L"DialAdditionalNumber"},
                                                {SA::SetSpeakControlMode, L"SetSpeakControlMode"}})

using GVR = GroupVisualRepresentationType;
// "MultiabonentReferenced" and "None" are also texts of IntercomConnectionSubtype, and "Group" is
// one of AbonentType. The values are unrelated C++ types, so sharing a text does not make them
// convertible.
ORV_ENUM_NAME_TABLE(GroupVisualRepresentationType, {{GVR::None, L"None"},
                                                    {GVR::Group, L"Group"},
                                                    {GVR::MultiabonentReferenced, L"MultiabonentReferenced"},
                                                    {GVR::HasReplicationMaster, L"HasReplicationMaster"},
                                                    {GVR::SelfReplicationMaster, L"SelfReplicationMaster"}})

using ICI = EIncomingConnectionIndication;
// Off is listed last here but first in the two Off/On tables below; the position in a table is
// therefore no guide to an enumerator's meaning.
ORV_ENUM_NAME_TABLE(EIncomingConnectionIndication, {{ICI::FlashingScreen, L"FlashingScreen"},
                                                    {ICI::FlashingIcon, L"FlashingIcon"},
                                                    {ICI::Off, L"Off"}})

using CCS = ConnectionCallState;
// "IncomingCall", "NoAnswer" and "MissedCall" are separate states with separate texts, so code
// that maps a state to its name keeps the distinction.
ORV_ENUM_NAME_TABLE(ConnectionCallState, {{CCS::Initial, L"Initial"},
                                          {CCS::OutgoingCall, L"OutgoingCall"},
                                          {CCS::IncomingCall, L"IncomingCall"},
                                          {CCS::NoAnswer, L"NoAnswer"},
                                          {CCS::MissedCall, L"MissedCall"},
                                          {CCS::Dialog, L"Dialog"}})

ORV_ENUM_NAME_TABLE(DeviceOrNotDevice,
                    {{DeviceOrNotDevice::Device, L"Device"}, {DeviceOrNotDevice::NotDevice, L"NotDevice"}})

ORV_ENUM_NAME_TABLE(TelHybridOnAirState,
                    {{TelHybridOnAirState::OnAir, L"OnAir"}, {TelHybridOnAirState::OffAir, L"OffAir"}})

ORV_ENUM_NAME_TABLE(TelHybridConferenceMode,
                    {{TelHybridConferenceMode::Off, L"Off"}, {TelHybridConferenceMode::On, L"On"}})

ORV_ENUM_NAME_TABLE(TelephoneHybridCallAutoHangup, {{TelephoneHybridCallAutoHangup::Off, L"Off"},
                                                    {TelephoneHybridCallAutoHangup::On, L"On"}})

ORV_ENUM_NAME_TABLE(TelephoneHybridAirSwitchMode, {{TelephoneHybridAirSwitchMode::Manual, L"Manual"},
                                                   {TelephoneHybridAirSwitchMode::Auto, L"Auto"}})

ORV_ENUM_NAME_TABLE(EPageSwitchingMode, {{EPageSwitchingMode::Cycle, L"Cycle"},
                                         {EPageSwitchingMode::Shift, L"Shift"},
                                         {EPageSwitchingMode::Combined, L"Combined"}})

using IPM = EVq5xxIsolatedPageMode;
// The last text sits on a line of its own only for width; it is one unbroken literal and has to
// stay so to match.
ORV_ENUM_NAME_TABLE(EVq5xxIsolatedPageMode,
                    {{IPM::None, L"None"},
                     {IPM::SwitchSelfConnectionStateToDefault, L"SwitchSelfConnectionStateToDefault"},
                     {IPM::SwitchPartnerIgnoringStateInConnections,
                      L"SwitchPartnerIgnoringStateInConnections"}})

}  // namespace CorvaneCommon
