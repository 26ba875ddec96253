pragma ComponentBehavior: Bound

import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The SIP logic of one abonent cell, without a view: mirrors the row's SIP roles, derives the status
// line and the call and hang-up flags, polls the session information while a view is open and turns
// calls and hang-ups into bridge requests. It keeps no call state of its own.
Item {
    id: root

    // The abonent table model's row of the cell; undefined until the owner assigns it.
    property var abonent
    // The session poll's period in ms.
    property int pollInterval: 1000

    readonly property string connectionId: root.abonent?.connectionId ?? ""
    readonly property string sipAbonentId: root.abonent?.sipAbonentId ?? ""
    readonly property int sipStatus: root.abonent?.sipStatus ?? 0
    readonly property int sipCallDirection: root.abonent?.sipCallDirection ?? 0
    readonly property int sipCallState: root.abonent?.sipCallState ?? 0
    readonly property string sipCallRemoteUri: root.abonent?.sipCallRemoteUri ?? ""
    readonly property string sipStartTime: root.abonent?.sipStartTime ?? ""
    readonly property string sipEndTime: root.abonent?.sipEndTime ?? ""
    readonly property string sipAccountUri: root.abonent?.sipAccountUri ?? ""
    readonly property string sipUserDestAddr: root.abonent?.sipUserDestAddr ?? ""

    readonly property string statusStr: statusText(sipCallState, sipCallDirection, sipStatus, sipCallRemoteUri,
                                                   sipAccountUri)
    readonly property string callStart: clockTime(sipStartTime)
    readonly property string callEnd: clockTime(sipEndTime)
    readonly property bool callButtonEnabled: sipStatus === CrvCommonUi.Enums.SipStatus.Online
    readonly property bool hangupButtonEnabled: sipStatus === CrvCommonUi.Enums.SipStatus.Connecting
                                                || sipStatus === CrvCommonUi.Enums.SipStatus.Conversation

    function statusText(state, direction, status, remoteUri, accountUri) {
        const State = CrvCommonUi.Enums.SipCallState
        const Direction = CrvCommonUi.Enums.SipCallDirection
        switch (state) {
        case State.Incoming:
            return qsTr("Incoming call from %1").arg(remoteUri)
        case State.Calling:
            return qsTr("Outgoing call to %1").arg(remoteUri)
        case State.Early:
            if (direction === Direction.Undefined)
                return ""
            if (direction === Direction.Incoming)
                return qsTr("Incoming call from %1").arg(remoteUri)
            if (direction === Direction.Outgoing)
                return qsTr("Outgoing call to %1").arg(remoteUri)
            break
        case State.Connecting:
            if (direction === Direction.Undefined)
                return ""
            return qsTr("Ringback tone is played, waiting for the answer from %1")
                .arg(direction === Direction.Outgoing ? remoteUri : accountUri)
        case State.Confirmed:
            return qsTr("Connected with %1").arg(remoteUri)
        case State.Disconnected:
            return qsTr("Disconnected from %1").arg(remoteUri)
        }
        const Status = CrvCommonUi.Enums.SipStatus
        switch (status) {
        case Status.Disabled:
            return qsTr("Disabled")
        case Status.SipRegError:
            return qsTr("SIP registration error")
        case Status.Online:
            return qsTr("Online")
        case Status.Connecting:
            return qsTr("Connecting")
        case Status.Conversation:
            return qsTr("Conversation")
        }
        return ""
    }

    // The clock time of a server time text: the piece after the first blank, cut at its first full stop.
    function clockTime(text) {
        const piece = text.indexOf(" ") >= 0 ? text.split(" ")[1] : text
        const dot = piece.indexOf(".")
        return dot >= 0 ? piece.substring(0, dot) : piece
    }

    function resetAbonent() {
        abonent = undefined
    }

    function reqSipInfo() {
        QmlBridge.requestSipSessionInfo(sipAbonentId)
    }

    function startPolling() {
        sip_sess_req_timer.start()
    }

    function stopPolling() {
        sip_sess_req_timer.stop()
    }

    function call(sip_uri) {
        if (!abonent)
            return
        setUserDestAddr(sip_uri)
        // The server's SIP proxy fails on an empty destination.
        if (sip_uri === "")
            return
        QmlBridge.requestMakeSipCall(connectionId, sipAbonentId, sip_uri)
    }

    // A cell without exactly one SIP connection has no SIP abonent to hang up.
    function hangup() {
        if (sipAbonentId === "")
            return
        QmlBridge.requestSipAbonentHangup(sipAbonentId)
    }

    function setUserDestAddr(sip_uri) {
        if (abonent)
            abonent.sipUserDestAddr = sip_uri
    }

    Timer {
        id: sip_sess_req_timer
        interval: root.pollInterval
        repeat: true
        onTriggered: root.reqSipInfo()
    }
}
