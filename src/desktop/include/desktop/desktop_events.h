#pragma once
// The desktop's numbered events: requests of the GUI bridge, list changes for the GUI and the audio
// engine's device states, each delivered on the brain thread. Payloads are set when the event is made
// and only read afterwards; handlers receive the event as const.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/event.h"
#include "intercom/abonent_ref.h"
#include "intercom/conversation_info.h"
#include "intercom/intercom_enums.h"
#include "intercom/sip_records.h"

namespace CrvDesktop {

// Shared with the audio engine; its payload is the engine's RTP input event value.
constexpr int EventIdRtpInput = 8;

constexpr int EventIdSelfIntercomStateChangeRequested = 22;
constexpr int EventIdMultipleSelfIntercomStateChangeRequested = 23;
constexpr int EventIdAbonentListReset = 24;
constexpr int EventIdAbonentListUpdated = 25;
constexpr int EventIdCaptureDeviceState = 26;
constexpr int EventIdPlaybackDeviceState = 27;
constexpr int EventIdMakeSipCallRequested = 28;
constexpr int EventIdAbonentSipSessionInfoRequested = 29;
constexpr int EventIdAbonentSipSessionInfoUpdated = 30;
constexpr int EventIdHangupSipCallsRequested = 31;
constexpr int EventIdGainChange = 32;
constexpr int EventIdMultipleChannelGainChange = 33;
constexpr int EventIdMultipleOffPartner = 34;
constexpr int EventIdUserAuthorizationServerRequest = 35;
constexpr int EventIdUserAuthorizationDesktopRequest = 36;

using ConversationList = std::vector<CorvaneCommon::ConversationInfo>;
using AbonentRefList = std::vector<CorvaneCommon::IntercomAbonentRef>;

// {ok, text} of a device state callback of the audio engine.
using DeviceStateInfo = std::pair<bool, std::wstring>;
using CaptureDeviceStateEvent = Sync::EventData<EventIdCaptureDeviceState, DeviceStateInfo>;
using PlaybackDeviceStateEvent = Sync::EventData<EventIdPlaybackDeviceState, DeviceStateInfo>;
// The abonent whose SIP session information is wanted.
using AbonentSipSessionInfoRequestedEvent =
    Sync::EventData<EventIdAbonentSipSessionInfoRequested, CorvaneCommon::IntercomAbonentRef>;
// The SIP abonent whose calls are to be ended.
using HangupSipCallsRequestedEvent =
    Sync::EventData<EventIdHangupSipCallsRequested, CorvaneCommon::IntercomAbonentRef>;

class SelfIntercomStateChangeRequestedEvent
    : public Sync::EventBase<EventIdSelfIntercomStateChangeRequested> {
 public:
  SelfIntercomStateChangeRequestedEvent(std::wstring connectionId, CorvaneCommon::IntercomAbonentRef partner,
                                        CorvaneCommon::IntercomConnectionState selfState)
      : ConnectionId(std::move(connectionId)), Partner(std::move(partner)), SelfState(selfState) {}

  std::wstring ConnectionId;
  CorvaneCommon::IntercomAbonentRef Partner;
  CorvaneCommon::IntercomConnectionState SelfState;
};

struct SelfIntercomStateChange {
  std::wstring ConnectionId;
  CorvaneCommon::IntercomAbonentRef Partner;
  std::optional<CorvaneCommon::IntercomConnectionState> SelfState;
  std::optional<CorvaneCommon::PageSlotInfo> Slot;
};

class MultipleSelfIntercomStateChangeRequestedEvent
    : public Sync::EventBase<EventIdMultipleSelfIntercomStateChangeRequested> {
 public:
  explicit MultipleSelfIntercomStateChangeRequestedEvent(std::vector<SelfIntercomStateChange> changes)
      : Changes(std::move(changes)) {}

  std::vector<SelfIntercomStateChange> Changes;
};

// The list is the received message's own list, not a copy; it may be null when the message had none.
class AbonentListResetEvent : public Sync::EventBase<EventIdAbonentListReset> {
 public:
  explicit AbonentListResetEvent(std::shared_ptr<const ConversationList> conversations)
      : Conversations(std::move(conversations)) {}

