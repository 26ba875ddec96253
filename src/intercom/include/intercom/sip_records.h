/*
 * Keeps the state of SIP abonents, accounts, calls, numbers and transports in plain value records
 * with JSON conversion. Each record names its field table through Fields() and pairs ToJson with
 * FromJson. AbonentSipStatusInfo sets a status beside an abonent reference, while
 * SipAbonentSessionInfo gathers one abonent's status, call and account records. Defaulted equality
 * descends into those parts, so a change in one of them makes two sessions unequal.
 */
#pragma once
// SIP status, number and transport records and the two aggregates the SIP messages carry.

#include <cstdint>
#include <string>

#include "intercom/abonent_ref.h"
#include "intercom/sip_enums.h"

namespace Storage {
// A declaration is enough here because Fields() only returns a reference; code that uses the
// table's members needs the full template.
template <class R>
class RecordFields;
}

namespace CorvaneCommon {

struct SipAbonentStatus {
  std::wstring AbonentId;
  // Active and Status are separate members, and nothing in the record keeps them in step; a fresh
  // one is inactive and Disabled.
  bool Active = false;
  SipStatus Status = SipStatus::Disabled;
  std::wstring ErrorStr;
  // The times are held as text, so equality compares characters: two spellings of the same moment
  // differ.
  std::wstring StartTime;
  std::wstring EndTime;

  static const Storage::RecordFields<SipAbonentStatus>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const SipAbonentStatus&) const = default;
};

struct SipAccountStatus {
  // The -1 start keeps a fresh record distinct from one that describes account 0.
  int32_t AccountId = -1;
  std::wstring AccountUri;
  std::wstring RegStatus;
  bool Configured = false;
  std::wstring LastReason;

  static const Storage::RecordFields<SipAccountStatus>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const SipAccountStatus&) const = default;
};

struct SipCallStatus {
  int32_t CallId = -1;
  int32_t AccountId = -1;
  std::wstring RemoteUri;
  std::wstring CallerId;
  std::wstring DisplayName;
  SipCallState CallState = SipCallState::NONE;
  std::wstring Direction;  // "Incoming" or "Outgoing" when known

  static const Storage::RecordFields<SipCallStatus>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const SipCallStatus&) const = default;
};

struct SipNumberInfo {
  std::wstring Number;
  bool IsDefault = false;

  static const Storage::RecordFields<SipNumberInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const SipNumberInfo&) const = default;
};

struct CalledNumberInfo {
  std::wstring Number;
  std::wstring SipDeviceId;
  std::wstring SipAbonentId;

  static const Storage::RecordFields<CalledNumberInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const CalledNumberInfo&) const = default;
};

struct SipTransportInfo {
  std::wstring InternalKey;
  int32_t InternalId = -1;
  std::wstring UserName;
  // 5060 is the standard SIP port for UDP and TCP. Port is independent of Type, so choosing TLS
  // does not move it to the customary 5061.
  int32_t Port = 5060;
  int32_t PortRange = 4000;
  std::wstring BindAddress;
  std::wstring PublicAddress;
  SipTransportType Type = SipTransportType::UDP;
  std::wstring InternalInfo;

  static const Storage::RecordFields<SipTransportInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  // "PortRangeStart", when present, must be an integer (JSON::Exception otherwise) and wins over
  // "PortRange".
  bool FromJson(const JSON::Value& source);
  bool operator==(const SipTransportInfo&) const = default;
};

struct AbonentSipStatusInfo {
  int32_t SelfIndex = -1;
  IntercomAbonentRef Self;
  SipStatus Status = SipStatus::Disabled;  // key "SipStatus"

  static const Storage::RecordFields<AbonentSipStatusInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  bool FromJson(const JSON::Value& source);
  bool operator==(const AbonentSipStatusInfo&) const = default;
};

struct SipAbonentSessionInfo {
  IntercomAbonentRef Self;
  // Because a read leaves a status alone when its key is missing, reusing one object can mix
  // sessions: a new abonent status beside the call status of an earlier read. A newly constructed
  // object starts from the defaults instead.
  SipAbonentStatus LastAbonentStatus;
  SipCallStatus LastCallStatus;
  SipAccountStatus LastAccountStatus;

  static const Storage::RecordFields<SipAbonentSessionInfo>& Fields();
  void ToJson(JSON::Value& target) const;
  // Self is cleared first; a missing status key leaves that status as it was.
  bool FromJson(const JSON::Value& source);
  bool operator==(const SipAbonentSessionInfo&) const = default;
};

}  // namespace CorvaneCommon
