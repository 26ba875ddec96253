#pragma once
// SIP enumerations with their name lookups.

#include <cstdint>

#include "intercom/enum_name_table.h"

namespace CorvaneCommon {

enum class SipCallState : int32_t {
  NONE = 0,
  CALLING = 1,
  INCOMING = 2,
  EARLY = 3,
  CONNECTING = 4,
  CONFIRMED = 5,
  DISCONNECTED = 6,
};
ORV_ENUM_NAME_LOOKUPS(SipCallState)

enum class SipStatus : int32_t {
  Disabled = 0,
  SipRegError = 1,
  Online = 2,
  Connecting = 3,
  Conversation = 4
};
ORV_ENUM_NAME_LOOKUPS(SipStatus)

// Values above 0x80 are the IPv6 forms of the value 0x80 lower.
enum class SipTransportType : int32_t {
  UNSPECIFIED = 0,
  UDP = 1,
  TCP = 2,
  TLS = 3,
  UDP6 = 0x81,
  TCP6 = 0x82,
  TLS6 = 0x83,
};
ORV_ENUM_NAME_LOOKUPS(SipTransportType)

enum class CallActionOnBusyAbonent : int32_t { Join = 0, Reject = 1 };
ORV_ENUM_NAME_LOOKUPS(CallActionOnBusyAbonent)

}  // namespace CorvaneCommon
