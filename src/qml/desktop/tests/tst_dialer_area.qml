import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi
import desktop.gui as DesktopUi

TestHost {
    id: host

    readonly property var bridge: TestKit.bridge
    readonly property var rows: TestKit.rows

    Instantiator {
        id: rowObjects
        model: TestKit.rows
        delegate: QtObject {
            required property var model
        }
    }

    Component {
        id: areaComponent
        DesktopUi.DialerArea {
            width: 300
            height: 480
        }
    }

    CrvTestCase {
        name: "DialerArea"

        function setUp() {
            host.rows.setRows([{ connectionId: "conn-1", slotName: "<b>Gate</b> 1", sipAbonentId: "sip-7",
                                 sipStatus: CrvCommonUi.Enums.SipStatus.Online }])
            host.bridge.set("sipNumbers", [])
            host.bridge.set("audioLogsShareEnable", false)
            host.bridge.clearCalls()
        }

        function makeArea(props) {
            const a = createTemporaryObject(areaComponent, host, props || {})
            a.abonent = rowObjects.objectAt(0).model
            waitForRendering(a)
            return a
        }

        function keypad(area) { return findChild(area, "keypad") }
        function field(area) { return findChild(area, "numberField") }

        function key(area, code) {
            const grid = findChild(area, "keyGrid")
            for (let i = 0; i < grid.children.length; ++i) {
                if (grid.children[i].buttonId === code)
                    return grid.children[i]
            }
            return null
        }

        function keyTitle(area, code) { return findChild(key(area, code), "keyTitle").text }

        function press(area, code) { mouseClick(key(area, code)) }

        function callSquare(area) { return findChild(area, "callSquare") }

        function footerButtons(dialog) {
            const footer = findChild(dialog.contentItem, "footer")
            const buttons = []
            for (let i = 0; i < footer.children.length; ++i) {
                if (footer.children[i].hasOwnProperty("tapped"))
                    buttons.push(footer.children[i])
            }
            return buttons.sort((a, b) => a.x - b.x)
        }

        function listRows(area) {
            const list = findChild(area, "recentListView")
            waitForRendering(list)
            const out = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const r = list.contentItem.children[i]
                if (r.hasOwnProperty("number"))
                    out.push(r)
            }
            return out.sort((a, b) => a.y - b.y)
        }

        function test_keypad_table() {
            const a = makeArea()
            compare(a.currentCategory, DesktopUi.DialerArea.Dialer)
            compare(DesktopUi.DialerArea.Category.Recent, 1)
            const k = keypad(a)
            compare(k.buttonData.length, 15)
            compare(k.buttonData.map(e => e.title).join(""), "123456789*0#R+C")
            compare(k.buttonData.map(e => e.id), [1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 0, 17, 18, 19, 20])
            compare(k.buttonData[8].desc, "WXZY")
            compare(k.buttonData.filter(e => e.onlyTitle).length, 3)
            compare(Object.keys(a.keysToStr).length, 11)
            compare(a.keysToStr[Qt.Key_Plus], "+")
            compare(a.keysToStr[Qt.Key_Asterisk], undefined)
            compare(key(a, 0x01).height, 42)
            compare(findChild(a, "slotName").text, "<b>Gate</b> 1")
            compare(findChild(a, "slotName").textFormat, Text.PlainText)
            compare(findChild(a, "statusText").text, "Online")
        }

        function test_keypad_call_places_one_request() {
            const a = makeArea()
            compare(field(a).text, "")
            compare(keyTitle(a, 0x12), "R")
            press(a, 0x01)
            compare(keyTitle(a, 0x12), "<")
            press(a, 0x02)
            compare(field(a).text, "12")
            compare(a.currentNumber, "12")
            const square = callSquare(a)
            compare(square.color, Qt.rgba(66 / 255, 171 / 255, 57 / 255, 1))
            compare(square.border.color, Qt.rgba(104 / 255, 188 / 255, 97 / 255, 1))
            verify(String(findChild(square, "image").source).endsWith("resources/images/36x36Call.png"))
            mousePress(square)
            mouseRelease(square)
            compare(host.bridge.callCount("requestMakeSipCall"), 1)
            compare(host.bridge.lastCall("requestMakeSipCall"), ["conn-1", "sip-7", "12"])
            compare(host.rows.get(0, "sipUserDestAddr"), "12")
            compare(host.bridge.sipNumbers[0].number, "12")
        }

        function test_erase_and_clear_keys() {
            const a = makeArea()
            press(a, 0x01)
            press(a, 0x12)
            compare(field(a).text, "")
            compare(keyTitle(a, 0x12), "R")
            for (const code of [0x10, 0x00, 0x11, 0x13, 0x09])
                press(a, code)
            compare(field(a).text, "*0#+9")
            press(a, 0x14)
            compare(field(a).text, "")
            compare(a.currentNumber, "")
        }

        function test_redial_data() {
            return [
                { tag: "empty list", numbers: [], calls: 0, current: "" },
                { tag: "newest number", numbers: ["555", "444"], calls: 1, current: "555" },
            ]
        }

        function test_redial(data) {
            host.bridge.set("sipNumbers", data.numbers.map(n => ({ number: n, comment: "" })))
            const a = makeArea()
            press(a, 0x12)
            compare(host.bridge.callCount("requestMakeSipCall"), data.calls)
            compare(a.currentNumber, data.current)
            compare(field(a).text, "")
            compare(keyTitle(a, 0x12), "R")
            if (data.calls) {
                compare(host.bridge.lastCall("requestMakeSipCall"), ["conn-1", "sip-7", "555"])
                // The number is in hand: the call square is usable.
                compare(callSquare(a).color, Qt.rgba(66 / 255, 171 / 255, 57 / 255, 1))
            }
        }

        function test_typing_in_the_field_filters() {
            const a = makeArea()
            mouseClick(field(a))
            verify(field(a).activeFocus)
            for (const c of ["1", "2", "a", "*", "#", "3", "+"])
                keyClick(c)
            compare(field(a).text, "123+")
            compare(a.currentNumber, "123+")
            // Keypad "*" and "#" stay until the next edit in the field.
            press(a, 0x10)
            press(a, 0x11)
            compare(field(a).text, "123+*#")
            mouseClick(field(a))
            keyClick(Qt.Key_End)
            keyClick("4")
            compare(field(a).text, "123+4")
            // Return places no call.
            keyClick(Qt.Key_Return)
            compare(host.bridge.callCount("requestMakeSipCall"), 0)
        }

        function test_keyboard_on_the_keypad() {
            const a = makeArea()
            verify(keypad(a).activeFocus)
            verify(!field(a).activeFocus)
            keyClick(Qt.Key_Backspace)
            compare(field(a).text, "")
            keyClick(Qt.Key_7)
            keyClick(Qt.Key_Plus, Qt.ShiftModifier)
            keyClick(Qt.Key_0, Qt.KeypadModifier)
            keyClick(Qt.Key_Asterisk)
            keyClick(Qt.Key_NumberSign)
            keyClick(Qt.Key_A)
            compare(field(a).text, "7+0")
            keyClick(Qt.Key_Backspace)
            compare(field(a).text, "7+")
        }

        function test_empty_number_cannot_call() {
            const a = makeArea()
            const square = callSquare(a)
            verify(square.visible)
            verify(String(findChild(square, "image").source).endsWith("resources/images/36x36CallDisabled.png"))
            compare(square.color, Qt.rgba(67 / 255, 100 / 255, 57 / 255, 1))
            mousePress(square)
            mouseRelease(square)
            compare(host.bridge.callCount("requestMakeSipCall"), 0)
            compare(host.rows.get(0, "sipUserDestAddr"), "")
            press(a, 0x05)
            verify(String(findChild(square, "image").source).endsWith("resources/images/36x36Call.png"))
        }

        function test_status_other_than_online_disables_the_call() {
            const a = makeArea()
            press(a, 0x05)
            host.rows.setRowValue(0, "sipStatus", CrvCommonUi.Enums.SipStatus.SipRegError)
            compare(findChild(a, "statusText").text, "SIP registration error")
            mousePress(callSquare(a))
            mouseRelease(callSquare(a))
            compare(host.bridge.callCount("requestMakeSipCall"), 0)
        }

        function test_conversation_shows_only_hangup() {
            const a = makeArea()
            press(a, 0x05)
            host.rows.setRowValue(0, "sipStatus", CrvCommonUi.Enums.SipStatus.Conversation)
            verify(!callSquare(a).visible)
            const hangup = findChild(a, "hangupSquare")
            verify(hangup.visible)
            compare(hangup.color, Qt.rgba(171 / 255, 57 / 255, 57 / 255, 1))
            verify(String(findChild(hangup, "image").source).endsWith("resources/images/36x36Reject.png"))
            mousePress(hangup)
            mouseRelease(hangup)
            compare(host.bridge.lastCall("requestSipAbonentHangup"), ["sip-7"])
            compare(host.bridge.callCount("requestMakeSipCall"), 0)
        }

        function test_recent_tap_asks_no_stays() {
            host.bridge.set("sipNumbers", [{ number: "555", comment: "front" }, { number: "444", comment: "" }])
            const a = makeArea()
            press(a, 0x01)
            mouseClick(findChild(a, "recentTab"))
            compare(a.currentCategory, DesktopUi.DialerArea.Recent)
            tryVerify(() => !keypad(a))
            const r = listRows(a)
            compare(r.length, 2)
            compare(findChild(r[0], "number").text, "555")
            compare(findChild(r[0], "comment").text, "front")
            compare(r[0].height, 44)
            mouseClick(r[0], 5, r[0].height / 2)
            const dialog = findChild(a, "callQuestion")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Call number?")
            compare(dialog.message, "Call 555")
            // A stored number is outside text: shown as typed, never as markup.
            compare(findChild(dialog.contentItem, "message").textFormat, Text.PlainText)
            compare(findChild(r[0], "number").textFormat, Text.PlainText)
            compare(findChild(a, "statusText").textFormat, Text.PlainText)
            compare(a.currentNumber, "555")
            waitForRendering(dialog.contentItem)
            mouseClick(footerButtons(dialog)[1])
            tryCompare(dialog, "visible", false)
            compare(a.currentCategory, DesktopUi.DialerArea.Recent)
            compare(host.bridge.callCount("requestMakeSipCall"), 0)
            // The picked number is shown when the keypad returns.
            mouseClick(findChild(a, "dialerTab"))
            compare(field(a).text, "555")
        }

        function test_recent_yes_calls_from_the_keypad() {
            host.bridge.set("sipNumbers", [{ number: "555", comment: "" }, { number: "444", comment: "" }])
            const a = makeArea()
            mouseClick(findChild(a, "recentTab"))
            const r = listRows(a)
            mouseClick(r[1], 5, r[1].height / 2)
            const dialog = findChild(a, "callQuestion")
            tryCompare(dialog, "opened", true)
            waitForRendering(dialog.contentItem)
            mouseClick(footerButtons(dialog)[0])
            tryCompare(dialog, "visible", false)
            compare(a.currentCategory, DesktopUi.DialerArea.Dialer)
            compare(field(a).text, "444")
            compare(host.bridge.lastCall("requestMakeSipCall"), ["conn-1", "sip-7", "444"])
            // A repeated number moves to the top.
            compare(host.bridge.sipNumbers.map(e => e.number), ["444", "555"])
        }

        function test_comment_and_remove() {
            host.bridge.set("sipNumbers", [{ number: "555", comment: "" }, { number: "444", comment: "" }])
            const a = makeArea()
            mouseClick(findChild(a, "recentTab"))
            let r = listRows(a)
            const comment = findChild(r[1], "comment")
            compare(comment.placeholderText, "Comment")
            mouseClick(comment)
            verify(comment.activeFocus)
            keyClick("x")
            keyClick(Qt.Key_Return)
            compare(host.bridge.lastCall("changeSipNumberComment"), ["444", "x"])
            compare(host.bridge.sipNumbers[1].comment, "x")
            // Leaving an unchanged field still reports it.
            r = listRows(a)
            mouseClick(findChild(r[0], "comment"))
            host.bridge.clearCalls()
            mouseClick(findChild(a, "dialerTab"))
            compare(host.bridge.lastCall("changeSipNumberComment"), ["555", ""])
            mouseClick(findChild(a, "recentTab"))
            r = listRows(a)
            mouseClick(r[0], 5, r[0].height / 2, Qt.RightButton)
            const menu = findChild(r[0], "rowMenu")
            tryCompare(menu, "opened", true)
            compare(menu.itemAt(0).text, "Remove")
            mouseClick(menu.itemAt(0))
            compare(host.bridge.lastCall("removeSipNumber"), ["555"])
            tryVerify(() => listRows(a).length === 1)
            compare(findChild(listRows(a)[0], "number").text, "444")
        }

        function test_records_button() {
            const a = makeArea()
            const records = findChild(a, "recordsButton")
            verify(records.visible)
            verify(!records.enabled)
            host.bridge.set("audioLogsShareEnable", true)
            verify(records.enabled)
            let requests = 0
            a.audioLogsFolderRequested.connect(() => ++requests)
            mouseClick(records)
            compare(requests, 1)
            a.visibleRecordsButton = false
            verify(!records.visible)
        }

        function test_tabs_keep_the_number() {
            const a = makeArea()
            press(a, 0x03)
            press(a, 0x04)
            const dialerTab = findChild(a, "dialerTab")
            verify(findChild(dialerTab, "underline").visible)
            mouseClick(findChild(a, "recentTab"))
            verify(!findChild(dialerTab, "underline").visible)
            mouseClick(dialerTab)
            compare(field(a).text, "34")
            verify(keypad(a).activeFocus)
        }

        function test_no_abonent() {
            const a = createTemporaryObject(areaComponent, host)
            compare(findChild(a, "slotName").text, "")
            compare(findChild(a, "statusText").text, "")
            press(a, 0x01)
            mousePress(callSquare(a))
            mouseRelease(callSquare(a))
            compare(host.bridge.callCount("requestMakeSipCall"), 0)
        }
    }
}
