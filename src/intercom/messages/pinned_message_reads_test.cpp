// How each catalogue message reads a text, pinned as read before its fields moved into a table: a
// full text, the envelope alone, mistyped and unknown items and a value that is no object.

#include <gtest/gtest.h>

#include "intercom/messages/core_messages.h"
#include "intercom/messages/dect_messages.h"
#include "intercom/messages/device_audio_messages.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/intercom_connection_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/panel_messages.h"
#include "intercom/messages/sip_call_messages.h"
#include "intercom/messages/sip_status_messages.h"
#include "intercom/messages/trunk_messages.h"
#include "intercom_testing/pinned_reads.h"

namespace {

namespace NC = Network::Corvane;
using IntercomTest::PinnedRead;
using IntercomTest::ReadMessage;

// Builds the JSON text of one abonent reference by joining adjacent string literals at compile
// time: REF("sip-1", "Group") gives {"Id":"sip-1","Type":"Group"}. Both arguments must therefore
// be string literals; a variable would not compile. The space before id and type in the body is
// needed, because a name directly after a closing quote would be taken as a literal suffix. The
// macro adds no comma around the object, so the surrounding raw strings have to supply it.
#define REF(id, type) R"({"Id":")" id R"(","Type":")" type R"("})"

// A row holds a label, a reader, a full text and five expected results: full text, bare envelope,
// items replaced by "?", string items mistyped, and a value that is no object. A result is ok,
// error(...) or throws, followed by the message's state written back as JSON, so -5 shows as
// 4294967291. Values from the full text can survive a later read, as SessionInfo does with the
// bare envelope. Missing and unknown text may differ: a trunk Role gives Unknown for the first and
// Master for the second. Adjacent fragments form one string, so a forgotten comma would merge two
// results.
const PinnedRead kMessages[] = {
    {"make-sip-call",
     ReadMessage<NC::JsonMsgMakeSipCall>,
     R"({"msg":"make-sip-call","msg_id":3,"CrvAbonent":)" REF("sip-1",
                                                              "Abonent") R"(,"DestSipAddr":"sip:2@p"})",
     {R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Abonent"},"DestSipAddr":"sip:2@p","msg":"make-sip-c)pin"
      R"pin(all","msg_id":3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"DestSipAddr":"","msg":"make-sip-call","msg_id)pin"
      R"pin(":1})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"DestSipAddr":"?","msg":"make-sip-call","msg_i)pin"
      R"pin(d":3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Abonent"},"DestSipAddr":"","msg":"make-sip-call","m)pin"
      R"pin(sg_id":3})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Abonent"},"DestSipAddr":"sip:2@p","msg":"make-s)pin"
      R"pin(ip-call","msg_id":3})pin"}},
    {"req-make-sip-call",
     ReadMessage<NC::JsonMsgReqMakeSipCall>,
     R"({"msg":"req-make-sip-call","msg_id":3,"CrvAbonent":)" REF(
         "sip-1", "Abonent") R"(,)"
                             R"("DestSipAddr":"sip:2@p","AskingAbonent":)" REF(
                                 "op", "Group") R"(,"ConnectionId":"conn-4"})",
     {R"pin(ok {"AskingAbonent":{"Id":"op","Type":"Group"},"ConnectionId":"conn-4","CrvAbonent":{"Id":)pin"
      R"pin("sip-1","Type":"Abonent"},"DestSipAddr":"sip:2@p","msg":"req-make-sip-call","msg_id":3})pin",
      R"pin(ok {"AskingAbonent":{"Id":"","Type":"Abonent"},"ConnectionId":"conn-4","CrvAbonent":{"Id":)pin"
      R"pin("","Type":"Abonent"},"DestSipAddr":"","msg":"req-make-sip-call","msg_id":1})pin",
      R"pin(ok {"AskingAbonent":{"Id":"","Type":"Abonent"},"ConnectionId":"?","CrvAbonent":{"Id":"","T)pin"
      R"pin(ype":"Abonent"},"DestSipAddr":"?","msg":"req-make-sip-call","msg_id":3})pin",
      R"pin(throws {"AskingAbonent":{"Id":"op","Type":"Group"},"ConnectionId":"conn-4","CrvAbonent":{")pin"
      R"pin(Id":"sip-1","Type":"Abonent"},"DestSipAddr":"","msg":"req-make-sip-call","msg_id":3})pin",
      R"pin(throws {"AskingAbonent":{"Id":"op","Type":"Group"},"ConnectionId":"conn-4","CrvAbonent":{")pin"
      R"pin(Id":"sip-1","Type":"Abonent"},"DestSipAddr":"sip:2@p","msg":"req-make-sip-call","msg_id":3)pin"
      R"pin(})pin"}},
    {"hangup-sip-calls",
     ReadMessage<NC::JsonMsgSipAbonentHangup>,
     R"({"msg":"hangup-sip-calls","msg_id":3,"CrvAbonent":)" REF("sip-1", "Group") "}",
     {R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"msg":"hangup-sip-calls","msg_id":3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"msg":"hangup-sip-calls","msg_id":1})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"msg":"hangup-sip-calls","msg_id":3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"msg":"hangup-sip-calls","msg_id":3})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"msg":"hangup-sip-calls","msg_id":3})pin"}},
    {"req-hangup-sip-calls",
     ReadMessage<NC::JsonMsgReqSipAbonentHangup>,
     R"({"msg":"req-hangup-sip-calls","msg_id":3,"CrvAbonent":)" REF(
         "sip-1", "Group") R"(,)"
                           R"("AskingAbonent":)" REF("op", "Abonent") "}",
     {R"pin(ok {"AskingAbonent":{"Id":"op","Type":"Abonent"},"CrvAbonent":{"Id":"sip-1","Type":"Group")pin"
      R"pin(},"msg":"req-hangup-sip-calls","msg_id":3})pin",
      R"pin(ok {"AskingAbonent":{"Id":"","Type":"Abonent"},"CrvAbonent":{"Id":"","Type":"Abonent"},"ms)pin"
      R"pin(g":"req-hangup-sip-calls","msg_id":1})pin",
      R"pin(ok {"AskingAbonent":{"Id":"","Type":"Abonent"},"CrvAbonent":{"Id":"","Type":"Abonent"},"ms)pin"
      R"pin(g":"req-hangup-sip-calls","msg_id":3})pin",
      R"pin(ok {"AskingAbonent":{"Id":"op","Type":"Abonent"},"CrvAbonent":{"Id":"sip-1","Type":"Group")pin"
      R"pin(},"msg":"req-hangup-sip-calls","msg_id":3})pin",
      R"pin(throws {"AskingAbonent":{"Id":"op","Type":"Abonent"},"CrvAbonent":{"Id":"sip-1","Type":"Gr)pin"
      R"pin(oup"},"msg":"req-hangup-sip-calls","msg_id":3})pin"}},
    {"send-dtmf-req",
     ReadMessage<NC::JsonMsgSendDTMF>,
     R"({"msg":"send-dtmf-req","msg_id":3,"CrvAbonent":)" REF("sip-1", "Group") R"(,"DTMF":"12#"})",
     {R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"DTMF":"12#","msg":"send-dtmf-req","msg_id")pin"
      R"pin(:3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"DTMF":"","msg":"send-dtmf-req","msg_id":1})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"DTMF":"?","msg":"send-dtmf-req","msg_id":3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"DTMF":"","msg":"send-dtmf-req","msg_id":3})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"DTMF":"12#","msg":"send-dtmf-req","msg)pin"
      R"pin(_id":3})pin"}},
    {"sip-assistant-call",
     ReadMessage<NC::JsonMsgSipAssistantCall>,
     R"({"msg":"sip-assistant-call","msg_id":3,"CrvAbonent":)" REF("sip-1",
                                                                   "Group") R"(,"CalleeUri":"sip:9@p"})",
     {R"pin(ok {"CalleeUri":"sip:9@p","CrvAbonent":{"Id":"sip-1","Type":"Group"},"msg":"sip-assistant-)pin"
      R"pin(call","msg_id":3})pin",
      R"pin(ok {"CalleeUri":"","CrvAbonent":{"Id":"","Type":"Abonent"},"msg":"sip-assistant-call","msg)pin"
      R"pin(_id":1})pin",
      R"pin(ok {"CalleeUri":"?","CrvAbonent":{"Id":"","Type":"Abonent"},"msg":"sip-assistant-call","ms)pin"
      R"pin(g_id":3})pin",
      R"pin(ok {"CalleeUri":"","CrvAbonent":{"Id":"sip-1","Type":"Group"},"msg":"sip-assistant-call",")pin"
      R"pin(msg_id":3})pin",
      R"pin(throws {"CalleeUri":"sip:9@p","CrvAbonent":{"Id":"sip-1","Type":"Group"},"msg":"sip-assist)pin"
      R"pin(ant-call","msg_id":3})pin"}},
    {"sip-error",
     ReadMessage<NC::JsonMsgSipError>,
     R"({"msg":"sip-error","msg_id":3,"code":5,"txt":"busy","CrvAbonent":)" REF("sip-1",
                                                                                "Group") R"(,)"
                                                                                         R"("SipError":486})",
     {R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"SipError":486,"code":5,"msg":"sip-error",")pin"
      R"pin(msg_id":3,"txt":"busy"})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"SipError":486,"code":5,"msg":"sip-erro)pin"
      R"pin(r","msg_id":1,"txt":"busy"})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"SipError":486,"code":5,"msg":"sip-erro)pin"
      R"pin(r","msg_id":3,"txt":"busy"})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"SipError":486,"code":5,"msg":"sip-erro)pin"
      R"pin(r","msg_id":3,"txt":"busy"})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"SipError":486,"code":5,"msg":"sip-erro)pin"
      R"pin(r","msg_id":3,"txt":"busy"})pin"}},
    {"sip-hybrid-on-air-state",
     ReadMessage<NC::JsonMsgSipHybridOnAirState>,
     R"({"msg":"sip-hybrid-on-air-state","msg_id":3,"CrvAbonent":)" REF(
         "sip-1", "Group") R"(,)"
                           R"("HybridOnAirState":"OnAir"})",
     {R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"HybridOnAirState":"OnAir","msg":"sip-hybri)pin"
      R"pin(d-on-air-state","msg_id":3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"HybridOnAirState":"OffAir","msg":"sip-hybrid-)pin"
      R"pin(on-air-state","msg_id":1})pin",
      R"pin(ok {"CrvAbonent":{"Id":"","Type":"Abonent"},"HybridOnAirState":"OnAir","msg":"sip-hybrid-o)pin"
      R"pin(n-air-state","msg_id":3})pin",
      R"pin(ok {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"HybridOnAirState":"OffAir","msg":"sip-hybr)pin"
      R"pin(id-on-air-state","msg_id":3})pin",
      R"pin(throws {"CrvAbonent":{"Id":"sip-1","Type":"Group"},"HybridOnAirState":"OnAir","msg":"sip-h)pin"
      R"pin(ybrid-on-air-state","msg_id":3})pin"}},
    {"sip-status-list",
     ReadMessage<NC::JsonMsgSipStatusList>,
     R"({"msg":"sip-status-list","msg_id":3,"Abonents":[{"SelfIndex":2,"Self":)" REF(
         "sip-1", "Group") R"(,)"
                           R"("SipStatus":"Online"},{"SelfIndex":3}]})",
     {R"pin(ok {"Abonents":[{"Self":{"Id":"sip-1","Type":"Group"},"SelfIndex":2,"SipStatus":"Online"},)pin"
      R"pin({"Self":{"Id":"","Type":"Abonent"},"SelfIndex":3,"SipStatus":"Disabled"}],"msg":"sip-statu)pin"
      R"pin(s-list","msg_id":3})pin",
      R"pin(ok {"Abonents":[],"msg":"sip-status-list","msg_id":1})pin",
      R"pin(ok {"Abonents":[],"msg":"sip-status-list","msg_id":3})pin",
      R"pin(ok {"Abonents":[{"Self":{"Id":"sip-1","Type":"Group"},"SelfIndex":2,"SipStatus":"Online"},)pin"
      R"pin({"Self":{"Id":"","Type":"Abonent"},"SelfIndex":3,"SipStatus":"Disabled"}],"msg":"sip-statu)pin"
      R"pin(s-list","msg_id":3})pin",
      R"pin(throws {"Abonents":[{"Self":{"Id":"sip-1","Type":"Group"},"SelfIndex":2,"SipStatus":"Onlin)pin"
      R"pin(e"},{"Self":{"Id":"","Type":"Abonent"},"SelfIndex":3,"SipStatus":"Disabled"}],"msg":"sip-s)pin"
      R"pin(tatus-list","msg_id":3})pin"}},
    {"sip-session-info-list",
     ReadMessage<NC::JsonMsgSipSessionInfoList>,
     R"({"msg":"sip-session-info-list","msg_id":3,"Abonents":[{"Self":)" REF(
         "sip-1", "Group") R"(,)"
                           R"("LastCallStatus":{"CallId":7,"CallState":"EARLY"}}]})",
     {R"pin(ok {"Abonents":[{"LastAbonentStatus":{"AbonentId":"","Active":false,"EndTime":"","ErrorStr)pin"
      R"pin(":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":-1,"AccountUri":)pin"
      R"pin("","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1,"Ca)pin"
      R"pin(llId":7,"CallState":"EARLY","CallerId":"","Direction":"","DisplayName":"","RemoteUri":""},)pin"
      R"pin("Self":{"Id":"sip-1","Type":"Group"}}],"msg":"sip-session-info-list","msg_id":3})pin",
      R"pin(ok {"Abonents":[],"msg":"sip-session-info-list","msg_id":1})pin",
      R"pin(ok {"Abonents":[],"msg":"sip-session-info-list","msg_id":3})pin",
      R"pin(ok {"Abonents":[{"LastAbonentStatus":{"AbonentId":"","Active":false,"EndTime":"","ErrorStr)pin"
      R"pin(":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":-1,"AccountUri":)pin"
      R"pin("","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1,"Ca)pin"
      R"pin(llId":7,"CallState":"EARLY","CallerId":"","Direction":"","DisplayName":"","RemoteUri":""},)pin"
      R"pin("Self":{"Id":"sip-1","Type":"Group"}}],"msg":"sip-session-info-list","msg_id":3})pin",
      R"pin(throws {"Abonents":[{"LastAbonentStatus":{"AbonentId":"","Active":false,"EndTime":"","Erro)pin"
      R"pin(rStr":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":-1,"AccountU)pin"
      R"pin(ri":"","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1)pin"
      R"pin(,"CallId":7,"CallState":"EARLY","CallerId":"","Direction":"","DisplayName":"","RemoteUri":)pin"
      R"pin(""},"Self":{"Id":"sip-1","Type":"Group"}}],"msg":"sip-session-info-list","msg_id":3})pin"}},
    {"abonent-sip-session-info",
     ReadMessage<NC::JsonMsgAbonentSipSessionInfo>,
     R"({"msg":"abonent-sip-session-info","msg_id":3,"SessionInfo":{"Self":)" REF(
         "sip-1",
         "Group") R"(,)"
                  R"("LastAbonentStatus":{"AbonentId":"sip-1","Active":true},"LastAccountStatus":{"AccountId":3}}})",
     {R"pin(ok {"SessionInfo":{"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","Er)pin"
      R"pin(rorStr":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":3,"Account)pin"
      R"pin(Uri":"","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-)pin"
      R"pin(1,"CallId":-1,"CallState":"NONE","CallerId":"","Direction":"","DisplayName":"","RemoteUri")pin"
      R"pin(:""},"Self":{"Id":"sip-1","Type":"Group"}},"msg":"abonent-sip-session-info","msg_id":3})pin",
      R"pin(ok {"SessionInfo":{"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","Er)pin"
      R"pin(rorStr":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":3,"Account)pin"
      R"pin(Uri":"","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-)pin"
      R"pin(1,"CallId":-1,"CallState":"NONE","CallerId":"","Direction":"","DisplayName":"","RemoteUri")pin"
      R"pin(:""},"Self":{"Id":"sip-1","Type":"Group"}},"msg":"abonent-sip-session-info","msg_id":1})pin",
      R"pin(ok {"SessionInfo":{"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","Er)pin"
      R"pin(rorStr":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":3,"Account)pin"
      R"pin(Uri":"","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-)pin"
      R"pin(1,"CallId":-1,"CallState":"NONE","CallerId":"","Direction":"","DisplayName":"","RemoteUri")pin"
      R"pin(:""},"Self":{"Id":"","Type":"Abonent"}},"msg":"abonent-sip-session-info","msg_id":3})pin",
      R"pin(ok {"SessionInfo":{"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","Er)pin"
      R"pin(rorStr":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":3,"Account)pin"
      R"pin(Uri":"","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-)pin"
      R"pin(1,"CallId":-1,"CallState":"NONE","CallerId":"","Direction":"","DisplayName":"","RemoteUri")pin"
      R"pin(:""},"Self":{"Id":"sip-1","Type":"Group"}},"msg":"abonent-sip-session-info","msg_id":3})pin",
      R"pin(throws {"SessionInfo":{"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"")pin"
      R"pin(,"ErrorStr":"","StartTime":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":3,"Acc)pin"
      R"pin(ountUri":"","Configured":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountI)pin"
      R"pin(d":-1,"CallId":-1,"CallState":"NONE","CallerId":"","Direction":"","DisplayName":"","Remote)pin"
      R"pin(Uri":""},"Self":{"Id":"sip-1","Type":"Group"}},"msg":"abonent-sip-session-info","msg_id":3)pin"
      R"pin(})pin"}},
    {"req-abonent-sip-session-info",
     ReadMessage<NC::JsonMsgReqAbonentSipSessionInfo>,
     R"({"msg":"req-abonent-sip-session-info","msg_id":3,"Abonent":)" REF("sip-1", "Group") "}",
     {R"pin(ok {"Abonent":{"Id":"sip-1","Type":"Group"},"msg":"req-abonent-sip-session-info","msg_id":)pin"
      R"pin(3})pin",
      R"pin(ok {"Abonent":{"Id":"sip-1","Type":"Group"},"msg":"req-abonent-sip-session-info","msg_id":)pin"
      R"pin(1})pin",
      R"pin(ok {"Abonent":{"Id":"","Type":"Abonent"},"msg":"req-abonent-sip-session-info","msg_id":3})pin",
      R"pin(ok {"Abonent":{"Id":"sip-1","Type":"Group"},"msg":"req-abonent-sip-session-info","msg_id":)pin"
      R"pin(3})pin",
      R"pin(throws {"Abonent":{"Id":"sip-1","Type":"Group"},"msg":"req-abonent-sip-session-info","msg_)pin"
      R"pin(id":3})pin"}},
    {"sip-ari-connection",
     ReadMessage<NC::JsonMsgSipAriConnectionState>,
     R"({"msg":"sip-ari-connection","msg_id":3,"connected":true})",
     {R"pin(ok {"connected":true,"msg":"sip-ari-connection","msg_id":3})pin",
      R"pin(ok {"connected":false,"msg":"sip-ari-connection","msg_id":1})pin",
      R"pin(ok {"connected":false,"msg":"sip-ari-connection","msg_id":3})pin",
      R"pin(ok {"connected":true,"msg":"sip-ari-connection","msg_id":3})pin",
      R"pin(throws {"connected":true,"msg":"sip-ari-connection","msg_id":3})pin"}},
    {"delete-registration-by-id",
     ReadMessage<NC::JsonMsgDeleteRegistrationById>,
     R"({"msg":"delete-registration-by-id","msg_id":3,"AbonentId":"sip-1"})",
     {R"pin(ok {"AbonentId":"sip-1","msg":"delete-registration-by-id","msg_id":3})pin",
      R"pin(ok {"AbonentId":"","msg":"delete-registration-by-id","msg_id":1})pin",
      R"pin(ok {"AbonentId":"?","msg":"delete-registration-by-id","msg_id":3})pin",
      R"pin(ok {"AbonentId":"","msg":"delete-registration-by-id","msg_id":3})pin",
      R"pin(throws {"AbonentId":"sip-1","msg":"delete-registration-by-id","msg_id":3})pin"}},
    {"audio-login",
     ReadMessage<NC::JsonMsgAudioLogin>,
     R"({"msg":"audio-login","msg_id":3,"StreamId":"s-1","Channels":2,"OverriddenRecvDelay":-5,)"
     R"("OverriddenRecvDelayMax":40})",
     {R"pin(ok {"Channels":2,"OverriddenRecvDelay":4294967291,"OverriddenRecvDelayMax":40,"StreamId":")pin"
      R"pin(s-1","msg":"audio-login","msg_id":3})pin",
      R"pin(ok {"Channels":2,"OverriddenRecvDelay":0,"OverriddenRecvDelayMax":0,"StreamId":"","msg":"a)pin"
      R"pin(udio-login","msg_id":1})pin",
      R"pin(ok {"Channels":2,"OverriddenRecvDelay":0,"OverriddenRecvDelayMax":0,"StreamId":"?","msg":")pin"
      R"pin(audio-login","msg_id":3})pin",
      R"pin(ok {"Channels":2,"OverriddenRecvDelay":4294967291,"OverriddenRecvDelayMax":40,"StreamId":")pin"
      R"pin(","msg":"audio-login","msg_id":3})pin",
      R"pin(throws {"Channels":2,"OverriddenRecvDelay":4294967291,"OverriddenRecvDelayMax":40,"StreamI)pin"
      R"pin(d":"s-1","msg":"audio-login","msg_id":3})pin"}},
    {"vu-login",
     ReadMessage<NC::JsonMsgVuLogin>,
     R"({"msg":"vu-login","msg_id":3,"StreamId":"s-1"})",
     {R"pin(ok {"StreamId":"s-1","msg":"vu-login","msg_id":3})pin",
      R"pin(ok {"StreamId":"","msg":"vu-login","msg_id":1})pin",
      R"pin(ok {"StreamId":"?","msg":"vu-login","msg_id":3})pin",
      R"pin(ok {"StreamId":"","msg":"vu-login","msg_id":3})pin",
      R"pin(throws {"StreamId":"s-1","msg":"vu-login","msg_id":3})pin"}},
    {"audio-connect",
     ReadMessage<NC::JsonMsgAudioConnect>,
     R"({"msg":"audio-connect","msg_id":3,"RecvDelayMax":60,"RecvDelay":30,"SamplingRate":48000,)"
     R"("Channels":2,"RtpAudioPacketLengthMs":20,"StretchBufParams":{"Type":"Soxr","Args":"q=2"}})",
     {R"pin(ok {"Channels":2,"RecvDelay":30,"RecvDelayMax":60,"RtpAudioPacketLengthMs":20,"SamplingRat)pin"
      R"pin(e":48000,"StretchBufParams":{"Args":"q=2","Type":"Soxr"},"msg":"audio-connect","msg_id":3})pin",
      R"pin(ok {"Channels":2,"RecvDelay":0,"RecvDelayMax":0,"RtpAudioPacketLengthMs":10,"SamplingRate")pin"
      R"pin(:0,"StretchBufParams":{"Args":"","Type":"Default"},"msg":"audio-connect","msg_id":1})pin",
      R"pin(ok {"Channels":2,"RecvDelay":0,"RecvDelayMax":0,"RtpAudioPacketLengthMs":10,"SamplingRate")pin"
      R"pin(:0,"StretchBufParams":{"Args":"","Type":"Default"},"msg":"audio-connect","msg_id":3})pin",
      R"pin(ok {"Channels":2,"RecvDelay":30,"RecvDelayMax":60,"RtpAudioPacketLengthMs":20,"SamplingRat)pin"
      R"pin(e":48000,"StretchBufParams":{"Args":"q=2","Type":"Soxr"},"msg":"audio-connect","msg_id":3})pin",
      R"pin(throws {"Channels":2,"RecvDelay":30,"RecvDelayMax":60,"RtpAudioPacketLengthMs":20,"Samplin)pin"
      R"pin(gRate":48000,"StretchBufParams":{"Args":"q=2","Type":"Soxr"},"msg":"audio-connect","msg_id)pin"
      R"pin(":3})pin"}},
    {"statistics",
     ReadMessage<NC::JsonMsgStatistics>,
     R"({"msg":"statistics","msg_id":3,"MinRtpBufferFullness":1,"AvgRtpBufferFullness":2.5,)"
     R"("MaxRtpBufferFullness":12345678901})",
     {R"pin(ok {"AvgRtpBufferFullness":2.5,"MaxRtpBufferFullness":12345678901,"MinRtpBufferFullness":1)pin"
      R"pin(,"msg":"statistics","msg_id":3})pin",
      R"pin(ok {"msg":"statistics","msg_id":1})pin", R"pin(ok {"msg":"statistics","msg_id":3})pin",
      R"pin(ok {"AvgRtpBufferFullness":2.5,"MaxRtpBufferFullness":12345678901,"MinRtpBufferFullness":1)pin"
      R"pin(,"msg":"statistics","msg_id":3})pin",
      R"pin(throws {"msg":"statistics","msg_id":3})pin"}},
    {"bootloader",
     ReadMessage<NC::JsonMsgBootloader>,
     R"({"msg":"bootloader","msg_id":3,"DeviceReady":true,"FlashAddr":"10.0.0.9","FlashPort":69})",
     {R"pin(ok {"DeviceReady":true,"FlashAddr":"10.0.0.9","FlashPort":69,"msg":"bootloader","msg_id":3)pin"
      R"pin(})pin",
      R"pin(ok {"msg":"bootloader","msg_id":1})pin", R"pin(throws {"msg":"bootloader","msg_id":3})pin",
      R"pin(ok {"DeviceReady":true,"FlashPort":69,"msg":"bootloader","msg_id":3})pin",
      R"pin(throws {"DeviceReady":true,"FlashAddr":"10.0.0.9","FlashPort":69,"msg":"bootloader","msg_i)pin"
      R"pin(d":3})pin"}},
    {"intercom-device-settings",
     ReadMessage<NC::JsonMsgIntercomDeviceSettings>,
     R"({"msg":"intercom-device-settings","msg_id":3,"allow-channel-wise-speaker-gain":true,)"
     R"("allow-channel-wise-mic-gain":false,"allow-off-partner":true,"free-channel-inactivity-timeout-sec":30,)"
     R"("enable-audio-logging":true,"write-audio-logs-to-root-folder":false,"server-1-audio-log-path":"/a",)"
     R"("server-2-audio-log-path":"/b","disable-auto-gain-control":true})",
     {R"pin(ok {"allow-channel-wise-mic-gain":false,"allow-channel-wise-speaker-gain":true,"allow-off-)pin"
      R"pin(partner":true,"disable-auto-gain-control":true,"enable-audio-logging":true,"free-channel-i)pin"
      R"pin(nactivity-timeout-sec":30,"msg":"intercom-device-settings","msg_id":3,"server-1-audio-log-)pin"
      R"pin(path":"\/a","server-2-audio-log-path":"\/b","write-audio-logs-to-root-folder":false})pin",
      R"pin(ok {"msg":"intercom-device-settings","msg_id":1})pin",
      R"pin(ok {"msg":"intercom-device-settings","msg_id":3,"server-1-audio-log-path":"?","server-2-au)pin"
      R"pin(dio-log-path":"?"})pin",
      R"pin(ok {"allow-channel-wise-mic-gain":false,"allow-channel-wise-speaker-gain":true,"allow-off-)pin"
      R"pin(partner":true,"disable-auto-gain-control":true,"enable-audio-logging":true,"free-channel-i)pin"
      R"pin(nactivity-timeout-sec":30,"msg":"intercom-device-settings","msg_id":3,"write-audio-logs-to)pin"
      R"pin(-root-folder":false})pin",
      R"pin(throws {"allow-channel-wise-mic-gain":false,"allow-channel-wise-speaker-gain":true,"allow-)pin"
      R"pin(off-partner":true,"disable-auto-gain-control":true,"enable-audio-logging":true,"free-chann)pin"
      R"pin(el-inactivity-timeout-sec":30,"msg":"intercom-device-settings","msg_id":3,"server-1-audio-)pin"
      R"pin(log-path":"\/a","server-2-audio-log-path":"\/b","write-audio-logs-to-root-folder":false})pin"}},
    {"set-rtp-endpoint",
     ReadMessage<NC::JsonMsgSetRtpEndpoint>,
     R"({"msg":"set-rtp-endpoint","msg_id":3,"rtp-addr0":"10.0.0.1","rtp-addr1":"10.0.0.2","rtp-port":6000,)"
     R"("sampling-rate":48000})",
     {R"pin(ok {"msg":"set-rtp-endpoint","msg_id":3,"rtp-addr0":"10.0.0.1","rtp-addr1":"10.0.0.2","rtp)pin"
      R"pin(-port":6000,"sampling-rate":48000})pin",
      R"pin(ok {"msg":"set-rtp-endpoint","msg_id":1,"rtp-addr0":"","rtp-addr1":"","rtp-port":0})pin",
      R"pin(ok {"msg":"set-rtp-endpoint","msg_id":3,"rtp-addr0":"?","rtp-addr1":"?","rtp-port":0})pin",
      R"pin(ok {"msg":"set-rtp-endpoint","msg_id":3,"rtp-addr0":"","rtp-addr1":"","rtp-port":6000,"sam)pin"
      R"pin(pling-rate":48000})pin",
      R"pin(throws {"msg":"set-rtp-endpoint","msg_id":3,"rtp-addr0":"10.0.0.1","rtp-addr1":"10.0.0.2",)pin"
      R"pin("rtp-port":6000,"sampling-rate":48000})pin"}},
    {"user-authorization",
     ReadMessage<NC::JsonMsgUserAuthorization>,
     R"({"msg":"user-authorization","msg_id":3,"Login":"op","Password":"p","NewPassword":"n",)"
     R"("NeedAuthorize":true,"NeedChangePassword":false,"AuthorizationalResult":true,"Error":"e",)"
     R"("ShowLastLiteral":true,"HideLiterals":false})",
     {R"pin(ok {"AuthorizationalResult":true,"Error":"e","HideLiterals":false,"Login":"op","NeedAuthor)pin"
      R"pin(ize":true,"NeedChangePassword":false,"NewPassword":"n","Password":"p","ShowLastLiteral":tr)pin"
      R"pin(ue,"msg":"user-authorization","msg_id":3})pin",
      R"pin(ok {"msg":"user-authorization","msg_id":1})pin",
      R"pin(ok {"Error":"?","Login":"?","NewPassword":"?","Password":"?","msg":"user-authorization","m)pin"
      R"pin(sg_id":3})pin",
      R"pin(ok {"AuthorizationalResult":true,"HideLiterals":false,"NeedAuthorize":true,"NeedChangePass)pin"
      R"pin(word":false,"ShowLastLiteral":true,"msg":"user-authorization","msg_id":3})pin",
      R"pin(throws {"AuthorizationalResult":true,"Error":"e","HideLiterals":false,"Login":"op","NeedAu)pin"
      R"pin(thorize":true,"NeedChangePassword":false,"NewPassword":"n","Password":"p","ShowLastLiteral)pin"
      R"pin(":true,"msg":"user-authorization","msg_id":3})pin"}},
    {"create-icom-connection",
     ReadMessage<NC::JsonMsgCreateIntercomConnection>,
     R"({"msg":"create-icom-connection","msg_id":3,"Self":)" REF("op", "Abonent") R"(,"Partner":)" REF(
         "g", "Group") R"(,"ConnectionType":"GroupConnection","SelfSlot":4})",
     {R"pin(ok {"ConnectionType":"GroupConnection","Partner":{"Id":"g","Type":"Group"},"Self":{"Id":"o)pin"
      R"pin(p","Type":"Abonent"},"SelfSlot":4,"msg":"create-icom-connection","msg_id":3})pin",
      R"pin(ok {"ConnectionType":"PartnerConnection","Partner":{"Id":"","Type":"Abonent"},"Self":{"Id")pin"
      R"pin(:"","Type":"Abonent"},"msg":"create-icom-connection","msg_id":1})pin",
      R"pin(ok {"ConnectionType":"PartnerConnection","Partner":{"Id":"","Type":"Abonent"},"Self":{"Id")pin"
      R"pin(:"","Type":"Abonent"},"msg":"create-icom-connection","msg_id":3})pin",
      R"pin(ok {"ConnectionType":"PartnerConnection","Partner":{"Id":"g","Type":"Group"},"Self":{"Id":)pin"
      R"pin("op","Type":"Abonent"},"SelfSlot":4,"msg":"create-icom-connection","msg_id":3})pin",
      R"pin(throws {"ConnectionType":"GroupConnection","Partner":{"Id":"g","Type":"Group"},"Self":{"Id)pin"
      R"pin(":"op","Type":"Abonent"},"SelfSlot":4,"msg":"create-icom-connection","msg_id":3})pin"}},
    {"remove-icom-connection",
     ReadMessage<NC::JsonMsgRemoveIntercomConnection>,
     R"({"msg":"remove-icom-connection","msg_id":3,"ConnectionId":"conn-1","RequesterId":"op"})",
     {R"pin(ok {"ConnectionId":"conn-1","RequesterId":"op","msg":"remove-icom-connection","msg_id":3})pin",
      R"pin(ok {"ConnectionId":"","RequesterId":"","msg":"remove-icom-connection","msg_id":1})pin",
      R"pin(ok {"ConnectionId":"?","RequesterId":"?","msg":"remove-icom-connection","msg_id":3})pin",
      R"pin(ok {"ConnectionId":"","RequesterId":"","msg":"remove-icom-connection","msg_id":3})pin",
      R"pin(throws {"ConnectionId":"conn-1","RequesterId":"op","msg":"remove-icom-connection","msg_id")pin"
      R"pin(:3})pin"}},
    {"commutator-action",
     ReadMessage<NC::JsonMsgCommutatorAction>,
     R"({"msg":"commutator-action","msg_id":3,"AbonentsRowStates":[{"SlotType":"Destination",)"
     R"("SelectedPageNumber":2}],"AbonentSlotStates":[{"AbonentId":"a","NewSlot":1}],)"
     R"("ConnectedAbonents":{"Source":)" REF("a", "Abonent") R"(},"DisconnectedAbonents":[{"Source":)" REF(
         "a",
         "Abonent") R"(,"Destination":)" REF("b",
                                             "Group") R"(}],"BlockedAbonents":[],)"
                                                      R"("TappedAbonentInfo":{"Ref":)" REF(
                                                          "t",
                                                          "Abonent") R"(,"State":{"IcomState":"Tap","OutGain":1.5}}})",
     {R"pin(ok {"AbonentSlotStates":[{"AbonentId":"a","NewSlot":1,"SlotType":"Source"}],"AbonentsRowSt)pin"
      R"pin(ates":[{"SelectedPageNumber":2,"SlotType":"Destination"}],"BlockedAbonents":[],"ConnectedA)pin"
      R"pin(bonents":{"Destination":{"Id":"","Type":"Abonent"},"Source":{"Id":"a","Type":"Abonent"}},")pin"
      R"pin(DisconnectedAbonents":[{"Destination":{"Id":"b","Type":"Group"},"Source":{"Id":"a","Type":)pin"
      R"pin("Abonent"}}],"TappedAbonentInfo":{"Ref":{"Id":"t","Type":"Abonent"},"State":{"IcomState":")pin"
      R"pin(Tap","OutGain":1.5}},"msg":"commutator-action","msg_id":3})pin",
      R"pin(ok {"msg":"commutator-action","msg_id":1})pin",
      R"pin(ok {"AbonentSlotStates":[],"AbonentsRowStates":[],"BlockedAbonents":[],"ConnectedAbonents")pin"
      R"pin(:{"Destination":{"Id":"","Type":"Abonent"},"Source":{"Id":"","Type":"Abonent"}},"Disconnec)pin"
      R"pin(tedAbonents":[],"msg":"commutator-action","msg_id":3})pin",
      R"pin(ok {"AbonentSlotStates":[{"AbonentId":"a","NewSlot":1,"SlotType":"Source"}],"AbonentsRowSt)pin"
      R"pin(ates":[{"SelectedPageNumber":2,"SlotType":"Destination"}],"BlockedAbonents":[],"ConnectedA)pin"
      R"pin(bonents":{"Destination":{"Id":"","Type":"Abonent"},"Source":{"Id":"a","Type":"Abonent"}},")pin"
      R"pin(DisconnectedAbonents":[{"Destination":{"Id":"b","Type":"Group"},"Source":{"Id":"a","Type":)pin"
      R"pin("Abonent"}}],"TappedAbonentInfo":{"Ref":{"Id":"t","Type":"Abonent"},"State":{"IcomState":")pin"
      R"pin(Tap","OutGain":1.5}},"msg":"commutator-action","msg_id":3})pin",
      R"pin(throws {"AbonentSlotStates":[{"AbonentId":"a","NewSlot":1,"SlotType":"Source"}],"AbonentsR)pin"
      R"pin(owStates":[{"SelectedPageNumber":2,"SlotType":"Destination"}],"BlockedAbonents":[],"Connec)pin"
      R"pin(tedAbonents":{"Destination":{"Id":"","Type":"Abonent"},"Source":{"Id":"a","Type":"Abonent")pin"
      R"pin(}},"DisconnectedAbonents":[{"Destination":{"Id":"b","Type":"Group"},"Source":{"Id":"a","Ty)pin"
      R"pin(pe":"Abonent"}}],"TappedAbonentInfo":{"Ref":{"Id":"t","Type":"Abonent"},"State":{"IcomStat)pin"
      R"pin(e":"Tap","OutGain":1.5}},"msg":"commutator-action","msg_id":3})pin"}},
    {"aggr-partner-info-list",
     ReadMessage<NC::JsonMsgAggrPartnerInfoList>,
     R"({"msg":"aggr-partner-info-list","msg_id":3,"PartnerInfos":[{"Self":)" REF(
         "a", "Abonent") R"(,)"
                         R"("PartnerAggrState":"Listen","PartnerAggrNetStatus":"NetConnected"},7]})",
     {R"pin(ok {"PartnerInfos":[{"PartnerAggrNetStatus":"NetConnected","PartnerAggrState":"Listen","Se)pin"
      R"pin(lf":{"Id":"a","Type":"Abonent"}},{"PartnerAggrNetStatus":"NetDisconnected","PartnerAggrSta)pin"
      R"pin(te":"Off","Self":{"Id":"","Type":"Abonent"}}],"msg":"aggr-partner-info-list","msg_id":3})pin",
      R"pin(ok {"PartnerInfos":[],"msg":"aggr-partner-info-list","msg_id":1})pin",
      R"pin(error(wrong 'aggr-partner-info-list' message!) {"PartnerInfos":[],"msg":"aggr-partner-info)pin"
      R"pin(-list","msg_id":3})pin",
      R"pin(ok {"PartnerInfos":[{"PartnerAggrNetStatus":"NetConnected","PartnerAggrState":"Listen","Se)pin"
      R"pin(lf":{"Id":"a","Type":"Abonent"}},{"PartnerAggrNetStatus":"NetDisconnected","PartnerAggrSta)pin"
      R"pin(te":"Off","Self":{"Id":"","Type":"Abonent"}}],"msg":"aggr-partner-info-list","msg_id":3})pin",
      R"pin(throws {"PartnerInfos":[{"PartnerAggrNetStatus":"NetConnected","PartnerAggrState":"Listen")pin"
      R"pin(,"Self":{"Id":"a","Type":"Abonent"}},{"PartnerAggrNetStatus":"NetDisconnected","PartnerAgg)pin"
      R"pin(rState":"Off","Self":{"Id":"","Type":"Abonent"}}],"msg":"aggr-partner-info-list","msg_id":)pin"
      R"pin(3})pin"}},
    {"req-aggr-partner-info-list",
     ReadMessage<NC::JsonMsgReqAggrPartnerInfoList>,
     R"({"msg":"req-aggr-partner-info-list","msg_id":3,"QueriedAbonents":[)" REF("a", "Abonent") R"(,)" REF(
         "g", "Group") "]}",
     {R"pin(ok {"QueriedAbonents":[{"Id":"a","Type":"Abonent"},{"Id":"g","Type":"Group"}],"msg":"req-a)pin"
      R"pin(ggr-partner-info-list","msg_id":3})pin",
      R"pin(ok {"msg":"req-aggr-partner-info-list","msg_id":1})pin",
      R"pin(error(JsonMsgReqAggrPartnerInfoList::Deserialize() error) {"msg":"req-aggr-partner-info-li)pin"
      R"pin(st","msg_id":3})pin",
      R"pin(ok {"QueriedAbonents":[{"Id":"a","Type":"Abonent"},{"Id":"g","Type":"Group"}],"msg":"req-a)pin"
      R"pin(ggr-partner-info-list","msg_id":3})pin",
      R"pin(throws {"QueriedAbonents":[{"Id":"a","Type":"Abonent"},{"Id":"g","Type":"Group"}],"msg":"r)pin"
      R"pin(eq-aggr-partner-info-list","msg_id":3})pin"}},
    {"dect-unit-presence",
     ReadMessage<NC::JsonMsgDectUnitPresence>,
     R"({"msg":"dect-unit-presence","msg_id":3,"dect-unit-presences":[{"dect-unit-type":"VQ536N",)"
     R"("dect-unit-id":"u-1","channel-num":2},{"channel-num":-1}]})",
     {R"pin(ok {"dect-unit-presences":[{"channel-num":2,"dect-unit-id":"u-1","dect-unit-type":"VQ536N")pin"
      R"pin(},{"channel-num":0,"dect-unit-id":"","dect-unit-type":"VQ536"}],"msg":"dect-unit-presence")pin"
      R"pin(,"msg_id":3})pin",
      R"pin(ok {"dect-unit-presences":[],"msg":"dect-unit-presence","msg_id":1})pin",
      R"pin(ok {"dect-unit-presences":[],"msg":"dect-unit-presence","msg_id":3})pin",
      R"pin(ok {"dect-unit-presences":[{"channel-num":2,"dect-unit-id":"u-1","dect-unit-type":"VQ536N")pin"
      R"pin(},{"channel-num":0,"dect-unit-id":"","dect-unit-type":"VQ536"}],"msg":"dect-unit-presence")pin"
      R"pin(,"msg_id":3})pin",
      R"pin(throws {"dect-unit-presences":[{"channel-num":2,"dect-unit-id":"u-1","dect-unit-type":"VQ5)pin"
      R"pin(36N"},{"channel-num":0,"dect-unit-id":"","dect-unit-type":"VQ536"}],"msg":"dect-unit-prese)pin"
      R"pin(nce","msg_id":3})pin"}},
    {"dect-registration-mode-change",
     ReadMessage<NC::JsonMsgDectRegistrationMode>,
     R"({"msg":"dect-registration-mode-change","msg_id":3,"dect-registration-mode":"Direct","dect-number":-3})",
     {R"pin(ok {"dect-number":4294967293,"dect-registration-mode":"Direct","msg":"dect-registration-mo)pin"
      R"pin(de-change","msg_id":3})pin",
      R"pin(ok {"dect-number":0,"dect-registration-mode":"Roaming","msg":"dect-registration-mode-chang)pin"
      R"pin(e","msg_id":1})pin",
      R"pin(ok {"dect-number":0,"dect-registration-mode":"Roaming","msg":"dect-registration-mode-chang)pin"
      R"pin(e","msg_id":3})pin",
      R"pin(ok {"dect-number":4294967293,"dect-registration-mode":"Roaming","msg":"dect-registration-m)pin"
      R"pin(ode-change","msg_id":3})pin",
      R"pin(throws {"dect-number":4294967293,"dect-registration-mode":"Direct","msg":"dect-registratio)pin"
      R"pin(n-mode-change","msg_id":3})pin"}},
    {"dect-unit-call-state",
     ReadMessage<NC::JsonMsgDectUnitButtonEvent>,
     R"({"msg":"dect-unit-call-state","msg_id":3,"dect-unit-id":"u-1","action":2,"button-number":-4})",
     {R"pin(ok {"action":2,"button-number":4294967292,"dect-unit-id":"u-1","msg":"dect-unit-call-state)pin"
      R"pin(","msg_id":3})pin",
      R"pin(ok {"action":0,"button-number":0,"dect-unit-id":"","msg":"dect-unit-call-state","msg_id":1)pin"
      R"pin(})pin",
      R"pin(ok {"action":0,"button-number":0,"dect-unit-id":"?","msg":"dect-unit-call-state","msg_id":)pin"
      R"pin(3})pin",
      R"pin(ok {"action":2,"button-number":4294967292,"dect-unit-id":"","msg":"dect-unit-call-state",")pin"
      R"pin(msg_id":3})pin",
      R"pin(throws {"action":2,"button-number":4294967292,"dect-unit-id":"u-1","msg":"dect-unit-call-s)pin"
      R"pin(tate","msg_id":3})pin"}},
    {"dect-partner-info-list",
     ReadMessage<NC::JsonMsgDectPartnerInfoList>,
     R"({"msg":"dect-partner-info-list","msg_id":3,"DectUnitId":"u-1","PartnerInfos":[{"PartnerInfo":)" ABONENT_INFO
     R"(,"SelfIntercomState":)" ICOM_STATE R"(,"NetworkState":"NetConnected"},{}]})",
     {R"pin(ok {"DectUnitId":"u-1","PartnerInfos":[{"NetworkState":"NetConnected","PartnerInfo":{"Caps)pin"
      R"pin(":"WithControl","CellType":"Enforced","DesktopSystemName":"Linux","DevType":"VQ534","Name")pin"
      R"pin(:"Пульт","Ref":{"Id":"a-1","Type":"Group"},"SipStatus":"Online"},"PartnerIntercomState":{")pin"
      R"pin(ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Def)pin"
      R"pin(ault","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent")pin"
      R"pin(,"VoxMode":"ListenDialog"},"SelfIntercomState":{"ConnectState":"Listen","DialogMode":"Tapp)pin"
      R"pin(ingDialog","OperationMode":"ListenTapDialog","Role":"Master","SpeakControlMode":"Hold","St)pin"
      R"pin(ateControlMode":"Classic","TapMode":"TapOut","VoxMode":"OffDialog"}},{"NetworkState":"NetD)pin"
      R"pin(isconnected","PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None",)pin"
      R"pin("Name":"","Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"ConnectState":"Off",")pin"
      R"pin(DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControlMo)pin"
      R"pin(de":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDia)pin"
      R"pin(log"},"SelfIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationM)pin"
      R"pin(ode":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Cla)pin"
      R"pin(ssic","TapMode":"TapAbonent","VoxMode":"ListenDialog"}}],"msg":"dect-partner-info-list","m)pin"
      R"pin(sg_id":3})pin",
      R"pin(ok {"DectUnitId":"","PartnerInfos":[],"msg":"dect-partner-info-list","msg_id":1})pin",
      R"pin(ok {"DectUnitId":"?","PartnerInfos":[],"msg":"dect-partner-info-list","msg_id":3})pin",
      R"pin(ok {"DectUnitId":"","PartnerInfos":[{"NetworkState":"NetConnected","PartnerInfo":{"Caps":")pin"
      R"pin(WithControl","CellType":"Enforced","DesktopSystemName":"Linux","DevType":"VQ534","Name":"П)pin"
      R"pin(ульт","Ref":{"Id":"a-1","Type":"Group"},"SipStatus":"Online"},"PartnerIntercomState":{"Con)pin"
      R"pin(nectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Defaul)pin"
      R"pin(t","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","V)pin"
      R"pin(oxMode":"ListenDialog"},"SelfIntercomState":{"ConnectState":"Listen","DialogMode":"Tapping)pin"
      R"pin(Dialog","OperationMode":"ListenTapDialog","Role":"Master","SpeakControlMode":"Hold","State)pin"
      R"pin(ControlMode":"Classic","TapMode":"TapOut","VoxMode":"OffDialog"}},{"NetworkState":"NetDisc)pin"
      R"pin(onnected","PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Na)pin"
      R"pin(me":"","Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"ConnectState":"Off","Dia)pin"
      R"pin(logMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControlMode")pin"
      R"pin(:"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog)pin"
      R"pin("},"SelfIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode)pin"
      R"pin(":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classi)pin"
      R"pin(c","TapMode":"TapAbonent","VoxMode":"ListenDialog"}}],"msg":"dect-partner-info-list","msg_)pin"
      R"pin(id":3})pin",
      R"pin(throws {"DectUnitId":"u-1","PartnerInfos":[{"NetworkState":"NetConnected","PartnerInfo":{")pin"
      R"pin(Caps":"WithControl","CellType":"Enforced","DesktopSystemName":"Linux","DevType":"VQ534","N)pin"
      R"pin(ame":"Пульт","Ref":{"Id":"a-1","Type":"Group"},"SipStatus":"Online"},"PartnerIntercomState)pin"
      R"pin(":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":)pin"
      R"pin("Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbon)pin"
      R"pin(ent","VoxMode":"ListenDialog"},"SelfIntercomState":{"ConnectState":"Listen","DialogMode":")pin"
      R"pin(TappingDialog","OperationMode":"ListenTapDialog","Role":"Master","SpeakControlMode":"Hold")pin"
      R"pin(,"StateControlMode":"Classic","TapMode":"TapOut","VoxMode":"OffDialog"}},{"NetworkState":")pin"
      R"pin(NetDisconnected","PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"No)pin"
      R"pin(ne","Name":"","Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"ConnectState":"Of)pin"
      R"pin(f","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakContr)pin"
      R"pin(olMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"Liste)pin"
      R"pin(nDialog"},"SelfIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","Operat)pin"
      R"pin(ionMode":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":)pin"
      R"pin("Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog"}}],"msg":"dect-partner-info-list)pin"
      R"pin(","msg_id":3})pin"}},
    {"dect-abonent-own-name",
     ReadMessage<NC::JsonMsgDectAbonentOwnName>,
     R"({"msg":"dect-abonent-own-name","msg_id":3,"DectUnitId":"u-1","DectAbonentName":"Handset"})",
     {R"pin(ok {"DectAbonentName":"Handset","DectUnitId":"u-1","msg":"dect-abonent-own-name","msg_id":)pin"
      R"pin(3})pin",
      R"pin(ok {"DectAbonentName":"","DectUnitId":"","msg":"dect-abonent-own-name","msg_id":1})pin",
      R"pin(ok {"DectAbonentName":"?","DectUnitId":"?","msg":"dect-abonent-own-name","msg_id":3})pin",
      R"pin(ok {"DectAbonentName":"","DectUnitId":"","msg":"dect-abonent-own-name","msg_id":3})pin",
      R"pin(throws {"DectAbonentName":"Handset","DectUnitId":"u-1","msg":"dect-abonent-own-name","msg_)pin"
      R"pin(id":3})pin"}},
    {"dect-abonent-roaming-parameters",
     ReadMessage<NC::JsonMsgDectAbonentRoamingParam>,
     R"({"msg":"dect-abonent-roaming-parameters","msg_id":3,"DectUnitId":"u-1","DectRoamingParam":{)"
     R"("RssiThrTxPowerOn":1,"RssiForConnect":2,"RssiForTimeSlot":3,"RssiMinForSearch":4,)"
     R"("ThrNonSyncForSearch":5,"AcrcThrForSearch":6,"XcrcThrForSearch":7,"ZThrForSearch":8,)"
     R"("ThrNonSyncForReconnect":9,"AcrcThrForReconnect":10,"XcrcThrForReconnect":11,)"
     R"("RssiValDiffForConnect":12,"CtrlOptions":13,"CtrlOfThreshold":-14,"TimeoutAfterSuccess":15,)"
     R"("TimeoutAfterFailure":16,"ThrUnackForSearch":17,"ThrUnackForReconnect":18}})",
     {R"pin(ok {"DectRoamingParam":{"AcrcThrForReconnect":10,"AcrcThrForSearch":6,"CtrlOfThreshold":42)pin"
      R"pin(94967282,"CtrlOptions":13,"RssiForConnect":2,"RssiForTimeSlot":3,"RssiMinForSearch":4,"Rss)pin"
      R"pin(iThrTxPowerOn":1,"RssiValDiffForConnect":12,"ThrNonSyncForReconnect":9,"ThrNonSyncForSearc)pin"
      R"pin(h":5,"ThrUnackForReconnect":18,"ThrUnackForSearch":17,"TimeoutAfterFailure":16,"TimeoutAft)pin"
      R"pin(erSuccess":15,"XcrcThrForReconnect":11,"XcrcThrForSearch":7,"ZThrForSearch":8},"DectUnitId)pin"
      R"pin(":"u-1","msg":"dect-abonent-roaming-parameters","msg_id":3})pin",
      R"pin(ok {"DectRoamingParam":{"AcrcThrForReconnect":10,"AcrcThrForSearch":6,"CtrlOfThreshold":42)pin"
      R"pin(94967282,"CtrlOptions":13,"RssiForConnect":2,"RssiForTimeSlot":3,"RssiMinForSearch":4,"Rss)pin"
      R"pin(iThrTxPowerOn":1,"RssiValDiffForConnect":12,"ThrNonSyncForReconnect":9,"ThrNonSyncForSearc)pin"
      R"pin(h":5,"ThrUnackForReconnect":18,"ThrUnackForSearch":17,"TimeoutAfterFailure":16,"TimeoutAft)pin"
      R"pin(erSuccess":15,"XcrcThrForReconnect":11,"XcrcThrForSearch":7,"ZThrForSearch":8},"DectUnitId)pin"
      R"pin(":"","msg":"dect-abonent-roaming-parameters","msg_id":1})pin",
      R"pin(ok {"DectRoamingParam":{"AcrcThrForReconnect":0,"AcrcThrForSearch":0,"CtrlOfThreshold":0,")pin"
      R"pin(CtrlOptions":0,"RssiForConnect":0,"RssiForTimeSlot":0,"RssiMinForSearch":0,"RssiThrTxPower)pin"
      R"pin(On":0,"RssiValDiffForConnect":0,"ThrNonSyncForReconnect":0,"ThrNonSyncForSearch":0,"ThrUna)pin"
      R"pin(ckForReconnect":0,"ThrUnackForSearch":0,"TimeoutAfterFailure":0,"TimeoutAfterSuccess":0,"X)pin"
      R"pin(crcThrForReconnect":0,"XcrcThrForSearch":0,"ZThrForSearch":0},"DectUnitId":"?","msg":"dect)pin"
      R"pin(-abonent-roaming-parameters","msg_id":3})pin",
      R"pin(ok {"DectRoamingParam":{"AcrcThrForReconnect":10,"AcrcThrForSearch":6,"CtrlOfThreshold":42)pin"
      R"pin(94967282,"CtrlOptions":13,"RssiForConnect":2,"RssiForTimeSlot":3,"RssiMinForSearch":4,"Rss)pin"
      R"pin(iThrTxPowerOn":1,"RssiValDiffForConnect":12,"ThrNonSyncForReconnect":9,"ThrNonSyncForSearc)pin"
      R"pin(h":5,"ThrUnackForReconnect":18,"ThrUnackForSearch":17,"TimeoutAfterFailure":16,"TimeoutAft)pin"
      R"pin(erSuccess":15,"XcrcThrForReconnect":11,"XcrcThrForSearch":7,"ZThrForSearch":8},"DectUnitId)pin"
      R"pin(":"","msg":"dect-abonent-roaming-parameters","msg_id":3})pin",
      R"pin(throws {"DectRoamingParam":{"AcrcThrForReconnect":10,"AcrcThrForSearch":6,"CtrlOfThreshold)pin"
      R"pin(":4294967282,"CtrlOptions":13,"RssiForConnect":2,"RssiForTimeSlot":3,"RssiMinForSearch":4,)pin"
      R"pin("RssiThrTxPowerOn":1,"RssiValDiffForConnect":12,"ThrNonSyncForReconnect":9,"ThrNonSyncForS)pin"
      R"pin(earch":5,"ThrUnackForReconnect":18,"ThrUnackForSearch":17,"TimeoutAfterFailure":16,"Timeou)pin"
      R"pin(tAfterSuccess":15,"XcrcThrForReconnect":11,"XcrcThrForSearch":7,"ZThrForSearch":8},"DectUn)pin"
      R"pin(itId":"u-1","msg":"dect-abonent-roaming-parameters","msg_id":3})pin"}},
    {"dect-unregistration",
     ReadMessage<NC::JsonMsgDectUnregistration>,
     R"({"msg":"dect-unregistration","msg_id":3,"Infos":[{"UnitId":"u-1","ChannelNum":3},{"UnitId":5}]})",
     {R"pin(ok {"Infos":[{"ChannelNum":3,"UnitId":"u-1"},{"ChannelNum":0,"UnitId":""}],"msg":"dect-unr)pin"
      R"pin(egistration","msg_id":3})pin",
      R"pin(ok {"Infos":[],"msg":"dect-unregistration","msg_id":1})pin",
      R"pin(ok {"Infos":[],"msg":"dect-unregistration","msg_id":3})pin",
      R"pin(ok {"Infos":[{"ChannelNum":3,"UnitId":"u-1"},{"ChannelNum":0,"UnitId":""}],"msg":"dect-unr)pin"
      R"pin(egistration","msg_id":3})pin",
      R"pin(throws {"Infos":[{"ChannelNum":3,"UnitId":"u-1"},{"ChannelNum":0,"UnitId":""}],"msg":"dect)pin"
      R"pin(-unregistration","msg_id":3})pin"}},
    {"req-trunk-config",
     ReadMessage<NC::JsonMsgReqTrunkConfig>,
     R"({"msg":"req-trunk-config","msg_id":3,"TrunkId":"t-1","Role":"Partner"})",
     {R"pin(ok {"Role":"Partner","TrunkId":"t-1","msg":"req-trunk-config","msg_id":3})pin",
      R"pin(ok {"Role":"Unknown","TrunkId":"","msg":"req-trunk-config","msg_id":1})pin",
      R"pin(ok {"Role":"Master","TrunkId":"?","msg":"req-trunk-config","msg_id":3})pin",
      R"pin(ok {"Role":"Unknown","TrunkId":"","msg":"req-trunk-config","msg_id":3})pin",
      R"pin(throws {"Role":"Partner","TrunkId":"t-1","msg":"req-trunk-config","msg_id":3})pin"}},
    {"req-trunk-prx-connections",
     ReadMessage<NC::JsonMsgReqTrunkProxyConnections>,
     R"({"msg":"req-trunk-prx-connections","msg_id":3,"TrunkId":"t-1","Role":"Master"})",
     {R"pin(ok {"Role":"Master","TrunkId":"t-1","msg":"req-trunk-prx-connections","msg_id":3})pin",
      R"pin(ok {"Role":"Unknown","TrunkId":"","msg":"req-trunk-prx-connections","msg_id":1})pin",
      R"pin(ok {"Role":"Master","TrunkId":"?","msg":"req-trunk-prx-connections","msg_id":3})pin",
      R"pin(ok {"Role":"Unknown","TrunkId":"","msg":"req-trunk-prx-connections","msg_id":3})pin",
      R"pin(throws {"Role":"Master","TrunkId":"t-1","msg":"req-trunk-prx-connections","msg_id":3})pin"}},
    {"trunk-prx-connections",
     ReadMessage<NC::JsonMsgTrunkProxyConnections>,
     R"({"msg":"trunk-prx-connections","msg_id":3,"TrunkId":"t-1","Role":"Partner","Connections":[)"
     R"({"TrunkAboIoNum":2,"ProxyAbonentInfo":{"Info":)" ABONENT_INFO R"(,"NetStatus":"NetConnected"},)"
     R"("PartnerRefs":[)" REF("a", "Abonent") R"(]},{"TrunkAboIoNum":3}]})",
     {R"pin(ok {"Connections":[{"PartnerRefs":[{"Id":"a","Type":"Abonent"}],"ProxyAbonentInfo":{"IcomS)pin"
      R"pin(tate":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Ro)pin"
      R"pin(le":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"Tap)pin"
      R"pin(Abonent","VoxMode":"ListenDialog"},"Info":{"Caps":"WithControl","CellType":"Enforced","Des)pin"
      R"pin(ktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Group"})pin"
      R"pin(,"SipStatus":"Online"},"IsIgnoringConnection":false,"NetStatus":"NetConnected"},"TrunkAboI)pin"
      R"pin(oNum":2},{"PartnerRefs":[],"ProxyAbonentInfo":{"IcomState":{"ConnectState":"Off","DialogMo)pin"
      R"pin(de":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControlMode":"Una)pin"
      R"pin(vailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"I)pin"
      R"pin(nfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","Ref":{"Id":)pin"
      R"pin("","Type":"Abonent"}},"IsIgnoringConnection":false,"NetStatus":"NetDisconnected"},"TrunkAb)pin"
      R"pin(oIoNum":3}],"Role":"Partner","TrunkId":"t-1","msg":"trunk-prx-connections","msg_id":3})pin",
      R"pin(ok {"Connections":[],"Role":"Unknown","TrunkId":"","msg":"trunk-prx-connections","msg_id":)pin"
      R"pin(1})pin",
      R"pin(ok {"Connections":[],"Role":"Master","TrunkId":"?","msg":"trunk-prx-connections","msg_id":)pin"
      R"pin(3})pin",
      R"pin(ok {"Connections":[{"PartnerRefs":[{"Id":"a","Type":"Abonent"}],"ProxyAbonentInfo":{"IcomS)pin"
      R"pin(tate":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Ro)pin"
      R"pin(le":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"Tap)pin"
      R"pin(Abonent","VoxMode":"ListenDialog"},"Info":{"Caps":"WithControl","CellType":"Enforced","Des)pin"
      R"pin(ktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Group"})pin"
      R"pin(,"SipStatus":"Online"},"IsIgnoringConnection":false,"NetStatus":"NetConnected"},"TrunkAboI)pin"
      R"pin(oNum":2},{"PartnerRefs":[],"ProxyAbonentInfo":{"IcomState":{"ConnectState":"Off","DialogMo)pin"
      R"pin(de":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControlMode":"Una)pin"
      R"pin(vailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"I)pin"
      R"pin(nfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","Ref":{"Id":)pin"
      R"pin("","Type":"Abonent"}},"IsIgnoringConnection":false,"NetStatus":"NetDisconnected"},"TrunkAb)pin"
      R"pin(oIoNum":3}],"Role":"Unknown","TrunkId":"","msg":"trunk-prx-connections","msg_id":3})pin",
      R"pin(throws {"Connections":[{"PartnerRefs":[{"Id":"a","Type":"Abonent"}],"ProxyAbonentInfo":{"I)pin"
      R"pin(comState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff")pin"
      R"pin(,"Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":)pin"
      R"pin("TapAbonent","VoxMode":"ListenDialog"},"Info":{"Caps":"WithControl","CellType":"Enforced",)pin"
      R"pin("DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Gro)pin"
      R"pin(up"},"SipStatus":"Online"},"IsIgnoringConnection":false,"NetStatus":"NetConnected"},"Trunk)pin"
      R"pin(AboIoNum":2},{"PartnerRefs":[],"ProxyAbonentInfo":{"IcomState":{"ConnectState":"Off","Dial)pin"
      R"pin(ogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControlMode":)pin"
      R"pin("Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog")pin"
      R"pin(},"Info":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","Ref":{")pin"
      R"pin(Id":"","Type":"Abonent"}},"IsIgnoringConnection":false,"NetStatus":"NetDisconnected"},"Tru)pin"
      R"pin(nkAboIoNum":3}],"Role":"Partner","TrunkId":"t-1","msg":"trunk-prx-connections","msg_id":3})pin"}},
    {"trunk-prx-connections-update",
     ReadMessage<NC::JsonMsgTrunkProxyConnectionsUpdate>,
     R"({"msg":"trunk-prx-connections-update","msg_id":3,"TrunkId":"t-1","Role":"Partner","Connections":[)"
     R"({"TrunkAboIoNum":2}],"DeletedConnections":[{"TrunkAboIoNum":4,"ProxyAbonentRef":)" REF(
         "p", "Group") R"(,)"
                       R"("PartnerRefs":[)" REF("a", "Abonent") R"(]}]})",
     {R"pin(ok {"Connections":[{"PartnerRefs":[],"ProxyAbonentInfo":{"IcomState":{"ConnectState":"Off")pin"
      R"pin(,"DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControl)pin"
      R"pin(Mode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenD)pin"
      R"pin(ialog"},"Info":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","R)pin"
      R"pin(ef":{"Id":"","Type":"Abonent"}},"IsIgnoringConnection":false,"NetStatus":"NetDisconnected")pin"
      R"pin(},"TrunkAboIoNum":2}],"DeletedConnections":[{"PartnerRefs":[{"Id":"a","Type":"Abonent"}],")pin"
      R"pin(ProxyAbonentRef":{"Id":"p","Type":"Group"},"TrunkAboIoNum":4}],"Role":"Partner","TrunkId":)pin"
      R"pin("t-1","msg":"trunk-prx-connections-update","msg_id":3})pin",
      R"pin(ok {"Connections":[],"DeletedConnections":[],"Role":"Unknown","TrunkId":"","msg":"trunk-pr)pin"
      R"pin(x-connections-update","msg_id":1})pin",
      R"pin(ok {"Connections":[],"DeletedConnections":[],"Role":"Master","TrunkId":"?","msg":"trunk-pr)pin"
      R"pin(x-connections-update","msg_id":3})pin",
      R"pin(ok {"Connections":[{"PartnerRefs":[],"ProxyAbonentInfo":{"IcomState":{"ConnectState":"Off")pin"
      R"pin(,"DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControl)pin"
      R"pin(Mode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenD)pin"
      R"pin(ialog"},"Info":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","R)pin"
      R"pin(ef":{"Id":"","Type":"Abonent"}},"IsIgnoringConnection":false,"NetStatus":"NetDisconnected")pin"
      R"pin(},"TrunkAboIoNum":2}],"DeletedConnections":[{"PartnerRefs":[{"Id":"a","Type":"Abonent"}],")pin"
      R"pin(ProxyAbonentRef":{"Id":"p","Type":"Group"},"TrunkAboIoNum":4}],"Role":"Unknown","TrunkId":)pin"
      R"pin("","msg":"trunk-prx-connections-update","msg_id":3})pin",
      R"pin(throws {"Connections":[{"PartnerRefs":[],"ProxyAbonentInfo":{"IcomState":{"ConnectState":")pin"
      R"pin(Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakCon)pin"
      R"pin(trolMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"Lis)pin"
      R"pin(tenDialog"},"Info":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":")pin"
      R"pin(","Ref":{"Id":"","Type":"Abonent"}},"IsIgnoringConnection":false,"NetStatus":"NetDisconnec)pin"
      R"pin(ted"},"TrunkAboIoNum":2}],"DeletedConnections":[{"PartnerRefs":[{"Id":"a","Type":"Abonent")pin"
      R"pin(}],"ProxyAbonentRef":{"Id":"p","Type":"Group"},"TrunkAboIoNum":4}],"Role":"Partner","Trunk)pin"
      R"pin(Id":"t-1","msg":"trunk-prx-connections-update","msg_id":3})pin"}},
    {"server_mode",
     ReadMessage<NC::Core::JsonMsgServerMode>,
     R"({"msg":"server_mode","msg_id":3,"Mode":2,"RedundancyRole":1})",
     {R"pin(ok {"Mode":2,"RedundancyRole":1,"msg":"server_mode","msg_id":3})pin",
      R"pin(ok {"Mode":0,"RedundancyRole":0,"msg":"server_mode","msg_id":1})pin",
      R"pin(ok {"Mode":0,"RedundancyRole":0,"msg":"server_mode","msg_id":3})pin",
      R"pin(ok {"Mode":2,"RedundancyRole":1,"msg":"server_mode","msg_id":3})pin",
      R"pin(throws {"Mode":2,"RedundancyRole":1,"msg":"server_mode","msg_id":3})pin"}},
    {"connections_state",
     ReadMessage<NC::Core::JsonMsgConnectState>,
     R"({"msg":"connections_state","msg_id":3,"ConnectionStateA1":1,"ConnectionStateA2":-1,)"
     R"("ConnectionStateB1":2,"ConnectionStateB2":3})",
     {R"pin(ok {"ConnectionStateA1":1,"ConnectionStateA2":4294967295,"ConnectionStateB1":2,"Connection)pin"
      R"pin(StateB2":3,"msg":"connections_state","msg_id":3})pin",
      R"pin(ok {"ConnectionStateA1":0,"ConnectionStateA2":0,"ConnectionStateB1":0,"ConnectionStateB2":)pin"
      R"pin(0,"msg":"connections_state","msg_id":1})pin",
      R"pin(ok {"ConnectionStateA1":0,"ConnectionStateA2":0,"ConnectionStateB1":0,"ConnectionStateB2":)pin"
      R"pin(0,"msg":"connections_state","msg_id":3})pin",
      R"pin(ok {"ConnectionStateA1":1,"ConnectionStateA2":4294967295,"ConnectionStateB1":2,"Connection)pin"
      R"pin(StateB2":3,"msg":"connections_state","msg_id":3})pin",
      R"pin(throws {"ConnectionStateA1":1,"ConnectionStateA2":4294967295,"ConnectionStateB1":2,"Connec)pin"
      R"pin(tionStateB2":3,"msg":"connections_state","msg_id":3})pin"}},
    {"btn",
     ReadMessage<NC::JsonMsgButtonEvent>,
     R"({"msg":"btn","msg_id":3,"btn_id":12,"direction_id":-1,"action":2,"device_id":"dev-7"})",
     {R"pin(ok {"action":2,"btn_id":12,"device_id":"dev-7","direction_id":4294967295,"msg":"btn","msg_)pin"
      R"pin(id":3})pin",
      R"pin(ok {"action":0,"btn_id":0,"direction_id":0,"msg":"btn","msg_id":1})pin",
      R"pin(ok {"action":0,"btn_id":0,"device_id":"?","direction_id":0,"msg":"btn","msg_id":3})pin",
      R"pin(ok {"action":2,"btn_id":12,"direction_id":4294967295,"msg":"btn","msg_id":3})pin",
      R"pin(throws {"action":2,"btn_id":12,"device_id":"dev-7","direction_id":4294967295,"msg":"btn",")pin"
      R"pin(msg_id":3})pin"}},
    {"led",
     ReadMessage<NC::JsonMsgLed>,
     R"({"msg":"led","msg_id":3,"led_id":4,"red":255,"green":300,"blue":1})",
     {R"pin(ok {"blue":1,"green":44,"led_id":4,"msg":"led","msg_id":3,"red":255})pin",
      R"pin(ok {"blue":0,"green":0,"led_id":0,"msg":"led","msg_id":1,"red":0})pin",
      R"pin(ok {"blue":0,"green":0,"led_id":0,"msg":"led","msg_id":3,"red":0})pin",
      R"pin(ok {"blue":1,"green":44,"led_id":4,"msg":"led","msg_id":3,"red":255})pin",
      R"pin(throws {"blue":1,"green":44,"led_id":4,"msg":"led","msg_id":3,"red":255})pin"}},
    {"screen",
     ReadMessage<NC::JsonMsgScreen>,
     R"({"msg":"screen","msg_id":3,"screen_id":2,"x":-10,"y":20,"width":800,"height":480,"device_id":"d"})",
     {R"pin(ok {"device_id":"d","height":480,"msg":"screen","msg_id":3,"screen_id":2,"width":800,"x":0)pin"
      R"pin(,"y":20})pin",
      R"pin(ok {"height":0,"msg":"screen","msg_id":1,"screen_id":0,"width":0,"x":0,"y":0})pin",
      R"pin(ok {"device_id":"?","height":0,"msg":"screen","msg_id":3,"screen_id":0,"width":0,"x":0,"y")pin"
      R"pin(:0})pin",
      R"pin(ok {"height":480,"msg":"screen","msg_id":3,"screen_id":2,"width":800,"x":0,"y":20})pin",
      R"pin(throws {"device_id":"d","height":480,"msg":"screen","msg_id":3,"screen_id":2,"width":800,")pin"
      R"pin(x":0,"y":20})pin"}},
    {"partner-info-list",
     ReadMessage<NC::JsonMsgPartnerInfoList>,
     R"({"msg":"partner-info-list","msg_id":3,"intercom_self_state":3,"intercom_partner_state":2.5})",
     {R"pin(ok {"intercom_partner_state":0,"intercom_self_state":3,"msg":"partner-info-list","msg_id":)pin"
      R"pin(3})pin",
      R"pin(ok {"intercom_partner_state":0,"intercom_self_state":0,"msg":"partner-info-list","msg_id":)pin"
      R"pin(1})pin",
      R"pin(ok {"intercom_partner_state":0,"intercom_self_state":0,"msg":"partner-info-list","msg_id":)pin"
      R"pin(3})pin",
      R"pin(ok {"intercom_partner_state":0,"intercom_self_state":3,"msg":"partner-info-list","msg_id":)pin"
      R"pin(3})pin",
      R"pin(throws {"intercom_partner_state":0,"intercom_self_state":3,"msg":"partner-info-list","msg_)pin"
      R"pin(id":3})pin"}},
};

// The results are compared as written-back text, so a change in a default, in the handling of a
// wrong type or in which keys are left out shows up as a difference in a row. Failed reads are
// pinned with the state they leave behind: a statistics read that throws has already dropped its
// three values, while a led read that throws still holds its colours. A deliberate change in
// reading therefore means editing the affected results, and a new message is covered once it has a
// row.
TEST(PinnedMessageReads, EachMessageReadsAsBeforeItsFieldTable) {
  // std::size follows the table, so added rows are checked without touching this call. The two
  // keys listed are the envelope's; the results for mistyped items still show msg_id 3, so these
  // stay as they were in the full text. The envelope passed next names its message "any", yet the
  // second results show the message's own name with msg_id 1: reading takes the number from the
  // text but neither adopts nor rejects a foreign name.
  IntercomTest::CheckPinnedReads(kMessages, std::size(kMessages), {L"msg", L"msg_id"},
                                 IntercomTest::Json(R"({"msg":"any","msg_id":1})"));
}

}  // namespace
