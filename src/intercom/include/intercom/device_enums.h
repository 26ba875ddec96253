/*
 * Gives each enumeration a fixed number for use in code and a name for use in records, converted
 * through a table that the lookup macro only declares; ORV_ENUM_NAME_TABLE must define it in one
 * source file. Reading an unknown name yields the table's default, whereas the optional overloads,
 * present for three of the enumerations, yield no value.
 */
#pragma once
// Device, service and platform enumerations with their name lookups.

#include <cstdint>

#include "intercom/enum_name_table.h"

namespace CorvaneCommon {

// The core device-type list; Desktop is this client.
enum class DeviceType : int32_t {
  // The numbers matter beyond identity: the device type rules describe families as ranges, such as
  // 4 to 8 and 12 to 21, so renumbering or inserting a type could move others across a boundary.
  None = 0,
  Vq534 = 1,
  Vq537 = 2,
  Desktop = 3,
  Vq531 = 4,
  Vq532 = 5,
  Vq533 = 6,
  Vq533P = 7,
  Vq535 = 8,
  Vq536 = 9,
  Vq536N = 10,
  Vq536N2 = 11,
  Vq538 = 12,
  Vq540 = 13,
  Vq542 = 14,
  Vq546 = 15,
  Vq546S = 16,
  Vq550 = 17,
  Vq554 = 18,
  Vq570 = 19,
  Vq570T = 20,
  Vq562 = 21,
  SipProxy = 22,
  Trunk = 23,
  Ingest = 24,
  Virtual = 25,
  DECT = 26,
  Omnimed = 27,
};
ORV_ENUM_NAME_LOOKUPS(DeviceType)

enum class OmnimedServiceType : int32_t {
  Undefined = 0,
  Logging = 1,
  Generator = 2,
  RtpProxy = 3,
  SharedMem = 4,
  Aes67 = 5,
  SysAudio = 6,
  Corvane = 7,
  HttpStreamer = 8,
  VoiceRecognition = 9,
  Meter = 10,
};
ORV_ENUM_NAME_LOOKUPS(OmnimedServiceType)

enum class SystemName : int32_t {
  Undefined = 0,
  Windows = 1,
  Linux = 2,
  FreeBSD = 3,
  macOS = 4,
  iOS = 5,
  Android = 6
};
ORV_ENUM_NAME_LOOKUPS(SystemName)

enum class ETestMode : int32_t {
  Off = 0,
  Tone = 1,
  Loop = 2,
  LoopAndTone = 3,
  LoopBack = 4,
  Tone2 = 5,
  LoopAndTone2 = 6,
  ToneServer = 7,
  Tone2Server = 8,
  ToneAll = 9,
  Tone2All = 10,
  // No mode has the number 11, so the values cannot serve as a dense index.
  PlayAudioFile = 12,
  NotSet = 255,
};
ORV_ENUM_NAME_LOOKUPS(ETestMode)

enum class Vq534BoardType : int32_t {
  None = 0,
  AES = 1,
  Analog = 2,
  Dante = 3,
  Dante_Ex = 4,
  DECT = 5,
  MIC = 6
};
ORV_ENUM_NAME_LOOKUPS(Vq534BoardType)

enum class DectCtrlType : int32_t { VQ536 = 0, VQ536N = 1, VQ536N2 = 2 };
ORV_ENUM_NAME_LOOKUPS(DectCtrlType)

enum class DectRegistrationMode : int32_t { Roaming = 0, Direct = 1, Unknown = 2 };
ORV_ENUM_NAME_LOOKUPS(DectRegistrationMode)
ORV_ENUM_OPTIONAL_LOOKUP(DectRegistrationMode)

enum class Vq534MicBoardGainAdjustingMode : int32_t { ImmediateGainUpdate = 0, ZeroCrossingGainUpdate = 1 };
ORV_ENUM_NAME_LOOKUPS(Vq534MicBoardGainAdjustingMode)

// Bit set: 1 input, 2 output, 4 mono, 8 stereo.
enum class AudioIoMode : int32_t {
  // Default sets no bit. MonoIn (1 + 4 = 5) combined with MonoOut (2 + 4 = 6) gives MonoIo, 7;
  // mixing MonoIn with StereoIn gives 13, which has no enumerator.
  Default = 0,
  MonoIo = 7,
  MonoIn = 5,
  MonoOut = 6,
  StereoIo = 11,
  StereoIn = 9,
  StereoOut = 10,
};
ORV_ENUM_NAME_LOOKUPS(AudioIoMode)

enum class TrunkOperationMode : int32_t { Conference = 0, Proxy = 1 };
ORV_ENUM_NAME_LOOKUPS(TrunkOperationMode)
ORV_ENUM_OPTIONAL_LOOKUP(TrunkOperationMode)

enum class TrunkRole : int32_t { Master = 0, Partner = 1, Unknown = 2 };
// Zero is Master, so a value-initialised TrunkRole is Master, not Unknown.
ORV_ENUM_NAME_LOOKUPS(TrunkRole)
ORV_ENUM_OPTIONAL_LOOKUP(TrunkRole)

enum class Vq5xxDeviceClass : int32_t { Hardware = 0, Emulator = 1 };
ORV_ENUM_NAME_LOOKUPS(Vq5xxDeviceClass)

enum class AutomatonType : int32_t { Full = 0, ConditionOperated = 1 };
ORV_ENUM_NAME_LOOKUPS(AutomatonType)

enum class AutomationParameterType : int32_t {
  Undefined = 0,
  DeviceId = 1,
  GpioPinNum = 2,
  AbonentId = 3,
  AutomationId = 4,
  IntercomConnectionState = 5,
  SipStatus = 6,
  ServerRole = 7,
  OnOff = 8,
  SwitchOperation = 9,
  Direction = 10,
  Message = 11,
};
ORV_ENUM_NAME_LOOKUPS(AutomationParameterType)

enum class Direction : int32_t { In = 0, Out = 1 };
ORV_ENUM_NAME_LOOKUPS(Direction)

enum class SwitchOperation : int32_t { Off = 0, On = 1, Toggle = 2 };
ORV_ENUM_NAME_LOOKUPS(SwitchOperation)

}  // namespace CorvaneCommon
