import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi
import desktop.gui as DesktopUi

TestHost {
    id: host

    readonly property var bridge: TestKit.bridge
    readonly property var rows: TestKit.rows

    // The rows as the views get them: live objects whose properties are the model's roles.
    Instantiator {
        id: rowObjects
        model: TestKit.rows
        delegate: QtObject {
            required property var model
        }
    }

    Component {
        id: controllerComponent
        DesktopUi.SipCallController {}
    }

    CrvTestCase {
        name: "SipCallController"

        readonly property var status: CrvCommonUi.Enums.SipStatus
        readonly property var state: CrvCommonUi.Enums.SipCallState
        readonly property var direction: CrvCommonUi.Enums.SipCallDirection

        function setUp() {
            host.rows.setRows([{ connectionId: "conn-1", slotName: "Slot 1", sipAbonentId: "sip-7",
                                 sipStatus: status.Online, sipAccountUri: "sip:me@pbx",
                                 sipCallRemoteUri: "sip:you@pbx" }])
            host.bridge.clearCalls()
        }

        function controller(props) {
            const c = createTemporaryObject(controllerComponent, host, props || {})
            c.abonent = rowObjects.objectAt(0).model
            return c
        }

        function test_no_abonent_defaults() {
            const c = createTemporaryObject(controllerComponent, host)
            compare(c.statusStr, "")
            compare(c.callStart, "")
            compare(c.callEnd, "")
            verify(!c.callButtonEnabled)
            verify(!c.hangupButtonEnabled)
            c.call("12")
            c.setUserDestAddr("12")
            compare(host.bridge.callCount("requestMakeSipCall"), 0)
            compare(host.rows.get(0, "sipUserDestAddr"), "")
            // Requests without an abonent: the session request goes out (the bridge drops an empty id),
            // the hang-up does not.
            c.reqSipInfo()
            compare(host.bridge.lastCall("requestSipSessionInfo"), [""])
            c.hangup()
            compare(host.bridge.callCount("requestSipAbonentHangup"), 0)
        }

        function test_status_line_data() {
            const s = CrvCommonUi.Enums.SipStatus, st = CrvCommonUi.Enums.SipCallState
            const d = CrvCommonUi.Enums.SipCallDirection
            const ringback = "Ringback tone is played, waiting for the answer from "
            return [
                { tag: "early undefined online", state: st.Early, dir: d.Undefined, status: s.Online, text: "" },
                { tag: "early incoming", state: st.Early, dir: d.Incoming, status: s.Online,
                  text: "Incoming call from sip:you@pbx" },
                { tag: "early outgoing", state: st.Early, dir: d.Outgoing, status: s.Online,
                  text: "Outgoing call to sip:you@pbx" },
                { tag: "early other direction", state: st.Early, dir: 7, status: s.Conversation, text: "Conversation" },
                { tag: "incoming", state: st.Incoming, dir: d.Outgoing, status: s.Online,
                  text: "Incoming call from sip:you@pbx" },
                { tag: "calling", state: st.Calling, dir: d.Incoming, status: s.Online,
                  text: "Outgoing call to sip:you@pbx" },
                { tag: "connecting undefined", state: st.Connecting, dir: d.Undefined, status: s.Online, text: "" },
                { tag: "connecting incoming", state: st.Connecting, dir: d.Incoming, status: s.Online,
                  text: ringback + "sip:me@pbx" },
                { tag: "connecting outgoing", state: st.Connecting, dir: d.Outgoing, status: s.Online,
                  text: ringback + "sip:you@pbx" },
                { tag: "confirmed", state: st.Confirmed, dir: d.Undefined, status: s.Online,
                  text: "Connected with sip:you@pbx" },
                { tag: "confirmed no uri", state: st.Confirmed, dir: d.Undefined, status: s.Online, remote: "",
                  text: "Connected with " },
                { tag: "disconnected", state: st.Disconnected, dir: d.Outgoing, status: s.Online,
                  text: "Disconnected from sip:you@pbx" },
                { tag: "null reg error", state: st.Null, dir: d.Undefined, status: s.SipRegError,
                  text: "SIP registration error" },
                { tag: "null none", state: st.Null, dir: d.Undefined, status: s.None, text: "" },
                { tag: "null disabled", state: st.Null, dir: d.Undefined, status: s.Disabled, text: "Disabled" },
                { tag: "null online", state: st.Null, dir: d.Undefined, status: s.Online, text: "Online" },
                { tag: "null connecting", state: st.Null, dir: d.Undefined, status: s.Connecting, text: "Connecting" },
                { tag: "unknown state, unknown status", state: 42, dir: d.Undefined, status: 42, text: "" },
            ]
        }

        function test_status_line(data) {
            const c = controller()
            host.rows.setRowValue(0, "sipCallState", data.state)
            host.rows.setRowValue(0, "sipCallDirection", data.dir)
            host.rows.setRowValue(0, "sipStatus", data.status)
            if (data.remote !== undefined)
                host.rows.setRowValue(0, "sipCallRemoteUri", data.remote)
            compare(c.statusStr, data.text)
        }

        function test_flags_follow_status_data() {
            const s = CrvCommonUi.Enums.SipStatus
            return [
                { tag: "none", status: s.None, call: false, hangup: false },
                { tag: "disabled", status: s.Disabled, call: false, hangup: false },
                { tag: "reg error", status: s.SipRegError, call: false, hangup: false },
                { tag: "online", status: s.Online, call: true, hangup: false },
                { tag: "connecting", status: s.Connecting, call: false, hangup: true },
                { tag: "conversation", status: s.Conversation, call: false, hangup: true },
            ]
        }

        function test_flags_follow_status(data) {
            const c = controller()
            host.rows.setRowValue(0, "sipStatus", data.status)
            compare(c.callButtonEnabled, data.call)
            compare(c.hangupButtonEnabled, data.hangup)
        }

        function test_clock_times_data() {
            return [
                { tag: "date and time", text: "05-03 14:07:33.512", clock: "14:07:33" },
                { tag: "bare time", text: "14:07:33.512", clock: "14:07:33" },
                { tag: "no blank, no stop", text: "140733", clock: "140733" },
                { tag: "empty", text: "", clock: "" },
            ]
        }

        function test_clock_times(data) {
            const c = controller()
            host.rows.setRowValue(0, "sipStartTime", data.text)
            host.rows.setRowValue(0, "sipEndTime", data.text)
            compare(c.callStart, data.clock)
            compare(c.callEnd, data.clock)
        }

        function test_call_stores_then_requests() {
            const c = controller()
            c.call("12")
            compare(host.rows.get(0, "sipUserDestAddr"), "12")
            compare(c.sipUserDestAddr, "12")
            compare(host.bridge.callCount("requestMakeSipCall"), 1)
            compare(host.bridge.lastCall("requestMakeSipCall"), ["conn-1", "sip-7", "12"])
            // An empty address is stored, not requested.
            c.call("")
            compare(host.rows.get(0, "sipUserDestAddr"), "")
            compare(host.bridge.callCount("requestMakeSipCall"), 1)
            // The controller does not gate on the status: the views do.
            host.rows.setRowValue(0, "sipStatus", CrvCommonUi.Enums.SipStatus.Disabled)
            verify(!c.callButtonEnabled)
            c.call("34")
            compare(host.bridge.callCount("requestMakeSipCall"), 2)
            c.setUserDestAddr("56")
            compare(host.rows.get(0, "sipUserDestAddr"), "56")
            compare(host.bridge.callCount("requestMakeSipCall"), 2)
        }

        function test_hangup_names_the_sip_abonent() {
            const c = controller()
            c.hangup()
            compare(host.bridge.lastCall("requestSipAbonentHangup"), ["sip-7"])
            // A cell without one SIP connection has an empty id: nothing is sent.
            host.rows.setRowValue(0, "sipAbonentId", "")
            c.hangup()
            compare(host.bridge.callCount("requestSipAbonentHangup"), 1)
        }

        function test_polling_once_per_period_then_reset() {
            const c = controller({ pollInterval: 100 })
            const started = Date.now()
            c.startPolling()
            c.startPolling()
            // Two starts are one timer: four ticks take four periods (coarse timers may be 5% early).
            tryVerify(() => host.bridge.callCount("requestSipSessionInfo") >= 4, 5000)
            verify(Date.now() - started >= 4 * 100 * 0.9, "four ticks in " + (Date.now() - started) + " ms")
            c.stopPolling()
            const n = host.bridge.callCount("requestSipSessionInfo")
            compare(host.bridge.lastCall("requestSipSessionInfo"), ["sip-7"])
            wait(250)
            compare(host.bridge.callCount("requestSipSessionInfo"), n)
            // After the reset the timer still runs, with an empty id.
            c.startPolling()
            c.resetAbonent()
            compare(c.statusStr, "")
            compare(c.sipAbonentId, "")
            tryVerify(() => host.bridge.callCount("requestSipSessionInfo") > n, 2000)
            compare(host.bridge.lastCall("requestSipSessionInfo"), [""])
            c.stopPolling()
        }

        function test_polling_real_period() {
            const c = controller()
            compare(c.pollInterval, 1000)
            c.startPolling()
            const started = Date.now()
            tryVerify(() => host.bridge.callCount("requestSipSessionInfo") === 1, 3000)
            verify(Date.now() - started >= 950, "first tick after " + (Date.now() - started) + " ms")
            c.stopPolling()
        }

        function test_russian_status() {
            const c = controller()
            verify(TestKit.setLanguage("ru_RU") > 0)
            compare(c.statusStr, "В сети")
            host.rows.setRowValue(0, "sipCallState", CrvCommonUi.Enums.SipCallState.Connecting)
            host.rows.setRowValue(0, "sipCallDirection", CrvCommonUi.Enums.SipCallDirection.Outgoing)
            compare(c.statusStr, "Идёт вызов, ожидание ответа от sip:you@pbx")
            TestKit.setLanguage("en_US")
            compare(c.statusStr, "Ringback tone is played, waiting for the answer from sip:you@pbx")
        }
    }
}
