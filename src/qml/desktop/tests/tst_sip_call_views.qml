import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi

TestHost {
    id: host

    Component {
        id: popupComponent
        DesktopUi.SipCallPopup {}
    }

    Component {
        id: screenComponent
        DesktopUi.SipCallScreen {
            width: 420
            height: 600
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    CrvTestCase {
        name: "SipCallViews"

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, host, { target: target, signalName: signalName })
        }

        function openPopup(props) {
            const p = createTemporaryObject(popupComponent, host, props || {})
            p.open()
            tryCompare(p, "opened", true)
            waitForRendering(p.contentItem)
            return p
        }

        function content(view) { return view.contentItem ?? view }

        function press(item) {
            mousePress(item)
            mouseRelease(item)
        }

        function test_defaults_data() {
            return [{ tag: "popup", popup: true }, { tag: "screen", popup: false }]
        }

        function test_defaults(data) {
            const v = data.popup ? openPopup() : createTemporaryObject(screenComponent, host)
            waitForRendering(content(v))
            compare(findChild(content(v), "abonentLine").text, "Abonent ")
            const call = findChild(content(v), "callButton")
            const hangup = findChild(content(v), "hangupButton")
            compare(call.color, Qt.rgba(67 / 255, 100 / 255, 57 / 255, 1))
            compare(call.border.color, Qt.rgba(79 / 255, 106 / 255, 77 / 255, 1))
            compare(hangup.color, Qt.rgba(100 / 255, 64 / 255, 64 / 255, 1))
            compare(hangup.border.color, Qt.rgba(106 / 255, 77 / 255, 77 / 255, 1))
            verify(String(findChild(call, "image").source).endsWith("resources/images/36x36CallDisabled.png"))
            verify(String(findChild(hangup, "image").source).endsWith("resources/images/36x36RejectDisabled.png"))
            compare(call.width, data.popup ? 48 : 80)
            compare(call.radius, data.popup ? 2 : 15)
            const calls = spy(v, "callPressed")
            const hangups = spy(v, "hangupPressed")
            press(call)
            press(hangup)
            compare(calls.count, 0)
            compare(hangups.count, 0)
            // The time labels hold their place, transparent.
            const start = findChild(content(v), "startLabel")
            compare(start.opacity, 0)
            verify(start.width > 0)
            compare(findChild(content(v), "endLabel").opacity, 0)
            v.callStart = "14:07:33"
            compare(start.opacity, 1)
            compare(findChild(content(v), "endLabel").opacity, 0)
        }

        function test_presses_report_the_field_data() {
            return [{ tag: "popup", popup: true }, { tag: "screen", popup: false }]
        }

        function test_presses_report_the_field(data) {
            const props = { callButtonEnabled: true, hangupButtonEnabled: true, sipAbonentId: "<i>sip-7</i>" }
            const v = data.popup ? openPopup(props) : createTemporaryObject(screenComponent, host, props)
            waitForRendering(content(v))
            compare(findChild(content(v), "abonentLine").text, "Abonent <i>sip-7</i>")
            const call = findChild(content(v), "callButton")
            compare(call.color, Qt.rgba(66 / 255, 171 / 255, 57 / 255, 1))
            verify(String(findChild(call, "image").source).endsWith("resources/images/36x36Call.png"))
            const calls = spy(v, "callPressed")
            const hangups = spy(v, "hangupPressed")
            // On the press, before any release.
            mousePress(call)
            compare(calls.count, 1)
            compare(calls.signalArguments[0][0], "")
            mouseRelease(call)
            compare(calls.count, 1)
            const field = findChild(content(v), "addressField")
            v.sipAddr = "sip:desk@pbx"
            compare(field.text, "sip:desk@pbx")
            mouseClick(field)
            keyClick(Qt.Key_End)
            keyClick("2")
            compare(v.sipAddr, "sip:desk@pbx2")
            press(call)
            compare(calls.signalArguments[1][0], "sip:desk@pbx2")
            press(findChild(content(v), "hangupButton"))
            compare(hangups.count, 1)
        }

        function test_popup_closes_only_by_its_button() {
            const p = openPopup({ statusStr: "Online" })
            compare(p.height, 250)
            compare(p.width, 500)
            compare(findChild(p.contentItem, "statusText").text, "Online")
            mouseClick(host, 5, 5)
            verify(p.visible)
            keyClick(Qt.Key_Escape)
            verify(p.visible)
            const close = findChild(p.contentItem, "closeButton")
            const at = close.mapToItem(host, close.width / 2, close.height / 2)
            mousePress(host, at.x, at.y)
            // Closed on the press, before the release.
            tryCompare(p, "opened", false)
            mouseRelease(host, at.x, at.y)
            tryCompare(p, "visible", false)
        }

        function test_popup_screenshots_data() {
            return [{ tag: "en_US", language: "en_US", title: "Call management" },
                    { tag: "ru_RU", language: "ru_RU", title: "Управление вызовом" }]
        }

        function test_popup_screenshots(data) {
            if (data.language !== "en_US")
                verify(TestKit.setLanguage(data.language) > 0)
            const p = openPopup({ sipAbonentId: "sip-7", statusStr: "Connected with sip:desk@pbx",
                                  callStart: "14:07:33", callButtonEnabled: false, hangupButtonEnabled: true,
                                  sipAddr: "sip:desk@pbx" })
            compare(findChild(p.contentItem, "abonentLine").text.indexOf("sip-7") > 0, true)
            // The popup item: background and content.
            saveScreenshot(p.contentItem.parent, "sip_call_popup_" + data.language)
            TestKit.setLanguage("en_US")
        }
    }
}
