import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: window_component

        Window {
            property var alerts: []
            readonly property Item area: stack_view.currentItem
            function alert(msec) {
                alerts = alerts.concat([msec])
            }
            width: 700
            height: 600
            visible: true

            StackView {
                id: stack_view
                anchors.fill: parent
                initialItem: DesktopUi.ApplicationWindowArea {
                    stackView: stack_view
                }
            }
        }
    }

    CrvTestCase {
        name: "ApplicationWindowArea"

        function setUp() {
            TestKit.bridge.clearCalls()
            TestKit.bridge.settings.rows.setValue("abonentName", "Desk one")
        }

        function makeWindow() {
            const w = createTemporaryObject(window_component, null)
            tryCompare(w, "visible", true)
            waitForRendering(w.contentItem)
            return w
        }

        function test_default_sip_call_only_for_a_working_status_data() {
            const S = CrvCommonUi.Enums.SipStatus
            return [
                {tag: "none", status: S.None, calls: 0}, {tag: "disabled", status: S.Disabled, calls: 0},
                {tag: "regerror", status: S.SipRegError, calls: 0}, {tag: "online", status: S.Online, calls: 1},
                {tag: "connecting", status: S.Connecting, calls: 1},
                {tag: "conversation", status: S.Conversation, calls: 1},
            ]
        }

        function test_default_sip_call_only_for_a_working_status(data) {
            const w = makeWindow()
            w.area.requestDefaultSipCall({sipStatus: data.status, connectionId: "c", sipAbonentId: "s",
                                          sipDefaultDestAddr: "sip:1@x"})
            compare(TestKit.bridge.callCount("requestMakeSipCall"), data.calls)
            if (data.calls)
                compare(TestKit.bridge.lastCall("requestMakeSipCall"), ["c", "s", "sip:1@x"])
        }

        function test_calling_list_and_taskbar_alerts() {
            const w = makeWindow()
            w.requestActivate()
            tryCompare(w, "active", true)
            // Nobody calls: deactivation asks for nothing.
            const other = createTemporaryObject(window_component, null)
            other.requestActivate()
            tryCompare(w, "active", false)
            compare(w.alerts.length, 0)

            w.area.updateCallingList("p-1", true)
            w.area.updateCallingList("p-1", true)
            compare(w.area.callingAbonents, ["p-1"])
            compare(w.alerts, [0])
            w.requestActivate()
            tryCompare(w, "active", true)
            other.requestActivate()
            tryCompare(w, "active", false)
            compare(w.alerts, [0, 0])
            w.area.updateCallingList("p-2", true)
            w.area.updateCallingList("p-1", false)
            w.area.updateCallingList("p-3", false)
            compare(w.area.callingAbonents, ["p-2"])
        }

        function test_compact_footer_shows_the_name_on_a_click() {
            const w = makeWindow()
            verify(findChild(w.area, "compactFooter"))
            const lamp = findChild(w.area, "lamp")
            compare(lamp.width, 24)
            compare(lamp.color, DesktopUi.Style.connectionOffColor)
            const status = findChild(findChild(w.area, "compactFooter"), "statusPart")
            const tip = findChild(status, "stationNameTip")
            compare(tip.visible, false)
            mouseClick(status)
            tryCompare(tip, "visible", true)
            compare(tip.timeout, 5000)
            compare(tip.contentItem.text, "Desk one")
            compare(tip.contentItem.font.capitalization, Font.AllUppercase)
        }

        function test_ctrl_toggles_the_gain_switch() {
            const w = makeWindow()
            w.requestActivate()
            tryCompare(w, "active", true)
            compare(w.area.allowChangeChannelGain, false)
            keyClick(Qt.Key_Control)
            compare(w.area.allowChangeChannelGain, true)
            keyClick(Qt.Key_Control)
            compare(w.area.allowChangeChannelGain, false)
        }

        function test_full_screen_icon_shows_under_the_pointer() {
            const w = makeWindow()
            w.width = 900
            const header = findChild(w.area, "headerItem")
            tryCompare(header, "visible", true)
            const icon = findChild(w.area, "fullscreenIcon")
            mouseMove(findChild(w.area, "freeChannel"), 5, 5)
            tryCompare(icon, "visible", false)
            mouseMove(header, 10, 10)
            tryCompare(icon, "visible", true)
            verify(String(icon.source).endsWith("Fullscreen36x36.png"))
        }
    }
}