  std::shared_ptr<const ConversationList> Conversations;
};

// Both lists are the received message's own; either may be null.
class AbonentListUpdatedEvent : public Sync::EventBase<EventIdAbonentListUpdated> {
 public:
  AbonentListUpdatedEvent(std::shared_ptr<const ConversationList> conversations,
                          std::shared_ptr<const AbonentRefList> deletedConversations)
      : Conversations(std::move(conversations)), DeletedConversations(std::move(deletedConversations)) {}

  std::shared_ptr<const ConversationList> Conversations;
  std::shared_ptr<const AbonentRefList> DeletedConversations;
};

class MakeSipCallRequestedEvent : public Sync::EventBase<EventIdMakeSipCallRequested> {
 public:
  MakeSipCallRequestedEvent(std::wstring connectionId, CorvaneCommon::IntercomAbonentRef sipAbonent,
                            std::wstring destSipAddr)
      : ConnectionId(std::move(connectionId)),
        SipAbonent(std::move(sipAbonent)),
        DestSipAddr(std::move(destSipAddr)) {}

  std::wstring ConnectionId;
  CorvaneCommon::IntercomAbonentRef SipAbonent;
  std::wstring DestSipAddr;
};

// Holds a copy of its own, so the message it came from may go.
class AbonentSipSessionInfoUpdatedEvent : public Sync::EventBase<EventIdAbonentSipSessionInfoUpdated> {
 public:
  explicit AbonentSipSessionInfoUpdatedEvent(const CorvaneCommon::SipAbonentSessionInfo& sessionInfo)
      : SessionInfo(std::make_shared<const CorvaneCommon::SipAbonentSessionInfo>(sessionInfo)) {}

  std::shared_ptr<const CorvaneCommon::SipAbonentSessionInfo> SessionInfo;
};

// The station's own gains.
class GainChangeEvent : public Sync::EventBase<EventIdGainChange> {
 public:
  GainChangeEvent(float inputGain, float outputGain) : InputGain(inputGain), OutputGain(outputGain) {}

  float InputGain;
  float OutputGain;
};

struct ChannelGainChange {
  std::wstring ConnectionId;
  CorvaneCommon::IntercomAbonentRef Partner;
  float InGain = 1.0f;
  float OutGain = 1.0f;
};

class MultipleChannelGainChangeEvent : public Sync::EventBase<EventIdMultipleChannelGainChange> {
 public:
  explicit MultipleChannelGainChangeEvent(std::vector<ChannelGainChange> changes)
      : Changes(std::move(changes)) {}

  std::vector<ChannelGainChange> Changes;
};

struct OffPartner {
  std::wstring ConnectionId;
  CorvaneCommon::IntercomAbonentRef PartnerRef;
};

class MultipleOffPartnerEvent : public Sync::EventBase<EventIdMultipleOffPartner> {
 public:
  explicit MultipleOffPartnerEvent(std::vector<OffPartner> partners) : Partners(std::move(partners)) {}

  std::vector<OffPartner> Partners;
};

// The fields both authorisation events share, in the same order; every one starts absent.
struct UserAuthorizationFields {
  std::optional<std::wstring> Login;
  std::optional<std::wstring> Password;
  std::optional<std::wstring> NewPassword;
  std::optional<bool> NeedAuthorize;
  std::optional<bool> NeedChangePassword;
  std::optional<bool> AuthorizationalResult;
  std::optional<std::wstring> Error;
};

// From the server towards the GUI. Made empty; its maker sets fields before posting.
class UserAuthorizationServerRequestEvent : public Sync::EventBase<EventIdUserAuthorizationServerRequest>,
                                            public UserAuthorizationFields {
 public:
  UserAuthorizationServerRequestEvent() = default;

  std::optional<bool> ShowLastLiteral;
  std::optional<bool> HideLiterals;
};

// From the GUI towards the server.
class UserAuthorizationDesktopRequestEvent : public Sync::EventBase<EventIdUserAuthorizationDesktopRequest>,
                                             public UserAuthorizationFields {
 public:
  UserAuthorizationDesktopRequestEvent() = default;
  explicit UserAuthorizationDesktopRequestEvent(UserAuthorizationFields fields)
      : UserAuthorizationFields(std::move(fields)) {}
};

}  // namespace CrvDesktop
