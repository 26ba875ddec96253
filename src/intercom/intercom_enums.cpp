/*
 * Ties the intercom enumerations to the texts that stand for them and fits a connection state to a
 * Vox mode. One table per enumeration pairs values with names, and an operation mode may have
 * several names for one value. Roles put a hand-written lookup in front of their table to take one
 * extra text. The tables are separate, so one word can mean different things in two of them, as
 * Dialog does for a connection state and an operation mode.
 */
#include "intercom/intercom_enums.h"

namespace CorvaneCommon {

using CS = IntercomConnectionState;
// Braces do not shield commas from the preprocessor, so a table like this reaches the macro split
// into many arguments.
ORV_ENUM_NAME_TABLE(IntercomConnectionState, {{CS::Off, L"Off"},
                                              {CS::Listen, L"Listen"},
                                              {CS::Tap, L"Tap"},
                                              {CS::Speak, L"Speak"},
                                              {CS::Dialog, L"Dialog"},
                                              {CS::Disabled, L"Disabled"}})

using TM = IntercomTapMode;
ORV_ENUM_NAME_TABLE(IntercomTapMode,
                    {{TM::TapIn, L"TapIn"},
                     {TM::TapOut, L"TapOut"},
                     {TM::TapAbonent, L"TapAbonent"},
                     {TM::TapDeviceIn, L"TapDeviceIn"},
                     {TM::TapDevice, L"TapDevice"}},
                    TM::TapAbonent)

using VM = IntercomVoxMode;
ORV_ENUM_NAME_TABLE(IntercomVoxMode,
                    {{VM::OffSpeak, L"OffSpeak"},
                     {VM::OffDialog, L"OffDialog"},
                     {VM::ListenSpeak, L"ListenSpeak"},
                     {VM::ListenDialog, L"ListenDialog"},
                     {VM::TapSpeak, L"TapSpeak"},
                     {VM::TapDialog, L"TapDialog"}},
                    VM::ListenDialog)

using R = IntercomRole;
// The accepted text InGroupReturn is not in this table; IntercomRoleFromString handles it before
// looking here.
ORV_ENUM_NAME_TABLE(IntercomRole, {{R::Default, L"Default"},
                                   {R::Master, L"Master"},
                                   {R::Program, L"Program"},
                                   {R::ReplicationMaster, L"ReplicationMaster"},
                                   {R::TelephoneHybridAir, L"TelephoneHybridAir"},
                                   {R::Assistant, L"Assistant"},
                                   {R::Reporter, L"Reporter"},
                                   {R::InGroupSource, L"InGroupSource"},
                                   {R::InGroupDestination, L"InGroupDestination"},
                                   {R::InGroupExternal, L"InGroupExternal"},
                                   {R::InGroupOut, L"InGroupOut"},
                                   {R::InGroupMaster, L"InGroupMaster"}})

IntercomRole IntercomRoleFromString(std::wstring_view text) {
  // The match is exact, case included, and must come before the table lookup, which does not list
  // this text. InGroupReturn and InGroupExternal end as the same role, so the value no longer
  // tells which text was read.
  if (text == L"InGroupReturn") return IntercomRole::InGroupExternal;
  // Other text, an empty one included, is left to the table.
  return IntercomRoleNameTable().FromString(text);
}

using SCM = IntercomSpeakControlMode;
// Auto, Click and Hold also appear in the CommutatorTapControlMode table, but for another type,
// and that table has no Unavailable. A name added to one does not reach the other.
ORV_ENUM_NAME_TABLE(IntercomSpeakControlMode, {{SCM::Auto, L"Auto"},
                                               {SCM::Click, L"Click"},
                                               {SCM::Hold, L"Hold"},
                                               {SCM::Unavailable, L"Unavailable"}})

ORV_ENUM_NAME_TABLE(IntercomDialogMode, {{IntercomDialogMode::ListeningDialog, L"ListeningDialog"},
                                         {IntercomDialogMode::TappingDialog, L"TappingDialog"}})

ORV_ENUM_NAME_TABLE(IntercomStateControlMode, {{IntercomStateControlMode::Classic, L"Classic"},
                                               {IntercomStateControlMode::Cycle, L"Cycle"}})

using CTM = CommutatorTapControlMode;
ORV_ENUM_NAME_TABLE(CommutatorTapControlMode,
                    {{CTM::Auto, L"Auto"}, {CTM::Click, L"Click"}, {CTM::Hold, L"Hold"}}, CTM::Click)

using OM = IntercomOperationMode;
using OMNames = EnumNameTable<IntercomOperationMode>::MultiName;
// A braced list has no type of its own, so the entry type is spelled out to select the form with
// several names per value. Take care with the second names: Dialog belongs to OffListenDialog, not
// to OffDialog, and Mute belongs to ForcedOff.
ORV_ENUM_NAME_TABLE(IntercomOperationMode,
                    std::initializer_list<OMNames>{{OM::Any, {L"Any"}},
                                                   {OM::Vox, {L"Vox"}},
                                                   {OM::ListenTap, {L"ListenTap"}},
                                                   {OM::ListenDialog, {L"ListenDialog", L"AlwaysListen"}},
                                                   {OM::ListenTapDialog, {L"ListenTapDialog"}},
                                                   {OM::OffListenDialog, {L"OffListenDialog", L"Dialog"}},
                                                   {OM::OffTapDialog, {L"OffTapDialog"}},
                                                   {OM::OffListen, {L"OffListen", L"OnlyListen"}},
                                                   {OM::OffSpeak, {L"OffSpeak", L"OnlySpeak"}},
                                                   {OM::OffDialog, {L"OffDialog"}},
                                                   {OM::OffTap, {L"OffTap"}},
                                                   {OM::ForcedOff, {L"ForcedOff", L"Mute"}},
                                                   {OM::ForcedListen, {L"ForcedListen"}},
                                                   {OM::ForcedTap, {L"ForcedTap"}},
                                                   {OM::ForcedSpeak, {L"ForcedSpeak"}},
                                                   {OM::ForcedDialog, {L"ForcedDialog"}},
                                                   {OM::IndependentDialog, {L"IndependentDialog"}},
                                                   {OM::IndependentTapDialog, {L"IndependentTapDialog"}}},
                    OM::ForcedOff)

IntercomConnectionState ApplyVoxMode(IntercomVoxMode voxMode, IntercomConnectionState state) {
  // The two states of the Vox mode pass unchanged, so applying the function twice gives the same
  // result as once.
  if (state == VoxSilentState(voxMode) || state == VoxTalkingState(voxMode)) return state;
  // Anything else falls back to the silent state. If a mode's pair were Listen and Dialog, Speak
  // would become Listen. Unlike IntercomState::SetConnectState, which follows the same rule, the
  // caller gets no sign that the state was replaced.
  return VoxSilentState(voxMode);
}

}  // namespace CorvaneCommon
