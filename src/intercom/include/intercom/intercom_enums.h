#pragma once
// Enumerations of the per-side intercom state of a connection, with their name lookups.

#include <cstdint>

#include "intercom/enum_name_table.h"

namespace CorvaneCommon {

// Bit set: 1 listen, 2 speak, 4 tap. 0xD0 and 0xE0 occur unnamed; with Disabled they are the
// disabled-like states.
enum class IntercomConnectionState : uint8_t {
  Off = 0,
  Listen = 1,
  Speak = 2,
  Dialog = 3,
  Tap = 4,
  Disabled = 0xF0,
};
ORV_ENUM_NAME_LOOKUPS(IntercomConnectionState)

enum class IntercomTapMode : int32_t {
  TapIn = 1,
  TapOut = 2,
  TapAbonent = 3,
  TapDeviceIn = 5,
  TapDevice = 7
};
ORV_ENUM_NAME_LOOKUPS(IntercomTapMode)

// Low byte: the state while the abonent is silent; second byte: the state while voice is detected.
enum class IntercomVoxMode : int32_t {
  OffSpeak = 0x200,
  OffDialog = 0x300,
  ListenSpeak = 0x201,
  ListenDialog = 0x301,
  TapSpeak = 0x204,
  TapDialog = 0x304,
};
ORV_ENUM_NAME_LOOKUPS(IntercomVoxMode)

enum class IntercomRole : int64_t {
  Default = 0,
  Master = 1,
  Program = 2,
  ReplicationMaster = 3,
  TelephoneHybridAir = 4,
  Assistant = 5,
  Reporter = 6,
  InGroupSource = 7,
  InGroupDestination = 8,
  InGroupExternal = 9,
  InGroupOut = 10,
  InGroupMaster = 11,
};
const EnumNameTable<IntercomRole>& IntercomRoleNameTable();
inline const std::wstring& IntercomRoleToString(IntercomRole value) {
  return IntercomRoleNameTable().ToString(value);
}
// Also reads the older name "InGroupReturn" as InGroupExternal.
IntercomRole IntercomRoleFromString(std::wstring_view text);

enum class IntercomSpeakControlMode : int32_t { Auto = 0, Click = 1, Hold = 2, Unavailable = 3 };
ORV_ENUM_NAME_LOOKUPS(IntercomSpeakControlMode)

enum class IntercomDialogMode : int32_t { ListeningDialog = 0, TappingDialog = 1 };
ORV_ENUM_NAME_LOOKUPS(IntercomDialogMode)

enum class IntercomStateControlMode : int32_t { Classic = 0, Cycle = 1 };
ORV_ENUM_NAME_LOOKUPS(IntercomStateControlMode)

enum class CommutatorTapControlMode : int32_t { Auto = 0, Click = 1, Hold = 2 };
ORV_ENUM_NAME_LOOKUPS(CommutatorTapControlMode)

enum class IntercomOperationMode : int32_t {
  Any = 0,
  Vox = 1,
  ListenTap = 2,
  ListenDialog = 3,
  ListenTapDialog = 4,
  OffListenDialog = 5,
  OffTapDialog = 6,
  OffListen = 7,
  OffSpeak = 8,
  OffDialog = 9,
  OffTap = 10,
  ForcedOff = 11,
  ForcedListen = 12,
  ForcedTap = 13,
  ForcedSpeak = 14,
  ForcedDialog = 15,
  IndependentDialog = 16,
  IndependentTapDialog = 17,
};
ORV_ENUM_NAME_LOOKUPS(IntercomOperationMode)

// The state itself when it is the VoxMode's silent or talking state, otherwise the silent state.
IntercomConnectionState ApplyVoxMode(IntercomVoxMode voxMode, IntercomConnectionState state);
inline IntercomConnectionState VoxSilentState(IntercomVoxMode voxMode) {
  return static_cast<IntercomConnectionState>(static_cast<uint32_t>(voxMode) & 0xFF);
}
inline IntercomConnectionState VoxTalkingState(IntercomVoxMode voxMode) {
  return static_cast<IntercomConnectionState>((static_cast<uint32_t>(voxMode) >> 8) & 0xFF);
}

}  // namespace CorvaneCommon
