// The exact texts of the messages the client writes (and of the panel messages it reads), as a
// server receives them: each is written byte for byte, and a message read from the text writes the
// same text again.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/string_utils.h"
#include "intercom/messages/dect_messages.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/panel_messages.h"
#include "intercom/messages/setup_messages.h"
#include "intercom/messages/sip_call_messages.h"
#include "intercom/messages/sip_status_messages.h"
#include "intercom_testing/record_test_util.h"
#include "json/value.h"
#include "json_transport/json_msg.h"

namespace {

namespace NC = Network::Corvane;
using namespace CorvaneCommon;

// Serializes a message and converts the text to UTF-8, the form in which the pinned literals are
// held. A failed ToString is recorded without ending the test, so the comparison that follows
// still runs and shows what text there was.
std::string Text(const Network::JsonMsg& msg) {
  std::wstring text;
  const ErrInfo result = msg.ToString(text);
  EXPECT_TRUE(result.IsOk()) << cmn::WideToUtf8(result.GetText());
  return cmn::WideToUtf8(text);
}

// One table row: how to fill a message, how to make an empty one of its type, and the text both
// must agree on. Rows are initialised by position, so the order of these fields matters, and
// reread stays last because most rows omit it.
struct Pinned {
  const char* what;
  // A factory rather than a finished message, so the table holds no message objects and each call
  // in the test builds a new one.
  std::function<std::shared_ptr<Network::JsonMsg>()> written;  // as the client fills it
  std::function<std::shared_ptr<Network::JsonMsg>()> blank;    // a new message of the same type
  const char* text;
  // What a message read from the text writes, where reading fills in more; null: the text.
  const char* reread = nullptr;
};

// Returns the message through its base type so that rows of different types fit one table. The id
// is not set here, because reading the text supplies it.
template <class M>
std::shared_ptr<Network::JsonMsg> Blank() {
  return std::make_shared<M>();
}

// M has to be named at each call, since it cannot be deduced from a lambda passed as
// std::function. The id is set before fill runs, so fill must leave msg_id and the base message
// part alone for the pinned id to hold.
template <class M>
std::shared_ptr<Network::JsonMsg> Make(uint32_t id, const std::function<void(M&)>& fill) {
  auto msg = std::make_shared<M>();
  msg->msg_id = id;
  fill(*msg);
  return msg;
}

// The client's own side in most rows. It is written as {"Id":"#0A1B2C3D.00","Type":"Abonent"}, so
// changing the id here means changing each pinned text that contains it.
IntercomAbonentRef Station() { return {AbonentType::Abonent, L"#0A1B2C3D.00"}; }

// An action with its optional items present, used alone in message 11 and as the first list item
// in message 13. A change here must be carried into both texts.
NC::IntercomGuiAction FullAction() {
  NC::IntercomGuiAction a;
  a.ConnectionId = L"conn-1";
  a.Abonent = Station();
  a.Partner = {AbonentType::Group, L"grp-9"};
  a.SelfState = IntercomConnectionState::Speak;
  a.SelfDialogMode = IntercomDialogMode::TappingDialog;
  a.SelfCallState = ConnectionCallState::Dialog;
  // The gains in this table are fractions that binary floating point holds exactly, such as -6.5
  // and 3.25, so their printed form has no rounding digits.
  a.AbonentInGain = -6.5f;
  a.AbonentOutGain = 3.25f;
  a.PartnerAutoMuteState = true;
  // An item set to false is still written, here as "SelfAutoMuteState":false. Message 12 leaves it
  // unset and its text has no such key, so unset and false are different states.
  a.SelfAutoMuteState = false;
  a.DoShowCallStateIndicator = true;
  a.IgnoreConnection = false;
  // Written as a nested object with the type by name and the numbers in the given order:
  // {"SlotType":"Slot","Slots":[3,11]}.
  a.Slot = PageSlotInfo{SlotType::Slot, {3, 11}};
  return a;
}

// Fills the items that only the login carries: identity, addresses, ports, versions and
// capabilities. None of them overlaps with FillSetup, so the two can be called in either order.
// Items left alone here, such as the sampling rate and the firmware versions, are pinned at their
// defaults of 0 and an empty string.
void FillLogin(NC::JsonMsgLogin& m) {
  m.PeerType = DeviceType::Desktop;
  m.PeerId = L"#0A1B2C3D";
  m.Guid = L"ABCDEF01-0000-0000-0000-000000000000";
  m.RtpAddr = L"192.168.1.20";
  m.RtpAddr2 = L"10.0.0.20";
  m.RtpPort = 6799;
  m.TcpAddrServerA = L"192.168.1.1";
  m.TcpAddrServerA2 = L"10.0.0.1";
  m.TcpPortServerA = 15352;
  m.TcpAddrServerB = L"192.168.1.2";
  m.TcpAddrServerB2 = L"10.0.0.2";
  m.TcpPortServerB = 15352;
  // This is 2 although FillSetup gives a single channel. The pinned text has num-chans 2 next to
  // keys for channel 0 only.
  m.NumChans = 2;
  m.ChanMask = 3;
  m.ProtocolVersion = 5;
  m.RtpSyncProtocolVersion = 1;
  m.StretchBufferType = 2;
  m.BuildVer = L"1.2.3.4";
  m.BuildDate = L"2026-12-15";
  ::Corvane::Core::LoginCapabilities caps;
  // Capabilities go out as a nested object, here {"rtp-over-tcp":true}.
  caps.RtpOverTcp = true;
  m.Capabilities = caps;
  m.MacAddr = L"00:11:22:33:44:55";
  m.MacAddr2 = L"00:11:22:33:44:66";
}

// What the client puts into every setup, login included.
template <class M>
void FillSetup(M& m) {
  m.DeviceName = L"Desk 1";
  // Per-channel lists are written as numbered keys, not as arrays: the single item becomes
  // chan-id-0, and the name, gain-in and gain-out lists work the same way.
  m.ChanId = {L"#0A1B2C3D.00"};
  m.ChanName = {L"Оператор"};
  m.UseOwnRtpQueueParams = true;
  m.RtpDelay = 15;
  m.RtpDelayMax = 30;
  m.RtpAudioDataLength = 10;
  m.System = 1;
  m.MobileDeviceToken = L"token-1";
  // Set to false on purpose: the key is then written, while message 9, which leaves it unset, has
  // no apns-is-production at all.
  m.ApnsIsProduction = false;
  m.CustomSlotsLayoutColumns = 4;
  m.CustomSlotsLayoutRows = 3;
  m.GainOut = {-1.5f};
  m.GainIn = {2.0f};
  m.NominalLevel = -18.0f;
  m.LevelOverflow = -3.0f;
  m.SilenceAudioThr = 0.25f;
  m.SilenceCountThr = 40;
  m.StreamingProtocol = StreamingProtocol::RtpOverTcp;
}

// Keys in the texts stand in byte order, capitals before small letters, whatever order the fill
// uses; for example SelfRef comes before msg. A new key must be put at its sorted place. Each text
// is split into adjacent raw literals, which the compiler joins without a separator, so a piece
// has to end exactly where the next one goes on.
const Pinned kPinned[] = {
    {"login",
     [] {
       // Reading this login back adds three keys that were not sent: device-5xx-class as Hardware,
       // and mute-in-0 and mute-out-0 as false. That is why the row carries a second text. The
       // plain setup gains only the two mute keys.
       return Make<NC::JsonMsgLogin>(7, [](NC::JsonMsgLogin& m) {
         FillLogin(m);
         FillSetup(m);
       });
     },
     Blank<NC::JsonMsgLogin>,
     R"pin({"apns-is-production":false,"build-date":"2026-12-15","build-ver":"1.2.3.4",)pin"
     R"pin("capabilities":{"rtp-over-tcp":true},"chan-id-0":"#0A1B2C3D.00","chan-mask":3,)pin"
     R"pin("chan-name-0":"Оператор","custom-slots-layout-columns":4,"custom-slots-layout-rows":3,)pin"
     R"pin("device-name":"Desk 1","errors":"","fp-firmware":"","gain-in-0":2.0,"gain-out-0":-1.5,)pin"
     R"pin("guid":"ABCDEF01-0000-0000-0000-000000000000","hw-firmware":"","level-overflow":-3.0,)pin"
     R"pin("login":"","mac-addr":"00:11:22:33:44:55","mac-addr2":"00:11:22:33:44:66","max-chans":1,)pin"
     R"pin("mobile-device-token":"token-1","msg":"login","msg_id":7,"nominal-level":-18.0,)pin"
     R"pin("num-chans":2,"password":"","peer-id":"#0A1B2C3D","peer-type":"Desktop",)pin"
     R"pin("protocol-version":5,"rtp-addr":"192.168.1.20","rtp-addr2":"10.0.0.20",)pin"
     R"pin("rtp-audio-data-length":10,"rtp-delay":15,"rtp-delay-max":30,"rtp-port":6799,)pin"
     R"pin("rtp-sync-protocol-version":1,"sampling-rate":0,"silence-audio-thr":0.25,)pin"
     R"pin("silence-count-thr":40,"streaming-protocol":"RtpOverTcp","stretch-buffer-type":2,)pin"
     R"pin("system":1,"tcp-addr-server-a":"192.168.1.1","tcp-addr-server-a2":"10.0.0.1",)pin"
     R"pin("tcp-addr-server-b":"192.168.1.2","tcp-addr-server-b2":"10.0.0.2",)pin"
     R"pin("tcp-port-server-a":15352,"tcp-port-server-b":15352,"use-own-rtp-queue-params":true})pin",
     // Reading fills in what a peer may leave out.
     R"pin({"apns-is-production":false,"build-date":"2026-12-15","build-ver":"1.2.3.4",)pin"
     R"pin("capabilities":{"rtp-over-tcp":true},"chan-id-0":"#0A1B2C3D.00","chan-mask":3,)pin"
     R"pin("chan-name-0":"Оператор","custom-slots-layout-columns":4,"custom-slots-layout-rows":3,)pin"
     R"pin("device-5xx-class":"Hardware","device-name":"Desk 1","errors":"","fp-firmware":"",)pin"
     R"pin("gain-in-0":2.0,"gain-out-0":-1.5,"guid":"ABCDEF01-0000-0000-0000-000000000000",)pin"
     R"pin("hw-firmware":"","level-overflow":-3.0,"login":"","mac-addr":"00:11:22:33:44:55",)pin"
     R"pin("mac-addr2":"00:11:22:33:44:66","max-chans":1,"mobile-device-token":"token-1",)pin"
     R"pin("msg":"login","msg_id":7,"mute-in-0":false,"mute-out-0":false,"nominal-level":-18.0,)pin"
     R"pin("num-chans":2,"password":"","peer-id":"#0A1B2C3D","peer-type":"Desktop",)pin"
     R"pin("protocol-version":5,"rtp-addr":"192.168.1.20","rtp-addr2":"10.0.0.20",)pin"
     R"pin("rtp-audio-data-length":10,"rtp-delay":15,"rtp-delay-max":30,"rtp-port":6799,)pin"
     R"pin("rtp-sync-protocol-version":1,"sampling-rate":0,"silence-audio-thr":0.25,)pin"
     R"pin("silence-count-thr":40,"streaming-protocol":"RtpOverTcp","stretch-buffer-type":2,)pin"
     R"pin("system":1,"tcp-addr-server-a":"192.168.1.1","tcp-addr-server-a2":"10.0.0.1",)pin"
     R"pin("tcp-addr-server-b":"192.168.1.2","tcp-addr-server-b2":"10.0.0.2",)pin"
     R"pin("tcp-port-server-a":15352,"tcp-port-server-b":15352,"use-own-rtp-queue-params":true})pin"},
    {"setup", [] { return Make<NC::JsonMsgSetup>(8, [](NC::JsonMsgSetup& m) { FillSetup(m); }); },
     Blank<NC::JsonMsgSetup>,
     R"pin({"apns-is-production":false,"build-date":"","build-ver":"","chan-id-0":"#0A1B2C3D.00",)pin"
     R"pin("chan-name-0":"Оператор","custom-slots-layout-columns":4,"custom-slots-layout-rows":3,)pin"
     R"pin("device-name":"Desk 1","errors":"","fp-firmware":"","gain-in-0":2.0,"gain-out-0":-1.5,)pin"
     R"pin("hw-firmware":"","level-overflow":-3.0,"max-chans":1,"mobile-device-token":"token-1",)pin"
     R"pin("msg":"setup","msg_id":8,"nominal-level":-18.0,"rtp-audio-data-length":10,"rtp-delay":15,)pin"
     R"pin("rtp-delay-max":30,"sampling-rate":0,"silence-audio-thr":0.25,"silence-count-thr":40,)pin"
     R"pin("streaming-protocol":"RtpOverTcp","system":1,"use-own-rtp-queue-params":true})pin",
     // Reading fills in what a peer may leave out.
     R"pin({"apns-is-production":false,"build-date":"","build-ver":"","chan-id-0":"#0A1B2C3D.00",)pin"
     R"pin("chan-name-0":"Оператор","custom-slots-layout-columns":4,"custom-slots-layout-rows":3,)pin"
     R"pin("device-name":"Desk 1","errors":"","fp-firmware":"","gain-in-0":2.0,"gain-out-0":-1.5,)pin"
     R"pin("hw-firmware":"","level-overflow":-3.0,"max-chans":1,"mobile-device-token":"token-1",)pin"
     R"pin("msg":"setup","msg_id":8,"mute-in-0":false,"mute-out-0":false,"nominal-level":-18.0,)pin"
     R"pin("rtp-audio-data-length":10,"rtp-delay":15,"rtp-delay-max":30,"sampling-rate":0,)pin"
     R"pin("silence-audio-thr":0.25,"silence-count-thr":40,"streaming-protocol":"RtpOverTcp",)pin"
     R"pin("system":1,"use-own-rtp-queue-params":true})pin"},
    {"setup without the optional items",
     [] {
       // Leaves the optional items unset, so the text has no gains, levels, silence thresholds,
       // streaming protocol, device token or use-own-rtp-queue-params. Reading fills in the mute
       // flags for channel 0 but no gains, which shows that an absent gain stays absent.
       return Make<NC::JsonMsgSetup>(9, [](NC::JsonMsgSetup& m) {
         m.DeviceName = L"Desk 1";
         m.ChanId = {L"#0A1B2C3D.00"};
         m.ChanName = {L"Op"};
         m.RtpDelay = 15;
         m.RtpDelayMax = 30;
         m.RtpAudioDataLength = 10;
         m.System = 1;
         m.CustomSlotsLayoutColumns = 4;
         m.CustomSlotsLayoutRows = 3;
       });
     },
     Blank<NC::JsonMsgSetup>,
     R"pin({"build-date":"","build-ver":"","chan-id-0":"#0A1B2C3D.00","chan-name-0":"Op",)pin"
     R"pin("custom-slots-layout-columns":4,"custom-slots-layout-rows":3,"device-name":"Desk 1",)pin"
     R"pin("errors":"","fp-firmware":"","hw-firmware":"","max-chans":1,"msg":"setup","msg_id":9,)pin"
     R"pin("rtp-audio-data-length":10,"rtp-delay":15,"rtp-delay-max":30,"sampling-rate":0,"system":1})pin",
     // Reading fills in what a peer may leave out.
     R"pin({"build-date":"","build-ver":"","chan-id-0":"#0A1B2C3D.00","chan-name-0":"Op",)pin"
     R"pin("custom-slots-layout-columns":4,"custom-slots-layout-rows":3,"device-name":"Desk 1",)pin"
     R"pin("errors":"","fp-firmware":"","hw-firmware":"","max-chans":1,"msg":"setup","msg_id":9,)pin"
     R"pin("mute-in-0":false,"mute-out-0":false,"rtp-audio-data-length":10,"rtp-delay":15,)pin"
     R"pin("rtp-delay-max":30,"sampling-rate":0,"system":1})pin"},
    {"connections_state",
     [] {
       // The two nonzero states differ, 1 and 2, so swapping A1 and B1 would change the text. Zero
       // states are written too.
       return Make<NC::Core::JsonMsgConnectState>(10, [](NC::Core::JsonMsgConnectState& m) {
         m.ConnectionStateA1 = 1;
         m.ConnectionStateA2 = 0;
         m.ConnectionStateB1 = 2;
         m.ConnectionStateB2 = 0;
       });
     },
     Blank<NC::Core::JsonMsgConnectState>,
     R"pin({"ConnectionStateA1":1,"ConnectionStateA2":0,"ConnectionStateB1":2,"ConnectionStateB2":0,)pin"
     R"pin("msg":"connections_state","msg_id":10})pin"},
    {"intercom-gui-action",
     [] {
       return Make<NC::JsonMsgIntercomGuiAction>(11, [](NC::JsonMsgIntercomGuiAction& m) {
         // Assigns only the action part of the message. Its envelope, with the id that Make has
         // already set, stays as it was.
         static_cast<NC::IntercomGuiAction&>(m) = FullAction();
       });
     },
     Blank<NC::JsonMsgIntercomGuiAction>,
     R"pin({"Abonent":{"Id":"#0A1B2C3D.00","Type":"Abonent"},"AbonentInGain":-6.5,)pin"
     R"pin("AbonentOutGain":3.25,"ConnectionId":"conn-1","DoShowCallStateIndicator":true,)pin"
     R"pin("IgnoreConnection":false,"Partner":{"Id":"grp-9","Type":"Group"},)pin"
     R"pin("PartnerAutoMuteState":true,"SelfAutoMuteState":false,"SelfCallState":"Dialog",)pin"
     R"pin("SelfDialogMode":"TappingDialog","SelfState":"Speak","Slot":{"SlotType":"Slot",)pin"
     R"pin("Slots":[3,11]},"msg":"intercom-gui-action","msg_id":11})pin"},
    {"intercom-gui-action of a key press",
     [] {
       // Only the connection, the two sides and the new state are set, and the text has exactly
       // those keys besides the envelope. Gains, mute flags, call state and slot must not appear
       // as defaults, or a key press would seem to set them.
       return Make<NC::JsonMsgIntercomGuiAction>(12, [](NC::JsonMsgIntercomGuiAction& m) {
         m.ConnectionId = L"conn-2";
         m.Abonent = Station();
         m.Partner = {AbonentType::Abonent, L"#00000001.00"};
         m.SelfState = IntercomConnectionState::Listen;
       });
     },
     Blank<NC::JsonMsgIntercomGuiAction>,
     R"pin({"Abonent":{"Id":"#0A1B2C3D.00","Type":"Abonent"},"ConnectionId":"conn-2",)pin"
     R"pin("Partner":{"Id":"#00000001.00","Type":"Abonent"},"SelfState":"Listen",)pin"
     R"pin("msg":"intercom-gui-action","msg_id":12})pin"},
    {"intercom-gui-actions",
     [] {
       // The actions are written in list order, and each is a plain object without msg or msg_id
       // of its own; those appear once, on the outer message. The second action changes nothing
       // but gains, so it has no SelfState.
       return Make<NC::JsonMsgIntercomGuiActions>(13, [](NC::JsonMsgIntercomGuiActions& m) {
         NC::IntercomGuiAction gains;
         gains.ConnectionId = L"conn-3";
         gains.Abonent = Station();
         gains.Partner = {AbonentType::Abonent, L"#00000002.00"};
         gains.AbonentInGain = 0.5f;
         gains.AbonentOutGain = -0.5f;
         m.Actions = {FullAction(), gains};
       });
     },
     Blank<NC::JsonMsgIntercomGuiActions>,
     R"pin({"Actions":[{"Abonent":{"Id":"#0A1B2C3D.00","Type":"Abonent"},"AbonentInGain":-6.5,)pin"
     R"pin("AbonentOutGain":3.25,"ConnectionId":"conn-1","DoShowCallStateIndicator":true,)pin"
     R"pin("IgnoreConnection":false,"Partner":{"Id":"grp-9","Type":"Group"},)pin"
     R"pin("PartnerAutoMuteState":true,"SelfAutoMuteState":false,"SelfCallState":"Dialog",)pin"
     R"pin("SelfDialogMode":"TappingDialog","SelfState":"Speak","Slot":{"SlotType":"Slot",)pin"
     R"pin("Slots":[3,11]}},{"Abonent":{"Id":"#0A1B2C3D.00","Type":"Abonent"},"AbonentInGain":0.5,)pin"
     R"pin("AbonentOutGain":-0.5,"ConnectionId":"conn-3","Partner":{"Id":"#00000002.00",)pin"
     R"pin("Type":"Abonent"}}],"msg":"intercom-gui-actions","msg_id":13})pin"},
    {"req-make-sip-call",
     [] {
       // All three identifying items go out next to the address: the connection, the asking side
       // and the side named CrvAbonent. The hang-up message 16 has the last two but no
       // ConnectionId.
       return Make<NC::JsonMsgReqMakeSipCall>(14, [](NC::JsonMsgReqMakeSipCall& m) {
         m.ConnectionId = L"conn-4";
         m.AskingAbonent = Station();
         m.CrvAbonent = {AbonentType::Abonent, L"sip-1"};
         m.DestSipAddr = L"sip:200@pbx.local";
       });
     },
     Blank<NC::JsonMsgReqMakeSipCall>,
     R"pin({"AskingAbonent":{"Id":"#0A1B2C3D.00","Type":"Abonent"},"ConnectionId":"conn-4",)pin"
     R"pin("CrvAbonent":{"Id":"sip-1","Type":"Abonent"},"DestSipAddr":"sip:200@pbx.local",)pin"
     R"pin("msg":"req-make-sip-call","msg_id":14})pin"},
    {"req-abonent-sip-session-info",
     [] {
       return Make<NC::JsonMsgReqAbonentSipSessionInfo>(15, [](NC::JsonMsgReqAbonentSipSessionInfo& m) {
         m.Abonent = {AbonentType::Abonent, L"sip-1"};
       });
     },
     Blank<NC::JsonMsgReqAbonentSipSessionInfo>,
     R"pin({"Abonent":{"Id":"sip-1","Type":"Abonent"},"msg":"req-abonent-sip-session-info",)pin"
     R"pin("msg_id":15})pin"},
    {"req-hangup-sip-calls",
     [] {
       // The wire name, req-hangup-sip-calls, does not follow the type name. The receiver sees
       // only the wire name, so renaming the type must not change it.
       return Make<NC::JsonMsgReqSipAbonentHangup>(16, [](NC::JsonMsgReqSipAbonentHangup& m) {
         m.AskingAbonent = Station();
         m.CrvAbonent = {AbonentType::Abonent, L"sip-1"};
       });
     },
     Blank<NC::JsonMsgReqSipAbonentHangup>,
     R"pin({"AskingAbonent":{"Id":"#0A1B2C3D.00","Type":"Abonent"},"CrvAbonent":{"Id":"sip-1",)pin"
     R"pin("Type":"Abonent"},"msg":"req-hangup-sip-calls","msg_id":16})pin"},
    {"off-partners-request",
     [] {
       return Make<NC::JsonMsgOffPartnersRequest>(17, [](NC::JsonMsgOffPartnersRequest& m) {
         // Each list item pairs a connection id with a partner reference. The rows use one partner
         // of each type, Abonent and Group, to pin both names.
         m.SelfRef = Station();
         m.PartnerInfos = {{L"conn-5", {AbonentType::Abonent, L"#00000003.00"}},
                           {L"conn-6", {AbonentType::Group, L"grp-2"}}};
       });
     },
     Blank<NC::JsonMsgOffPartnersRequest>,
     R"pin({"PartnerInfos":[{"ConnectionId":"conn-5","PartnerRef":{"Id":"#00000003.00",)pin"
     R"pin("Type":"Abonent"}},{"ConnectionId":"conn-6","PartnerRef":{"Id":"grp-2","Type":"Group"}}],)pin"
     R"pin("SelfRef":{"Id":"#0A1B2C3D.00","Type":"Abonent"},"msg":"off-partners-request","msg_id":17})pin"},
    {"user-authorization",
     [] {
       // The request flag is written only when it is set: this text has NeedAuthorize but neither
       // NeedChangePassword nor NewPassword.
       return Make<NC::JsonMsgUserAuthorization>(18, [](NC::JsonMsgUserAuthorization& m) {
         m.Login = L"op";
         m.Password = L"secret";
         m.NeedAuthorize = true;
       });
     },
     Blank<NC::JsonMsgUserAuthorization>,
     R"pin({"Login":"op","NeedAuthorize":true,"Password":"secret","msg":"user-authorization",)pin"
     R"pin("msg_id":18})pin"},
    {"user-authorization changing the password",
     [] {
       // The counterpart of message 18: the old and the new password travel together with
       // NeedChangePassword, and NeedAuthorize is absent because it was not set.
       return Make<NC::JsonMsgUserAuthorization>(19, [](NC::JsonMsgUserAuthorization& m) {
         m.Login = L"op";
         m.Password = L"old";
         m.NewPassword = L"new";
         m.NeedChangePassword = true;
       });
     },
     Blank<NC::JsonMsgUserAuthorization>,
     R"pin({"Login":"op","NeedChangePassword":true,"NewPassword":"new","Password":"old",)pin"
     R"pin("msg":"user-authorization","msg_id":19})pin"},
    {"button event",
     [] {
       // The row's label is only for test output; on the wire the message is called btn. With
       // device_id unset, the text has no such key.
       return Make<NC::JsonMsgButtonEvent>(20, [](NC::JsonMsgButtonEvent& m) {
         m.btn_id = 12;
         m.direction_id = 1;
         m.action = 2;
       });
     },
     Blank<NC::JsonMsgButtonEvent>,
     R"pin({"action":2,"btn_id":12,"direction_id":1,"msg":"btn","msg_id":20})pin"},
    {"button event of a device",
     [] {
       return Make<NC::JsonMsgButtonEvent>(21, [](NC::JsonMsgButtonEvent& m) {
         // -1 becomes 4294967296 - 1 = 4294967295 in the text. Since that does not read back as
         // -1, this row needs a reread text.
         m.btn_id = -1;
         m.direction_id = 0;
         m.action = 1;
         m.device_id = L"dev-7";
       });
     },
     Blank<NC::JsonMsgButtonEvent>,
     R"pin({"action":1,"btn_id":4294967295,"device_id":"dev-7","direction_id":0,"msg":"btn",)pin"
     R"pin("msg_id":21})pin",
     // A negative number goes out as its unsigned 32-bit value, which reads back as 0.
     R"pin({"action":1,"btn_id":0,"device_id":"dev-7","direction_id":0,"msg":"btn","msg_id":21})pin"},
    {"led",
     [] {
       // The three colours have different values, so a mix-up between them would show in the text.
       return Make<NC::JsonMsgLed>(22, [](NC::JsonMsgLed& m) {
         m.led_id = 4;
         m.red = 255;
         m.green = 128;
         m.blue = 1;
       });
     },
     Blank<NC::JsonMsgLed>, R"pin({"blue":1,"green":128,"led_id":4,"msg":"led","msg_id":22,"red":255})pin"},
    {"screen",
     [] {
       return Make<NC::JsonMsgScreen>(23, [](NC::JsonMsgScreen& m) {
         m.screen_id = 2;
         // -10 goes out as 4294967296 - 10 = 4294967286. Unlike btn_id in message 21, there is no
         // reread text here: a message read from this text must write the same large number again.
         m.x = -10;
         m.y = 20;
         m.width = 800;
         m.height = 480;
         m.device_id = L"dev-7";
       });
     },
     Blank<NC::JsonMsgScreen>,
     R"pin({"device_id":"dev-7","height":480,"msg":"screen","msg_id":23,"screen_id":2,"width":800,)pin"
     R"pin("x":4294967286,"y":20})pin"},
    {"partner info list",
     [] {
       return Make<NC::JsonMsgPartnerInfoList>(24, [](NC::JsonMsgPartnerInfoList& m) {
         m.intercom_self_state = 3;
         // Another negative number, written as 4294967296 - 2 = 4294967294 and, as with the screen
         // position, kept by a read and a second write.
         m.intercom_partner_state = -2;
       });
     },
     Blank<NC::JsonMsgPartnerInfoList>,
     R"pin({"intercom_partner_state":4294967294,"intercom_self_state":3,"msg":"partner-info-list",)pin"
     R"pin("msg_id":24})pin"},
    {"dect-unit-presence",
     [] {
       return Make<NC::JsonMsgDectUnitPresence>(25, [](NC::JsonMsgDectUnitPresence& m) {
         // Two unit types and two channel numbers. The 0 of the second unit is written like any
         // other number, and the list order is kept.
         m.Units = {{DectCtrlType::VQ536N, L"unit-1", 2}, {DectCtrlType::VQ536N2, L"unit-2", 0}};
       });
     },
     Blank<NC::JsonMsgDectUnitPresence>,
     R"pin({"dect-unit-presences":[{"channel-num":2,"dect-unit-id":"unit-1",)pin"
     R"pin("dect-unit-type":"VQ536N"},{"channel-num":0,"dect-unit-id":"unit-2",)pin"
     R"pin("dect-unit-type":"VQ536N2"}],"msg":"dect-unit-presence","msg_id":25})pin"},
    {"dect-registration-mode-change",
     [] {
       return Make<NC::JsonMsgDectRegistrationMode>(26, [](NC::JsonMsgDectRegistrationMode& m) {
         // The mode goes out by its name, Roaming, not as a number, so reordering the enum leaves
         // the text alone while renaming the text breaks it.
         m.Mode = DectRegistrationMode::Roaming;
         m.Number = 3;
       });
     },
     Blank<NC::JsonMsgDectRegistrationMode>,
     R"pin({"dect-number":3,"dect-registration-mode":"Roaming","msg":"dect-registration-mode-change",)pin"
     R"pin("msg_id":26})pin"},
    {"dect-unit-call-state",
     [] {
       // The type is called a button event, but its wire name is dect-unit-call-state. Its keys
       // use hyphens, as in button-number, where the btn message uses underscores.
       return Make<NC::JsonMsgDectUnitButtonEvent>(27, [](NC::JsonMsgDectUnitButtonEvent& m) {
         m.UnitId = L"unit-1";
         m.Action = 1;
         m.ButtonNumber = 4;
       });
     },
     Blank<NC::JsonMsgDectUnitButtonEvent>,
     R"pin({"action":1,"button-number":4,"dect-unit-id":"unit-1","msg":"dect-unit-call-state",)pin"
     R"pin("msg_id":27})pin"},
    {"ok", [] { return Make<Network::JsonMsgOk>(28, [](Network::JsonMsgOk& m) { m.ack_msg_id = 5; }); },
     Blank<Network::JsonMsgOk>, R"pin({"ack_msg_id":5,"msg":"ok","msg_id":28})pin"},
    {"error",
     [] {
       return Make<Network::JsonMsgError>(29, [](Network::JsonMsgError& m) {
         // ack_msg_id is separate from the message's own id: here 6 against 29, so writing one in
         // place of the other would show.
         m.ack_msg_id = 6;
         m.code = 3;
         m.txt = L"unknown message";
       });
     },
     Blank<Network::JsonMsgError>,
     R"pin({"ack_msg_id":6,"code":3,"msg":"error","msg_id":29,"txt":"unknown message"})pin"},
};

// For each row the filled message must give the pinned text, and a blank message that has read
// this text must write it again, or write the reread text where there is one.
TEST(WrittenMessages, EachIsWrittenAsItsPinnedTextAndReadBackToTheSameText) {
  for (const Pinned& p : kPinned) {
    // One loop covers the whole table, so this puts the row's label into each failure. The checks
    // are non-fatal, and one bad row does not hide the others.
    SCOPED_TRACE(p.what);
    EXPECT_EQ(Text(*p.written()), p.text);
    auto read = p.blank();
    // Reads the pinned text, not the text just written, so that a fault in writing does not also
    // change the input of the reading check.
    const ErrInfo result = read->Deserialize(IntercomTest::Json(p.text));
    EXPECT_TRUE(result.IsOk()) << cmn::WideToUtf8(result.GetText());
    // Comparing texts covers every key the message writes without listing fields. An item that is
    // read but never written would escape this check.
    EXPECT_EQ(Text(*read), p.reread ? p.reread : p.text);
  }
}

}  // namespace
