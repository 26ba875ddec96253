/*
 * Ties the SIP enum values to the names used for them in text, one table per enum. The records'
 * JSON carries these names, so changing a string here changes what is written and which stored
 * texts are still recognised.
 */
#include "intercom/sip_enums.h"

namespace CorvaneCommon {

using CS = SipCallState;
// The upper-case spelling is part of the format: a call record with "CallState":"EARLY" reads back
// as EARLY.
ORV_ENUM_NAME_TABLE(SipCallState, {{CS::NONE, L"NONE"},
                                   {CS::CALLING, L"CALLING"},
                                   {CS::INCOMING, L"INCOMING"},
                                   {CS::EARLY, L"EARLY"},
                                   {CS::CONNECTING, L"CONNECTING"},
                                   {CS::CONFIRMED, L"CONFIRMED"},
                                   {CS::DISCONNECTED, L"DISCONNECTED"}})

ORV_ENUM_NAME_TABLE(SipStatus, {{SipStatus::Disabled, L"Disabled"},
                                {SipStatus::SipRegError, L"SipRegError"},
                                {SipStatus::Online, L"Online"},
                                {SipStatus::Connecting, L"Connecting"},
                                {SipStatus::Conversation, L"Conversation"}})

using TT = SipTransportType;
// The variants ending in 6 have names of their own, so TLS6 does not collapse into TLS on a round
// trip.
ORV_ENUM_NAME_TABLE(SipTransportType, {{TT::UNSPECIFIED, L"UNSPECIFIED"},
                                       {TT::UDP, L"UDP"},
                                       {TT::TCP, L"TCP"},
                                       {TT::TLS, L"TLS"},
                                       {TT::UDP6, L"UDP6"},
                                       {TT::TCP6, L"TCP6"},
                                       {TT::TLS6, L"TLS6"}})

ORV_ENUM_NAME_TABLE(CallActionOnBusyAbonent,
                    {{CallActionOnBusyAbonent::Join, L"Join"}, {CallActionOnBusyAbonent::Reject, L"Reject"}})

}  // namespace CorvaneCommon
