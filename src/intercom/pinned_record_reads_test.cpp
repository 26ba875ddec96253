// How each intercom record reads a text, pinned as read before its fields moved into a table: a
// full text, an empty one, mistyped and unknown items and a value that is no object.

#include <gtest/gtest.h>

#include "intercom/abonent_info.h"
#include "intercom/common_records.h"
#include "intercom/conversation_info.h"
#include "intercom/core_client_records.h"
#include "intercom/payload_records.h"
#include "intercom/sip_records.h"
#include "intercom_testing/pinned_reads.h"

namespace {

using namespace CorvaneCommon;
using namespace Corvane::Core;
using IntercomTest::PinnedRead;
using IntercomTest::ReadRecord;

// Each entry holds a label, a reader, a full text and five results, in the order given at the top
// of the file. A result starts with true, false or throws, then shows the record as it stands
// after the read. The later reads land on a record that still holds the full text's values, so
// leftovers are visible: an empty object resets the SlotType of PageSlotInfo to Permanent but
// keeps Slots at [3,11]. Adjacent literals join with nothing between them, so a result may be cut
// inside a word, as in "Di" and "sabled".
const PinnedRead kRecords[] = {
    {"SipAbonentStatus",
     ReadRecord<SipAbonentStatus>,
     R"({"AbonentId":"sip-1","Active":true,"Status":"Online","ErrorStr":"none",)"
     R"("StartTime":"07:00","EndTime":"07:05"})",
     {R"pin(true {"AbonentId":"sip-1","Active":true,"EndTime":"07:05","ErrorStr":"none","StartTime":"0)pin"
      R"pin(7:00","Status":"Online"})pin",
      R"pin(true {"AbonentId":"","Active":false,"EndTime":"","ErrorStr":"","StartTime":"","Status":"Di)pin"
      R"pin(sabled"})pin",
      R"pin(true {"AbonentId":"?","Active":false,"EndTime":"?","ErrorStr":"?","StartTime":"?","Status")pin"
      R"pin(:"Disabled"})pin",
      R"pin(true {"AbonentId":"","Active":true,"EndTime":"","ErrorStr":"","StartTime":"","Status":"Dis)pin"
      R"pin(abled"})pin",
      R"pin(true {"AbonentId":"","Active":false,"EndTime":"","ErrorStr":"","StartTime":"","Status":"Di)pin"
      R"pin(sabled"})pin"}},
    {"SipAccountStatus",
     ReadRecord<SipAccountStatus>,
     R"({"AccountId":3,"AccountUri":"sip:100@pbx","RegStatus":"200 OK","Configured":true,"LastReason":"ok"})",
     {R"pin(true {"AccountId":3,"AccountUri":"sip:100@pbx","Configured":true,"LastReason":"ok","RegSta)pin"
      R"pin(tus":"200 OK"})pin",
      R"pin(true {"AccountId":-1,"AccountUri":"","Configured":false,"LastReason":"","RegStatus":""})pin",
      R"pin(true {"AccountId":-1,"AccountUri":"?","Configured":false,"LastReason":"?","RegStatus":"?"})pin",
      R"pin(true {"AccountId":3,"AccountUri":"","Configured":true,"LastReason":"","RegStatus":""})pin",
      R"pin(true {"AccountId":-1,"AccountUri":"","Configured":false,"LastReason":"","RegStatus":""})pin"}},
    {"SipCallStatus",
     ReadRecord<SipCallStatus>,
     R"({"CallId":7,"AccountId":3,"RemoteUri":"sip:200@pbx","CallerId":"200","DisplayName":"Desk",)"
     R"("CallState":"EARLY","Direction":"Incoming"})",
     {R"pin(true {"AccountId":3,"CallId":7,"CallState":"EARLY","CallerId":"200","Direction":"Incoming")pin"
      R"pin(,"DisplayName":"Desk","RemoteUri":"sip:200@pbx"})pin",
      R"pin(true {"AccountId":-1,"CallId":-1,"CallState":"NONE","CallerId":"","Direction":"","DisplayN)pin"
      R"pin(ame":"","RemoteUri":""})pin",
      R"pin(true {"AccountId":-1,"CallId":-1,"CallState":"NONE","CallerId":"?","Direction":"?","Displa)pin"
      R"pin(yName":"?","RemoteUri":"?"})pin",
      R"pin(true {"AccountId":3,"CallId":7,"CallState":"NONE","CallerId":"","Direction":"","DisplayNam)pin"
      R"pin(e":"","RemoteUri":""})pin",
      R"pin(true {"AccountId":-1,"CallId":-1,"CallState":"NONE","CallerId":"","Direction":"","DisplayN)pin"
      R"pin(ame":"","RemoteUri":""})pin"}},
    {"SipNumberInfo",
     ReadRecord<SipNumberInfo>,
     R"({"Number":"100","IsDefault":true})",
     {R"pin(true {"IsDefault":true,"Number":"100"})pin", R"pin(true {"IsDefault":false,"Number":""})pin",
      R"pin(true {"IsDefault":false,"Number":"?"})pin", R"pin(true {"IsDefault":true,"Number":""})pin",
      R"pin(true {"IsDefault":false,"Number":""})pin"}},
    {"CalledNumberInfo",
     ReadRecord<CalledNumberInfo>,
     R"({"Number":"200","SipDeviceId":"dev-1","SipAbonentId":"sip-1"})",
     {R"pin(true {"Number":"200","SipAbonentId":"sip-1","SipDeviceId":"dev-1"})pin",
      R"pin(true {"Number":"","SipAbonentId":"","SipDeviceId":""})pin",
      R"pin(true {"Number":"?","SipAbonentId":"?","SipDeviceId":"?"})pin",
      R"pin(true {"Number":"","SipAbonentId":"","SipDeviceId":""})pin",
      R"pin(true {"Number":"","SipAbonentId":"","SipDeviceId":""})pin"}},
    {"SipTransportInfo",
     ReadRecord<SipTransportInfo>,
     R"({"InternalKey":"k","InternalId":4,"UserName":"u","Port":5070,"PortRange":100,)"
     R"("BindAddress":"0.0.0.0","PublicAddress":"1.2.3.4","Type":"TCP","InternalInfo":"i"})",
     {R"pin(true {"BindAddress":"0.0.0.0","InternalId":4,"InternalInfo":"i","InternalKey":"k","Port":5)pin"
      R"pin(070,"PortRange":100,"PublicAddress":"1.2.3.4","Type":"TCP","UserName":"u"})pin",
      R"pin(true {"BindAddress":"","InternalId":-1,"InternalInfo":"","InternalKey":"","Port":5060,"Por)pin"
      R"pin(tRange":4000,"PublicAddress":"","Type":"UDP","UserName":""})pin",
      R"pin(true {"BindAddress":"?","InternalId":-1,"InternalInfo":"?","InternalKey":"?","Port":5060,")pin"
      R"pin(PortRange":4000,"PublicAddress":"?","Type":"UNSPECIFIED","UserName":"?"})pin",
      R"pin(true {"BindAddress":"","InternalId":4,"InternalInfo":"","InternalKey":"","Port":5070,"Port)pin"
      R"pin(Range":100,"PublicAddress":"","Type":"UDP","UserName":""})pin",
      R"pin(true {"BindAddress":"","InternalId":-1,"InternalInfo":"","InternalKey":"","Port":5060,"Por)pin"
      R"pin(tRange":4000,"PublicAddress":"","Type":"UDP","UserName":""})pin"}},
    {"SipTransportInfo with a range start",
     ReadRecord<SipTransportInfo>,
     R"({"InternalKey":"k","PortRange":100,"PortRangeStart":200})",
     {R"pin(true {"BindAddress":"","InternalId":-1,"InternalInfo":"","InternalKey":"k","Port":5060,"Po)pin"
      R"pin(rtRange":200,"PublicAddress":"","Type":"UDP","UserName":""})pin",
      R"pin(true {"BindAddress":"","InternalId":-1,"InternalInfo":"","InternalKey":"","Port":5060,"Por)pin"
      R"pin(tRange":4000,"PublicAddress":"","Type":"UDP","UserName":""})pin",
      R"pin(throws {"BindAddress":"","InternalId":-1,"InternalInfo":"","InternalKey":"?","Port":5060,")pin"
      R"pin(PortRange":200,"PublicAddress":"","Type":"UDP","UserName":""})pin",
      R"pin(true {"BindAddress":"","InternalId":-1,"InternalInfo":"","InternalKey":"","Port":5060,"Por)pin"
      R"pin(tRange":200,"PublicAddress":"","Type":"UDP","UserName":""})pin",
      R"pin(true {"BindAddress":"","InternalId":-1,"InternalInfo":"","InternalKey":"","Port":5060,"Por)pin"
      R"pin(tRange":4000,"PublicAddress":"","Type":"UDP","UserName":""})pin"}},
    {"AbonentSipStatusInfo",
     ReadRecord<AbonentSipStatusInfo>,
     R"({"SelfIndex":2,"Self":{"Id":"sip-1","Type":"Group"},"SipStatus":"Online"})",
     {R"pin(true {"Self":{"Id":"sip-1","Type":"Group"},"SelfIndex":2,"SipStatus":"Online"})pin",
      R"pin(true {"Self":{"Id":"","Type":"Abonent"},"SelfIndex":-1,"SipStatus":"Disabled"})pin",
      R"pin(true {"Self":{"Id":"","Type":"Abonent"},"SelfIndex":-1,"SipStatus":"Disabled"})pin",
      R"pin(true {"Self":{"Id":"sip-1","Type":"Group"},"SelfIndex":2,"SipStatus":"Disabled"})pin",
      R"pin(true {"Self":{"Id":"","Type":"Abonent"},"SelfIndex":-1,"SipStatus":"Disabled"})pin"}},
    {"SipAbonentSessionInfo",
     ReadRecord<SipAbonentSessionInfo>,
     R"({"Self":{"Id":"sip-1","Type":"Abonent"},"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,)"
     R"("Status":"Online"},"LastCallStatus":{"CallId":7,"CallState":"EARLY"},)"
     R"("LastAccountStatus":{"AccountId":3,"Configured":true}})",
     {R"pin(true {"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","ErrorStr":"","S)pin"
      R"pin(tartTime":"","Status":"Online"},"LastAccountStatus":{"AccountId":3,"AccountUri":"","Config)pin"
      R"pin(ured":true,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1,"CallId":7,"Ca)pin"
      R"pin(llState":"EARLY","CallerId":"","Direction":"","DisplayName":"","RemoteUri":""},"Self":{"Id)pin"
      R"pin(":"sip-1","Type":"Abonent"}})pin",
      R"pin(true {"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","ErrorStr":"","S)pin"
      R"pin(tartTime":"","Status":"Online"},"LastAccountStatus":{"AccountId":3,"AccountUri":"","Config)pin"
      R"pin(ured":true,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1,"CallId":7,"Ca)pin"
      R"pin(llState":"EARLY","CallerId":"","Direction":"","DisplayName":"","RemoteUri":""},"Self":{"Id)pin"
      R"pin(":"","Type":"Abonent"}})pin",
      R"pin(true {"LastAbonentStatus":{"AbonentId":"","Active":false,"EndTime":"","ErrorStr":"","Start)pin"
      R"pin(Time":"","Status":"Disabled"},"LastAccountStatus":{"AccountId":-1,"AccountUri":"","Configu)pin"
      R"pin(red":false,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1,"CallId":-1,"C)pin"
      R"pin(allState":"NONE","CallerId":"","Direction":"","DisplayName":"","RemoteUri":""},"Self":{"Id)pin"
      R"pin(":"","Type":"Abonent"}})pin",
      R"pin(true {"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","ErrorStr":"","S)pin"
      R"pin(tartTime":"","Status":"Online"},"LastAccountStatus":{"AccountId":3,"AccountUri":"","Config)pin"
      R"pin(ured":true,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1,"CallId":7,"Ca)pin"
      R"pin(llState":"EARLY","CallerId":"","Direction":"","DisplayName":"","RemoteUri":""},"Self":{"Id)pin"
      R"pin(":"sip-1","Type":"Abonent"}})pin",
      R"pin(true {"LastAbonentStatus":{"AbonentId":"sip-1","Active":true,"EndTime":"","ErrorStr":"","S)pin"
      R"pin(tartTime":"","Status":"Online"},"LastAccountStatus":{"AccountId":3,"AccountUri":"","Config)pin"
      R"pin(ured":true,"LastReason":"","RegStatus":""},"LastCallStatus":{"AccountId":-1,"CallId":7,"Ca)pin"
      R"pin(llState":"EARLY","CallerId":"","Direction":"","DisplayName":"","RemoteUri":""},"Self":{"Id)pin"
      R"pin(":"","Type":"Abonent"}})pin"}},
    {"Vq5xxPageInfo",
     ReadRecord<Vq5xxPageInfo>,
     R"({"Number":3,"Name":"Page 3"})",
     {R"pin(true {"Name":"Page 3","Number":3})pin", R"pin(true {"Name":"","Number":0})pin",
      R"pin(true {"Name":"?","Number":0})pin", R"pin(true {"Name":"","Number":3})pin",
      R"pin(true {"Name":"","Number":0})pin"}},
    {"CommutatorAbonentsRowState",
     ReadRecord<CommutatorAbonentsRowState>,
     R"({"SlotType":"Destination","SelectedPageNumber":2,"Pages":[{"Number":1,"Name":"P1"},)"
     R"({"Number":2,"Name":"P2"}]})",
     {R"pin(true {"Pages":[{"Name":"P1","Number":1},{"Name":"P2","Number":2}],"SelectedPageNumber":2,")pin"
      R"pin(SlotType":"Destination"})pin",
      R"pin(true {"SlotType":"Source"})pin", R"pin(true {"Pages":[],"SlotType":"Source"})pin",
      R"pin(true {"Pages":[{"Name":"P1","Number":1},{"Name":"P2","Number":2}],"SelectedPageNumber":2,")pin"
      R"pin(SlotType":"Source"})pin",
      R"pin(true {"SlotType":"Source"})pin"}},
    {"CommutatorAbonentSlotState",
     ReadRecord<CommutatorAbonentSlotState>,
     R"({"SlotType":"Destination","AbonentId":"a-1","NewSlot":4,"RemovedSlot":5})",
     {R"pin(true {"AbonentId":"a-1","NewSlot":4,"RemovedSlot":5,"SlotType":"Destination"})pin",
      R"pin(true {"AbonentId":"","SlotType":"Source"})pin",
      R"pin(true {"AbonentId":"?","SlotType":"Source"})pin",
      R"pin(true {"AbonentId":"","NewSlot":4,"RemovedSlot":5,"SlotType":"Source"})pin",
      R"pin(true {"AbonentId":"","SlotType":"Source"})pin"}},
    {"AbonentPair",
     ReadRecord<AbonentPair>,
     R"({"Source":{"Id":"a","Type":"Abonent"},"Destination":{"Id":"g","Type":"Group"}})",
     {R"pin(true {"Destination":{"Id":"g","Type":"Group"},"Source":{"Id":"a","Type":"Abonent"}})pin",
      R"pin(throws {"Destination":{"Id":"","Type":"Abonent"},"Source":{"Id":"","Type":"Abonent"}})pin",
      R"pin(true {"Destination":{"Id":"","Type":"Abonent"},"Source":{"Id":"","Type":"Abonent"}})pin",
      R"pin(true {"Destination":{"Id":"g","Type":"Group"},"Source":{"Id":"a","Type":"Abonent"}})pin",
      R"pin(throws {"Destination":{"Id":"","Type":"Abonent"},"Source":{"Id":"","Type":"Abonent"}})pin"}},
    {"IcomStateAndGain",
     ReadRecord<IcomStateAndGain>,
     R"({"IcomState":"Speak","OutGain":-2.5})",
     {R"pin(true {"IcomState":"Speak","OutGain":-2.5})pin", R"pin(true {"IcomState":"Off","OutGain":0.0})pin",
      R"pin(true {"IcomState":"Off","OutGain":0.0})pin", R"pin(true {"IcomState":"Off","OutGain":-2.5})pin",
      R"pin(true {"IcomState":"Off","OutGain":0.0})pin"}},
    {"ConversationSipAbonent",
     ReadRecord<ConversationSipAbonent>,
     R"({"DeviceId":"d","AbonentId":"a","Title":"t","Status":"Online"})",
     {R"pin(true {"AbonentId":"a","DeviceId":"d","Status":"Online","Title":"t"})pin",
      R"pin(true {"AbonentId":"","DeviceId":"","Status":"Disabled","Title":""})pin",
      R"pin(true {"AbonentId":"?","DeviceId":"?","Status":"Disabled","Title":"?"})pin",
      R"pin(true {"AbonentId":"","DeviceId":"","Status":"Disabled","Title":""})pin",
      R"pin(true {"AbonentId":"","DeviceId":"","Status":"Disabled","Title":""})pin"}},
    {"ClientRedundancyState",
     ReadRecord<ClientRedundancyState>,
     R"({"CurrentServer":"B","ServerState":"Active","NetworkIdx":12345678901})",
     {R"pin(true {"CurrentServer":"B","NetworkIdx":12345678901,"ServerState":"Active"})pin",
      R"pin(true {"CurrentServer":"A","NetworkIdx":0,"ServerState":"Inactive"})pin",
      R"pin(true {"CurrentServer":"A","NetworkIdx":0,"ServerState":"Inactive"})pin",
      R"pin(true {"CurrentServer":"A","NetworkIdx":12345678901,"ServerState":"Inactive"})pin",
      R"pin(true {"CurrentServer":"A","NetworkIdx":0,"ServerState":"Inactive"})pin"}},
    {"DeviceBoardInfo",
     ReadRecord<DeviceBoardInfo>,
     R"({"Serial":"s","Type":"Dante","Presence":true,"FirmwareVersion":"f","RFPI":"r",)"
     R"("DectRegMode":"Direct"})",
     {R"pin(true {"DectRegMode":"Direct","FirmwareVersion":"f","Presence":true,"RFPI":"r","Serial":"s")pin"
      R"pin(,"Type":"Dante"})pin",
      R"pin(true {"DectRegMode":"Unknown","FirmwareVersion":"","Presence":false,"RFPI":"","Serial":"",)pin"
      R"pin("Type":"None"})pin",
      R"pin(true {"DectRegMode":"Roaming","FirmwareVersion":"?","Presence":false,"RFPI":"?","Serial":")pin"
      R"pin(?","Type":"None"})pin",
      R"pin(true {"DectRegMode":"Unknown","FirmwareVersion":"","Presence":true,"RFPI":"","Serial":"",")pin"
      R"pin(Type":"None"})pin",
      R"pin(true {"DectRegMode":"Unknown","FirmwareVersion":"","Presence":false,"RFPI":"","Serial":"",)pin"
      R"pin("Type":"None"})pin"}},
    {"ConnectionInfo",
     ReadRecord<ConnectionInfo>,
     R"({"SelfIpAddr1":"192.168.1.20","SelfIpAddr2":"10.0.0.20","SelfRtpPort":6799,)"
     R"("ServerIpAddrA1":"192.168.1.1","ServerIpAddrA2":"10.0.0.1","ServerTcpPortA":15352,)"
     R"("ServerIpAddrB1":"192.168.1.2","ServerIpAddrB2":"10.0.0.2","ServerTcpPortB":15353,)"
     R"("ServerSecureTcpA":false,"ServerSecureTcpB":false})",
     {R"pin(true {"SelfIpAddr1":"192.168.1.20","SelfIpAddr2":"10.0.0.20","SelfRtpPort":6799,"ServerIpA)pin"
      R"pin(ddrA1":"192.168.1.1","ServerIpAddrA2":"10.0.0.1","ServerIpAddrB1":"192.168.1.2","ServerIpA)pin"
      R"pin(ddrB2":"10.0.0.2","ServerSecureTcpA":false,"ServerSecureTcpB":false,"ServerTcpPortA":15352)pin"
      R"pin(,"ServerTcpPortB":15353})pin",
      R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":0,"ServerIpAddrA1":"","ServerIpAddrA)pin"
      R"pin(2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":false,"ServerSecureTcpB":)pin"
      R"pin(false,"ServerTcpPortA":0,"ServerTcpPortB":0})pin",
      R"pin(true {"SelfIpAddr1":"?","SelfIpAddr2":"?","SelfRtpPort":0,"ServerIpAddrA1":"?","ServerIpAd)pin"
      R"pin(drA2":"?","ServerIpAddrB1":"?","ServerIpAddrB2":"?","ServerSecureTcpA":false,"ServerSecure)pin"
      R"pin(TcpB":false,"ServerTcpPortA":0,"ServerTcpPortB":0})pin",
      R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":6799,"ServerIpAddrA1":"","ServerIpAd)pin"
      R"pin(drA2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":false,"ServerSecureTcp)pin"
      R"pin(B":false,"ServerTcpPortA":15352,"ServerTcpPortB":15353})pin",
      R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":0,"ServerIpAddrA1":"","ServerIpAddrA)pin"
      R"pin(2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":false,"ServerSecureTcpB":)pin"
      R"pin(false,"ServerTcpPortA":0,"ServerTcpPortB":0})pin"}},
    {"ConnectionInfo with ports out of range",
     ReadRecord<ConnectionInfo>,
     R"({"SelfRtpPort":70000,"ServerTcpPortA":-1,"ServerTcpPortB":65535})",
     {R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":0,"ServerIpAddrA1":"","ServerIpAddrA)pin"
      R"pin(2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":true,"ServerSecureTcpB":t)pin"
      R"pin(rue,"ServerTcpPortA":0,"ServerTcpPortB":65535})pin",
      R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":0,"ServerIpAddrA1":"","ServerIpAddrA)pin"
      R"pin(2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":true,"ServerSecureTcpB":t)pin"
      R"pin(rue,"ServerTcpPortA":0,"ServerTcpPortB":0})pin",
      R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":0,"ServerIpAddrA1":"","ServerIpAddrA)pin"
      R"pin(2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":true,"ServerSecureTcpB":t)pin"
      R"pin(rue,"ServerTcpPortA":0,"ServerTcpPortB":0})pin",
      R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":0,"ServerIpAddrA1":"","ServerIpAddrA)pin"
      R"pin(2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":true,"ServerSecureTcpB":t)pin"
      R"pin(rue,"ServerTcpPortA":0,"ServerTcpPortB":65535})pin",
      R"pin(true {"SelfIpAddr1":"","SelfIpAddr2":"","SelfRtpPort":0,"ServerIpAddrA1":"","ServerIpAddrA)pin"
      R"pin(2":"","ServerIpAddrB1":"","ServerIpAddrB2":"","ServerSecureTcpA":true,"ServerSecureTcpB":t)pin"
      R"pin(rue,"ServerTcpPortA":0,"ServerTcpPortB":0})pin"}},
    {"DeviceVersion",
     ReadRecord<DeviceVersion>,
     R"({"BuildVersion":"1.2","BuildDate":"2026-12-15","HwFirmware":"h","FpFirmware":"f"})",
     {R"pin(true {"BuildDate":"2026-12-15","BuildVersion":"1.2","FpFirmware":"f","HwFirmware":"h"})pin",
      R"pin(true {"BuildDate":"","BuildVersion":"","FpFirmware":"","HwFirmware":""})pin",
      R"pin(true {"BuildDate":"?","BuildVersion":"?","FpFirmware":"?","HwFirmware":"?"})pin",
      R"pin(true {"BuildDate":"","BuildVersion":"","FpFirmware":"","HwFirmware":""})pin",
      R"pin(true {"BuildDate":"","BuildVersion":"","FpFirmware":"","HwFirmware":""})pin"}},
    {"StretchBufferParams",
     ReadRecord<StretchBufferParams>,
     R"({"Type":"Soxr","Args":"q=2"})",
     {R"pin(true {"Args":"q=2","Type":"Soxr"})pin", R"pin(true {"Args":"","Type":"Default"})pin",
      R"pin(true {"Args":"?","Type":"Default"})pin", R"pin(true {"Args":"","Type":"Default"})pin",
      R"pin(true {"Args":"","Type":"Default"})pin"}},
    {"RtpQueueParams",
     ReadRecord<RtpQueueParams>,
     R"({"RecvDelayMax":120,"RecvDelay":60,"StretchBufferParams":{"Type":"Soxr","Args":"q=2"}})",
     {R"pin(true {"RecvDelay":60,"RecvDelayMax":120,"StretchBufferParams":{"Args":"q=2","Type":"Soxr"})pin"
      R"pin(})pin",
      R"pin(true {"RecvDelay":60,"RecvDelayMax":120,"StretchBufferParams":{"Args":"","Type":"Default"})pin"
      R"pin(})pin",
      R"pin(true {"RecvDelay":60,"RecvDelayMax":120,"StretchBufferParams":{"Args":"","Type":"Default"})pin"
      R"pin(})pin",
      R"pin(true {"RecvDelay":60,"RecvDelayMax":120,"StretchBufferParams":{"Args":"q=2","Type":"Soxr"})pin"
      R"pin(})pin",
      R"pin(true {"RecvDelay":60,"RecvDelayMax":120,"StretchBufferParams":{"Args":"","Type":"Default"})pin"
      R"pin(})pin"}},
    {"AbonentInfo",
     ReadRecord<AbonentInfo>,
     ABONENT_INFO,
     {R"pin(true {"Caps":"WithControl","CellType":"Enforced","DesktopSystemName":"Linux","DevType":"VQ)pin"
      R"pin(534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Group"},"SipStatus":"Online"})pin",
      R"pin(false {"Caps":"WithControl","CellType":"Enforced","DesktopSystemName":"Linux","DevType":"V)pin"
      R"pin(Q534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Group"},"SipStatus":"Online"})pin",
      R"pin(true {"Caps":"WithControl","CellType":"Regular","DesktopSystemName":"Undefined","DevType":)pin"
      R"pin("None","Name":"?","Ref":{"Id":"","Type":"Abonent"},"SipStatus":"Disabled"})pin",
      R"pin(true {"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","Ref":{"Id":)pin"
      R"pin("a-1","Type":"Group"}})pin",
      R"pin(false {"Caps":"WithControl","CellType":"Enforced","DesktopSystemName":"Linux","DevType":"V)pin"
      R"pin(Q534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Group"},"SipStatus":"Online"})pin"}},
    {"AbonentStateInfo",
     ReadRecord<AbonentStateInfo>,
     R"({"Info":)" ABONENT_INFO R"(,"IcomState":)" ICOM_STATE
     R"(,"NetStatus":"NetConnected","IsIgnoringConnection":true})",
     {R"pin(true {"IcomState":{"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"L)pin"
      R"pin(istenTapDialog","Role":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","Ta)pin"
      R"pin(pMode":"TapOut","VoxMode":"OffDialog"},"Info":{"Caps":"WithControl","CellType":"Enforced",)pin"
      R"pin("DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Gro)pin"
      R"pin(up"},"SipStatus":"Online"},"IsIgnoringConnection":true,"NetStatus":"NetConnected"})pin",
      R"pin(true {"IcomState":{"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"L)pin"
      R"pin(istenTapDialog","Role":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","Ta)pin"
      R"pin(pMode":"TapOut","VoxMode":"OffDialog"},"Info":{"Caps":"WithControl","CellType":"Enforced",)pin"
      R"pin("DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Gro)pin"
      R"pin(up"},"SipStatus":"Online"},"IsIgnoringConnection":false,"NetStatus":"NetDisconnected"})pin",
      R"pin(true {"IcomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"Fo)pin"
      R"pin(rcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","T)pin"
      R"pin(apMode":"TapAbonent","VoxMode":"ListenDialog"},"Info":{"Caps":"WithControl","CellType":"En)pin"
      R"pin(forced","DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Ty)pin"
      R"pin(pe":"Group"},"SipStatus":"Online"},"IsIgnoringConnection":false,"NetStatus":"NetDisconnect)pin"
      R"pin(ed"})pin",
      R"pin(true {"IcomState":{"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"L)pin"
      R"pin(istenTapDialog","Role":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","Ta)pin"
      R"pin(pMode":"TapOut","VoxMode":"OffDialog"},"Info":{"Caps":"WithControl","CellType":"Enforced",)pin"
      R"pin("DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Gro)pin"
      R"pin(up"},"SipStatus":"Online"},"IsIgnoringConnection":true,"NetStatus":"NetDisconnected"})pin",
      R"pin(true {"IcomState":{"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"L)pin"
      R"pin(istenTapDialog","Role":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","Ta)pin"
      R"pin(pMode":"TapOut","VoxMode":"OffDialog"},"Info":{"Caps":"WithControl","CellType":"Enforced",)pin"
      R"pin("DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","Type":"Gro)pin"
      R"pin(up"},"SipStatus":"Online"},"IsIgnoringConnection":false,"NetStatus":"NetDisconnected"})pin"}},
    {"AggrPartnerInfo",
     ReadRecord<AggrPartnerInfo>,
     R"({"Self":{"Id":"g","Type":"Group"},"PartnerAggrState":"Listen","PartnerAggrNetStatus":"NetConnected"})",
     {R"pin(true {"PartnerAggrNetStatus":"NetConnected","PartnerAggrState":"Listen","Self":{"Id":"g",")pin"
      R"pin(Type":"Group"}})pin",
      R"pin(true {"PartnerAggrNetStatus":"NetDisconnected","PartnerAggrState":"Off","Self":{"Id":"","T)pin"
      R"pin(ype":"Abonent"}})pin",
      R"pin(true {"PartnerAggrNetStatus":"NetDisconnected","PartnerAggrState":"Off","Self":{"Id":"","T)pin"
      R"pin(ype":"Abonent"}})pin",
      R"pin(throws {"PartnerAggrNetStatus":"NetConnected","PartnerAggrState":"Listen","Self":{"Id":"g")pin"
      R"pin(,"Type":"Group"}})pin",
      R"pin(false {"PartnerAggrNetStatus":"NetConnected","PartnerAggrState":"Listen","Self":{"Id":"g",)pin"
      R"pin("Type":"Group"}})pin"}},
    {"PageSlotInfo",
     ReadRecord<PageSlotInfo>,
     R"({"SlotType":"Slot","Slots":[3,11]})",
     {R"pin(true {"SlotType":"Slot","Slots":[3,11]})pin",
      R"pin(true {"SlotType":"Permanent","Slots":[3,11]})pin", R"pin(true {"SlotType":"Slot","Slots":[]})pin",
      R"pin(true {"SlotType":"Permanent","Slots":[3,11]})pin",
      R"pin(true {"SlotType":"Permanent","Slots":[3,11]})pin"}},
    {"PageSlotInfo of a permanent slot",
     ReadRecord<PageSlotInfo>,
     R"({"SlotType":"Permanent","Slots":[3]})",
     {R"pin(true {"SlotType":"Permanent","Slots":[]})pin",
      R"pin(true {"SlotType":"Permanent","Slots":[]})pin", R"pin(true {"SlotType":"Slot","Slots":[]})pin",
      R"pin(true {"SlotType":"Permanent","Slots":[]})pin",
      R"pin(true {"SlotType":"Permanent","Slots":[]})pin"}},
    {"GroupParticipantInfo",
     ReadRecord<GroupParticipantInfo>,
     R"({"Id":"p-1","DisplayName":"P","DeviceType":"Desktop","Enabled":true,"NetworkState":"NetConnected",)"
     R"("IcomState":)" ICOM_STATE R"(,"InGain":0.5,"OutGain":-0.5,"HasSignal":true})",
     {R"pin(true {"DeviceType":"Desktop","DisplayName":"P","Enabled":true,"HasSignal":true,"IcomState")pin"
      R"pin(:{"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"ListenTapDialog",")pin"
      R"pin(Role":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","TapMode":"TapOut",")pin"
      R"pin(VoxMode":"OffDialog"},"Id":"p-1","InGain":0.5,"NetworkState":"NetConnected","OutGain":-0.5)pin"
      R"pin(})pin",
      R"pin(throws {"DeviceType":"None","DisplayName":"","Enabled":false,"HasSignal":true,"IcomState":)pin"
      R"pin({"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"ListenTapDialog","R)pin"
      R"pin(ole":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","TapMode":"TapOut","V)pin"
      R"pin(oxMode":"OffDialog"},"Id":"","InGain":0.5,"NetworkState":"NetDisconnected","OutGain":-0.5})pin",
      R"pin(true {"DeviceType":"None","DisplayName":"?","Enabled":false,"HasSignal":false,"IcomState":)pin"
      R"pin({"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"D)pin"
      R"pin(efault","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonen)pin"
      R"pin(t","VoxMode":"ListenDialog"},"Id":"?","InGain":0.0,"NetworkState":"NetDisconnected","OutGa)pin"
      R"pin(in":0.0})pin",
      R"pin(true {"DeviceType":"None","DisplayName":"","Enabled":true,"HasSignal":true,"IcomState":{"C)pin"
      R"pin(onnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"ListenTapDialog","Role)pin"
      R"pin(":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","TapMode":"TapOut","VoxM)pin"
      R"pin(ode":"OffDialog"},"Id":"","InGain":0.5,"NetworkState":"NetDisconnected","OutGain":-0.5})pin",
      R"pin(throws {"DeviceType":"None","DisplayName":"","Enabled":false,"HasSignal":true,"IcomState":)pin"
      R"pin({"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"ListenTapDialog","R)pin"
      R"pin(ole":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","TapMode":"TapOut","V)pin"
      R"pin(oxMode":"OffDialog"},"Id":"","InGain":0.5,"NetworkState":"NetDisconnected","OutGain":-0.5})pin"}},
    {"ConversationInfo",
     ReadRecord<ConversationInfo>,
     R"({"PartnerInfo":)" ABONENT_INFO R"(,"PartnerStatus":"NetConnected","PartnerEnabled":true,)"
     R"("InGain":0.5,"OutGain":2.0,"PageSlot":{"SlotType":"Slot","Slots":[4]},)"
     R"("IncomingConnectionIndication":"FlashingIcon","SelfIntercomState":)" ICOM_STATE
     R"(,"PartnerIntercomState":{"ConnectState":"Speak"},"SelfState":"Tap","PartnerState":"Tap",)"
     R"("SelfCallState":"IncomingCall","SpecialAbilities":[["EditInGain"],["EditOutGain"]],)"
     R"("SelfSpecialAbilities":[["CallPreDefinedNumber"]],"SipNumbers":[{"Number":"100","IsDefault":true},)"
     R"({"Number":"101"}],"ConnectionId":"conn-1","SipAbonent":{"DeviceId":"d","AbonentId":"a",)"
     R"("Title":"t","Status":"Online"},"TelHybridState":"OnAir","PartnerAutoMuteState":true,)"
     R"("DoShowCallStateIndicator":false,"GroupVisualRepresentationType":"Group",)"
     R"("LastCalledNumber":{"Number":"200","SipDeviceId":"dev-1","SipAbonentId":"sip-1"},)"
     R"("CanEnterExtensionNumber":true,"DoShowLastActiveAbonentInGroup":true,"IsDynamicConnection":true,)"
     R"("DynamicConnectionCreatorId":"op-2","ConnectionAutoMuteEnabled":true,"SelfAutoMuteState":true,)"
     R"("IsSelfIgnoringConnection":true,"IsPartnerIgnoringConnection":true,)"
     R"("MissedCallIndicationEnabled":false,"IncomingCallIndicationEnabled":false,)"
     R"("ActiveConnectionIndicationEnabled":false,"PartnerSignalDependentStateIndication":true,)"
     R"("GroupParticipantsInfos":[{"Id":"p-1","Info":{"Id":"p-1","DisplayName":"P","IcomState":{}}},)"
     R"({"Id":7,"Info":{}},{"Id":"p-2","Info":{"Enabled":true,"IcomState":{"ConnectState":"Listen"}}}]})",
     {R"pin(true {"ActiveConnectionIndicationEnabled":false,"CanEnterExtensionNumber":true,"Connection)pin"
      R"pin(AutoMuteEnabled":true,"ConnectionId":"conn-1","DoShowCallStateIndicator":true,"DoShowLastA)pin"
      R"pin(ctiveAbonentInGroup":true,"DynamicConnectionCreatorId":"op-2","GroupParticipantsInfos":[{")pin"
      R"pin(Id":"p-1","Info":{"DeviceType":"None","DisplayName":"P","Enabled":false,"HasSignal":false,)pin"
      R"pin("IcomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOf)pin"
      R"pin(f","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode)pin"
      R"pin(":"TapAbonent","VoxMode":"ListenDialog"},"Id":"p-1","InGain":0.0,"NetworkState":"NetDiscon)pin"
      R"pin(nected","OutGain":0.0}},{"Id":"p-2","Info":{"DeviceType":"None","DisplayName":"","Enabled")pin"
      R"pin(:true,"HasSignal":false,"IcomState":{"ConnectState":"Off","DialogMode":"ListeningDialog",")pin"
      R"pin(OperationMode":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControl)pin"
      R"pin(Mode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"Id":"","InGain":0.0,"Net)pin"
      R"pin(workState":"NetDisconnected","OutGain":0.0}}],"GroupVisualRepresentationType":"Group","InG)pin"
      R"pin(ain":0.5,"IncomingCallIndicationEnabled":false,"IncomingConnectionIndication":"FlashingIco)pin"
      R"pin(n","IsDynamicConnection":true,"IsPartnerIgnoringConnection":true,"IsSelfIgnoringConnection)pin"
      R"pin(":true,"LastCalledNumber":{"Number":"200","SipAbonentId":"sip-1","SipDeviceId":"dev-1"},"M)pin"
      R"pin(issedCallIndicationEnabled":false,"OutGain":2.0,"PageSlot":{"SlotType":"Slot","Slots":[4]})pin"
      R"pin(,"PartnerAutoMuteState":true,"PartnerEnabled":true,"PartnerInfo":{"Caps":"WithControl","Ce)pin"
      R"pin(llType":"Enforced","DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id)pin"
      R"pin(":"a-1","Type":"Group"},"SipStatus":"Online"},"PartnerIntercomState":{"ConnectState":"Off")pin"
      R"pin(,"DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControl)pin"
      R"pin(Mode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenD)pin"
      R"pin(ialog"},"PartnerSignalDependentStateIndication":true,"PartnerState":"Off","PartnerStatus":)pin"
      R"pin("NetConnected","SelfAutoMuteState":true,"SelfCallState":"IncomingCall","SelfIntercomState")pin"
      R"pin(:{"ConnectState":"Listen","DialogMode":"TappingDialog","OperationMode":"ListenTapDialog",")pin"
      R"pin(Role":"Master","SpeakControlMode":"Hold","StateControlMode":"Classic","TapMode":"TapOut",")pin"
      R"pin(VoxMode":"OffDialog"},"SelfSpecialAbilities":[["EditInGain"],["EditOutGain"]],"SelfState":)pin"
      R"pin("Listen","SipAbonent":{"AbonentId":"a","DeviceId":"d","Status":"Online","Title":"t"},"SipN)pin"
      R"pin(umbers":[{"IsDefault":true,"Number":"100"},{"IsDefault":false,"Number":"101"}],"TelHybridS)pin"
      R"pin(tate":"OnAir"})pin",
      R"pin(true {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connection)pin"
      R"pin(AutoMuteEnabled":false,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActive)pin"
      R"pin(AbonentInGroup":false,"DynamicConnectionCreatorId":"","GroupParticipantsInfos":[{"Id":"p-1)pin"
      R"pin(","Info":{"DeviceType":"None","DisplayName":"P","Enabled":false,"HasSignal":false,"IcomSta)pin"
      R"pin(te":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role)pin"
      R"pin(":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAb)pin"
      R"pin(onent","VoxMode":"ListenDialog"},"Id":"p-1","InGain":0.0,"NetworkState":"NetDisconnected",)pin"
      R"pin("OutGain":0.0}},{"Id":"p-2","Info":{"DeviceType":"None","DisplayName":"","Enabled":true,"H)pin"
      R"pin(asSignal":false,"IcomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","Operatio)pin"
      R"pin(nMode":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"C)pin"
      R"pin(lassic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"Id":"","InGain":0.0,"NetworkStat)pin"
      R"pin(e":"NetDisconnected","OutGain":0.0}}],"GroupVisualRepresentationType":"Group","InGain":1.0)pin"
      R"pin(,"IncomingCallIndicationEnabled":true,"IncomingConnectionIndication":"FlashingIcon","IsDyn)pin"
      R"pin(amicConnection":false,"IsPartnerIgnoringConnection":false,"IsSelfIgnoringConnection":false)pin"
      R"pin(,"LastCalledNumber":{"Number":"200","SipAbonentId":"sip-1","SipDeviceId":"dev-1"},"MissedC)pin"
      R"pin(allIndicationEnabled":true,"OutGain":1.0,"PartnerAutoMuteState":false,"PartnerEnabled":fal)pin"
      R"pin(se,"PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"",)pin"
      R"pin("Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"ConnectState":"Off","DialogMode)pin"
      R"pin(":"ListeningDialog","OperationMode":"OffListenDialog","Role":"Default","SpeakControlMode":)pin"
      R"pin("Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent","VoxMode":"ListenDialog"},)pin"
      R"pin("PartnerSignalDependentStateIndication":false,"PartnerState":"Off","PartnerStatus":"NetDis)pin"
      R"pin(connected","SelfAutoMuteState":false,"SelfCallState":"Initial","SelfIntercomState":{"Conne)pin"
      R"pin(ctState":"Off","DialogMode":"ListeningDialog","OperationMode":"OffListenDialog","Role":"De)pin"
      R"pin(fault","SpeakControlMode":"Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent",)pin"
      R"pin("VoxMode":"ListenDialog"},"SelfSpecialAbilities":[["EditInGain"],["EditOutGain"]],"SelfSta)pin"
      R"pin(te":"Off","SipAbonent":{"AbonentId":"a","DeviceId":"d","Status":"Online","Title":"t"},"Sip)pin"
      R"pin(Numbers":[],"TelHybridState":"OnAir"})pin",
      R"pin(throws {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connecti)pin"
      R"pin(onAutoMuteEnabled":false,"ConnectionId":"?","DoShowCallStateIndicator":true,"DoShowLastAct)pin"
      R"pin(iveAbonentInGroup":false,"DynamicConnectionCreatorId":"?","GroupParticipantsInfos":[],"Gro)pin"
      R"pin(upVisualRepresentationType":"None","InGain":1.0,"IncomingCallIndicationEnabled":true,"Inco)pin"
      R"pin(mingConnectionIndication":"FlashingScreen","IsDynamicConnection":false,"IsPartnerIgnoringC)pin"
      R"pin(onnection":false,"IsSelfIgnoringConnection":false,"LastCalledNumber":{"Number":"","SipAbon)pin"
      R"pin(entId":"","SipDeviceId":""},"MissedCallIndicationEnabled":true,"OutGain":1.0,"PageSlot":{")pin"
      R"pin(SlotType":"Permanent","Slots":[]},"PartnerAutoMuteState":false,"PartnerEnabled":false,"Par)pin"
      R"pin(tnerInfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","Ref":{)pin"
      R"pin("Id":"","Type":"Abonent"}},"PartnerIntercomState":{"ConnectState":"Off","DialogMode":"List)pin"
      R"pin(eningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable")pin"
      R"pin(,"StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"PartnerSig)pin"
      R"pin(nalDependentStateIndication":false,"PartnerState":"Off","PartnerStatus":"NetDisconnected",)pin"
      R"pin("SelfAutoMuteState":false,"SelfCallState":"Initial","SelfIntercomState":{"ConnectState":"O)pin"
      R"pin(ff","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakCont)pin"
      R"pin(rolMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"List)pin"
      R"pin(enDialog"},"SelfState":"Off","SipAbonent":{"AbonentId":"","DeviceId":"","Status":"Disabled)pin"
      R"pin(","Title":""},"SipNumbers":[],"TelHybridState":"OnAir"})pin",
      R"pin(true {"ActiveConnectionIndicationEnabled":false,"CanEnterExtensionNumber":true,"Connection)pin"
      R"pin(AutoMuteEnabled":true,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActiveA)pin"
      R"pin(bonentInGroup":true,"DynamicConnectionCreatorId":"","GroupParticipantsInfos":[{"Id":"p-1",)pin"
      R"pin("Info":{"DeviceType":"None","DisplayName":"P","Enabled":false,"HasSignal":false,"IcomState)pin"
      R"pin(":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role":)pin"
      R"pin("Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAbon)pin"
      R"pin(ent","VoxMode":"ListenDialog"},"Id":"p-1","InGain":0.0,"NetworkState":"NetDisconnected","O)pin"
      R"pin(utGain":0.0}},{"Id":"p-2","Info":{"DeviceType":"None","DisplayName":"","Enabled":true,"Has)pin"
      R"pin(Signal":false,"IcomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationM)pin"
      R"pin(ode":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Cla)pin"
      R"pin(ssic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"Id":"","InGain":0.0,"NetworkState")pin"
      R"pin(:"NetDisconnected","OutGain":0.0}}],"GroupVisualRepresentationType":"Group","InGain":0.5,")pin"
      R"pin(IncomingCallIndicationEnabled":false,"IncomingConnectionIndication":"FlashingIcon","IsDyna)pin"
      R"pin(micConnection":true,"IsPartnerIgnoringConnection":true,"IsSelfIgnoringConnection":true,"La)pin"
      R"pin(stCalledNumber":{"Number":"200","SipAbonentId":"sip-1","SipDeviceId":"dev-1"},"MissedCallI)pin"
      R"pin(ndicationEnabled":false,"OutGain":2.0,"PageSlot":{"SlotType":"Slot","Slots":[4]},"PartnerA)pin"
      R"pin(utoMuteState":true,"PartnerEnabled":true,"PartnerInfo":{"Caps":"WithControl","CellType":"E)pin"
      R"pin(nforced","DesktopSystemName":"Linux","DevType":"VQ534","Name":"Пульт","Ref":{"Id":"a-1","T)pin"
      R"pin(ype":"Group"},"SipStatus":"Online"},"PartnerIntercomState":{"ConnectState":"Off","DialogMo)pin"
      R"pin(de":"ListeningDialog","OperationMode":"ForcedOff","Role":"Default","SpeakControlMode":"Una)pin"
      R"pin(vailable","StateControlMode":"Classic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"P)pin"
      R"pin(artnerSignalDependentStateIndication":true,"PartnerState":"Off","PartnerStatus":"NetDiscon)pin"
      R"pin(nected","SelfAutoMuteState":true,"SelfCallState":"Initial","SelfIntercomState":{"ConnectSt)pin"
      R"pin(ate":"Listen","DialogMode":"TappingDialog","OperationMode":"ListenTapDialog","Role":"Maste)pin"
      R"pin(r","SpeakControlMode":"Hold","StateControlMode":"Classic","TapMode":"TapOut","VoxMode":"Of)pin"
      R"pin(fDialog"},"SelfSpecialAbilities":[["EditInGain"],["EditOutGain"]],"SelfState":"Listen","Si)pin"
      R"pin(pAbonent":{"AbonentId":"a","DeviceId":"d","Status":"Online","Title":"t"},"SipNumbers":[{"I)pin"
      R"pin(sDefault":true,"Number":"100"},{"IsDefault":false,"Number":"101"}],"TelHybridState":"OffAi)pin"
      R"pin(r"})pin",
      R"pin(true {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connection)pin"
      R"pin(AutoMuteEnabled":false,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActive)pin"
      R"pin(AbonentInGroup":false,"DynamicConnectionCreatorId":"","GroupParticipantsInfos":[{"Id":"p-1)pin"
      R"pin(","Info":{"DeviceType":"None","DisplayName":"P","Enabled":false,"HasSignal":false,"IcomSta)pin"
      R"pin(te":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"ForcedOff","Role)pin"
      R"pin(":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Classic","TapMode":"TapAb)pin"
      R"pin(onent","VoxMode":"ListenDialog"},"Id":"p-1","InGain":0.0,"NetworkState":"NetDisconnected",)pin"
      R"pin("OutGain":0.0}},{"Id":"p-2","Info":{"DeviceType":"None","DisplayName":"","Enabled":true,"H)pin"
      R"pin(asSignal":false,"IcomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","Operatio)pin"
      R"pin(nMode":"ForcedOff","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"C)pin"
      R"pin(lassic","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"Id":"","InGain":0.0,"NetworkStat)pin"
      R"pin(e":"NetDisconnected","OutGain":0.0}}],"GroupVisualRepresentationType":"Group","InGain":1.0)pin"
      R"pin(,"IncomingCallIndicationEnabled":true,"IncomingConnectionIndication":"FlashingIcon","IsDyn)pin"
      R"pin(amicConnection":false,"IsPartnerIgnoringConnection":false,"IsSelfIgnoringConnection":false)pin"
      R"pin(,"LastCalledNumber":{"Number":"200","SipAbonentId":"sip-1","SipDeviceId":"dev-1"},"MissedC)pin"
      R"pin(allIndicationEnabled":true,"OutGain":1.0,"PartnerAutoMuteState":false,"PartnerEnabled":fal)pin"
      R"pin(se,"PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","DevType":"None","Name":"",)pin"
      R"pin("Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"ConnectState":"Off","DialogMode)pin"
      R"pin(":"ListeningDialog","OperationMode":"OffListenDialog","Role":"Default","SpeakControlMode":)pin"
      R"pin("Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent","VoxMode":"ListenDialog"},)pin"
      R"pin("PartnerSignalDependentStateIndication":false,"PartnerState":"Off","PartnerStatus":"NetDis)pin"
      R"pin(connected","SelfAutoMuteState":false,"SelfCallState":"Initial","SelfIntercomState":{"Conne)pin"
      R"pin(ctState":"Off","DialogMode":"ListeningDialog","OperationMode":"OffListenDialog","Role":"De)pin"
      R"pin(fault","SpeakControlMode":"Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent",)pin"
      R"pin("VoxMode":"ListenDialog"},"SelfSpecialAbilities":[["EditInGain"],["EditOutGain"]],"SelfSta)pin"
      R"pin(te":"Off","SipAbonent":{"AbonentId":"a","DeviceId":"d","Status":"Online","Title":"t"},"Sip)pin"
      R"pin(Numbers":[],"TelHybridState":"OnAir"})pin"}},
    {"ConversationInfo of the older form",
     ReadRecord<ConversationInfo>,
     R"({"PartnerInfo":{"Name":"no ref"},"SelfState":"Tap","PartnerState":"Speak",)"
     R"("PageSlot":{"SlotType":"Temporary"},"TelHybridState":5})",
     {R"pin(true {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connection)pin"
      R"pin(AutoMuteEnabled":false,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActive)pin"
      R"pin(AbonentInGroup":false,"DynamicConnectionCreatorId":"","GroupVisualRepresentationType":"Non)pin"
      R"pin(e","InGain":1.0,"IncomingCallIndicationEnabled":true,"IsDynamicConnection":false,"IsPartne)pin"
      R"pin(rIgnoringConnection":false,"IsSelfIgnoringConnection":false,"MissedCallIndicationEnabled":)pin"
      R"pin(true,"OutGain":1.0,"PageSlot":{"SlotType":"Temporary","Slots":[]},"PartnerAutoMuteState":f)pin"
      R"pin(alse,"PartnerEnabled":false,"PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","D)pin"
      R"pin(evType":"None","Name":"","Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"Connec)pin"
      R"pin(tState":"Off","DialogMode":"ListeningDialog","OperationMode":"OffListenDialog","Role":"Def)pin"
      R"pin(ault","SpeakControlMode":"Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent",")pin"
      R"pin(VoxMode":"ListenDialog"},"PartnerSignalDependentStateIndication":false,"PartnerState":"Off)pin"
      R"pin(","PartnerStatus":"NetDisconnected","SelfAutoMuteState":false,"SelfCallState":"Initial","S)pin"
      R"pin(elfIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"Of)pin"
      R"pin(fListenDialog","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Cycle)pin"
      R"pin(","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"SelfState":"Off","SipNumbers":[],"TelH)pin"
      R"pin(ybridState":"OffAir"})pin",
      R"pin(true {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connection)pin"
      R"pin(AutoMuteEnabled":false,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActive)pin"
      R"pin(AbonentInGroup":false,"DynamicConnectionCreatorId":"","GroupVisualRepresentationType":"Non)pin"
      R"pin(e","InGain":1.0,"IncomingCallIndicationEnabled":true,"IsDynamicConnection":false,"IsPartne)pin"
      R"pin(rIgnoringConnection":false,"IsSelfIgnoringConnection":false,"MissedCallIndicationEnabled":)pin"
      R"pin(true,"OutGain":1.0,"PartnerAutoMuteState":false,"PartnerEnabled":false,"PartnerInfo":{"Cap)pin"
      R"pin(s":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","Ref":{"Id":"","Type":)pin"
      R"pin("Abonent"}},"PartnerIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","O)pin"
      R"pin(perationMode":"OffListenDialog","Role":"Default","SpeakControlMode":"Unavailable","StateCo)pin"
      R"pin(ntrolMode":"Cycle","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"PartnerSignalDependen)pin"
      R"pin(tStateIndication":false,"PartnerState":"Off","PartnerStatus":"NetDisconnected","SelfAutoMu)pin"
      R"pin(teState":false,"SelfCallState":"Initial","SelfIntercomState":{"ConnectState":"Off","Dialog)pin"
      R"pin(Mode":"ListeningDialog","OperationMode":"OffListenDialog","Role":"Default","SpeakControlMo)pin"
      R"pin(de":"Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent","VoxMode":"ListenDialo)pin"
      R"pin(g"},"SelfState":"Off","SipNumbers":[],"TelHybridState":"OffAir"})pin",
      R"pin(true {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connection)pin"
      R"pin(AutoMuteEnabled":false,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActive)pin"
      R"pin(AbonentInGroup":false,"DynamicConnectionCreatorId":"","GroupVisualRepresentationType":"Non)pin"
      R"pin(e","InGain":1.0,"IncomingCallIndicationEnabled":true,"IsDynamicConnection":false,"IsPartne)pin"
      R"pin(rIgnoringConnection":false,"IsSelfIgnoringConnection":false,"MissedCallIndicationEnabled":)pin"
      R"pin(true,"OutGain":1.0,"PageSlot":{"SlotType":"Permanent","Slots":[]},"PartnerAutoMuteState":f)pin"
      R"pin(alse,"PartnerEnabled":false,"PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","D)pin"
      R"pin(evType":"None","Name":"","Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"Connec)pin"
      R"pin(tState":"Off","DialogMode":"ListeningDialog","OperationMode":"OffListenDialog","Role":"Def)pin"
      R"pin(ault","SpeakControlMode":"Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent",")pin"
      R"pin(VoxMode":"ListenDialog"},"PartnerSignalDependentStateIndication":false,"PartnerState":"Off)pin"
      R"pin(","PartnerStatus":"NetDisconnected","SelfAutoMuteState":false,"SelfCallState":"Initial","S)pin"
      R"pin(elfIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"Of)pin"
      R"pin(fListenDialog","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Cycle)pin"
      R"pin(","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"SelfState":"Off","SipNumbers":[],"TelH)pin"
      R"pin(ybridState":"OnAir"})pin",
      R"pin(true {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connection)pin"
      R"pin(AutoMuteEnabled":false,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActive)pin"
      R"pin(AbonentInGroup":false,"DynamicConnectionCreatorId":"","GroupVisualRepresentationType":"Non)pin"
      R"pin(e","InGain":1.0,"IncomingCallIndicationEnabled":true,"IsDynamicConnection":false,"IsPartne)pin"
      R"pin(rIgnoringConnection":false,"IsSelfIgnoringConnection":false,"MissedCallIndicationEnabled":)pin"
      R"pin(true,"OutGain":1.0,"PageSlot":{"SlotType":"Temporary","Slots":[]},"PartnerAutoMuteState":f)pin"
      R"pin(alse,"PartnerEnabled":false,"PartnerInfo":{"Caps":"WithoutControl","CellType":"Regular","D)pin"
      R"pin(evType":"None","Name":"","Ref":{"Id":"","Type":"Abonent"}},"PartnerIntercomState":{"Connec)pin"
      R"pin(tState":"Off","DialogMode":"ListeningDialog","OperationMode":"OffListenDialog","Role":"Def)pin"
      R"pin(ault","SpeakControlMode":"Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent",")pin"
      R"pin(VoxMode":"ListenDialog"},"PartnerSignalDependentStateIndication":false,"PartnerState":"Off)pin"
      R"pin(","PartnerStatus":"NetDisconnected","SelfAutoMuteState":false,"SelfCallState":"Initial","S)pin"
      R"pin(elfIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","OperationMode":"Of)pin"
      R"pin(fListenDialog","Role":"Default","SpeakControlMode":"Unavailable","StateControlMode":"Cycle)pin"
      R"pin(","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"SelfState":"Off","SipNumbers":[],"TelH)pin"
      R"pin(ybridState":"OffAir"})pin",
      R"pin(true {"ActiveConnectionIndicationEnabled":true,"CanEnterExtensionNumber":false,"Connection)pin"
      R"pin(AutoMuteEnabled":false,"ConnectionId":"","DoShowCallStateIndicator":true,"DoShowLastActive)pin"
      R"pin(AbonentInGroup":false,"DynamicConnectionCreatorId":"","GroupVisualRepresentationType":"Non)pin"
      R"pin(e","InGain":1.0,"IncomingCallIndicationEnabled":true,"IsDynamicConnection":false,"IsPartne)pin"
      R"pin(rIgnoringConnection":false,"IsSelfIgnoringConnection":false,"MissedCallIndicationEnabled":)pin"
      R"pin(true,"OutGain":1.0,"PartnerAutoMuteState":false,"PartnerEnabled":false,"PartnerInfo":{"Cap)pin"
      R"pin(s":"WithoutControl","CellType":"Regular","DevType":"None","Name":"","Ref":{"Id":"","Type":)pin"
      R"pin("Abonent"}},"PartnerIntercomState":{"ConnectState":"Off","DialogMode":"ListeningDialog","O)pin"
      R"pin(perationMode":"OffListenDialog","Role":"Default","SpeakControlMode":"Unavailable","StateCo)pin"
      R"pin(ntrolMode":"Cycle","TapMode":"TapAbonent","VoxMode":"ListenDialog"},"PartnerSignalDependen)pin"
      R"pin(tStateIndication":false,"PartnerState":"Off","PartnerStatus":"NetDisconnected","SelfAutoMu)pin"
      R"pin(teState":false,"SelfCallState":"Initial","SelfIntercomState":{"ConnectState":"Off","Dialog)pin"
      R"pin(Mode":"ListeningDialog","OperationMode":"OffListenDialog","Role":"Default","SpeakControlMo)pin"
      R"pin(de":"Unavailable","StateControlMode":"Cycle","TapMode":"TapAbonent","VoxMode":"ListenDialo)pin"
      R"pin(g"},"SelfState":"Off","SipNumbers":[],"TelHybridState":"OffAir"})pin"}},
};

// A failure means that a record now reads some text differently, including what it keeps after a
// refused or interrupted read. An empty object shows how much this varies: SipNumberInfo succeeds
// with defaults, AbonentInfo returns false and keeps its old values, and AbonentPair throws. Some
// records have a second entry for a special rule: ports 70000 and -1 read as 0 while 65535 is
// kept, and a PortRangeStart of 200 wins over a PortRange of 100.
TEST(PinnedRecordReads, EachRecordReadsAsBeforeItsFieldTable) {
  // The table is passed as a pointer with its length, and std::size takes that length from the
  // array itself, so a new entry is covered without a count to update.
  IntercomTest::CheckPinnedReads(kRecords, std::size(kRecords), {}, IntercomTest::Json("{}"));
}

}  // namespace
