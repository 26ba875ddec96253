import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: deviceComponent
        FakeEmuDevice {
            deviceId: "dev-6"
            vq534Boards: [0, 5, 0, 0]
            dectCtrlType: [[0, 0, 0, 0], [0, 0, 0, 1], [0, 0, 0, 0], [0, 0, 0, 0]]
            dectCtrlState: [[false, false, false, false], [false, false, false, false], [false, false, false, false],
                            [false, false, false, false]]
            dectCtrlId: [["", "", "", ""], ["", "", "", "0a1B"], ["", "", "", ""], ["", "", "", ""]]
            dectButtonLeds: {
                const boards = []
                for (let b = 0; b < 4; ++b) {
                    const ctrls = []
                    for (let c = 0; c < 4; ++c)
                        ctrls.push(["grey", "grey", "grey", "grey"])
                    boards.push(ctrls)
                }
                return boards
            }
        }
    }
    Component {
        id: boardComponent
        CrvCommonUi.CommonBoard { width: 330; height: 420 }
    }

    CrvTestCase {
        name: "EmuBoards"

        function make(board, device) {
            const d = device || createTemporaryObject(deviceComponent, host)
            const b = createTemporaryObject(boardComponent, host, { deviceObj: d, numOfBoard: board })
            waitForRendering(b)
            const calls = []
            d.vq534BoardModify.connect((n, t) => calls.push(["board", n, t]))
            d.dectTypeModify.connect((n, c, t) => calls.push(["type", n, c, t]))
            d.dectCtrlStateModify.connect((n, c, s) => calls.push(["state", n, c, s]))
            d.dectIdModify.connect((n, c, id) => calls.push(["id", n, c, id]))
            d.screenDect536NCtrlAction.connect((code, n, c, v, id) => calls.push(["action", code, n, c, v, id]))
            return { board: b, device: d, calls: calls }
        }

        function choose(selector, text) {
            mouseClick(selector)
            const popup = selector.popup
            tryCompare(popup, "opened", true)
            const list = popup.contentItem
            let entry = null
            for (let i = 0; i < list.count; ++i) {
                const item = list.itemAtIndex(i)
                if (item && findChild(item, "entryText").text === text)
                    entry = item
            }
            verify(entry, "entry " + text)
            mouseClick(entry)
            tryCompare(popup, "visible", false)
        }

        function dect(r, c) {
            return findChild(r.board, "dect" + c)
        }

        function test_none_hides_the_controllers_and_dect_shows_them() {
            const r = make(0)
            const selector = findChild(r.board, "boardSelector")
            compare(selector.currentText, "None")
            for (let c = 0; c < 4; ++c)
                verify(!dect(r, c).visible)
            verify(!findChild(r.board, "resetKey").visible)
            choose(selector, "DECT")
            for (let c = 0; c < 4; ++c)
                verify(dect(r, c).visible)
            verify(findChild(r.board, "resetKey").visible)
            compare(r.calls, [["board", 0, 5]])
            compare(r.device.vq534Boards, [5, 5, 0, 0])
        }

        function test_choosing_mic_writes_the_whole_list() {
            const r = make(2)
            let changes = 0
            r.device.vq534BoardsChanged.connect(() => ++changes)
            choose(findChild(r.board, "boardSelector"), "MIC")
            compare(r.device.vq534Boards, [0, 5, 6, 0])
            compare(changes, 1)
            compare(r.calls, [["board", 2, 6]])
            r.device.vq534Boards = [3, 1, 6, 2]
            compare(findChild(r.board, "boardSelector").currentText, "MIC")
            r.device.vq534Boards = [3, 1, 9, 2]
            compare(findChild(r.board, "boardSelector").currentText, "MIC")
            r.device.vq534Boards = [3, 1, 1, 2]
            compare(findChild(r.board, "boardSelector").currentText, "AES")
        }

        function test_selectors_show_the_device_from_creation() {
            const r = make(1)
            compare(findChild(r.board, "boardSelector").currentText, "DECT")
            verify(dect(r, 0).visible)
            const type = findChild(dect(r, 3), "typeSelector")
            compare(type.currentValue, 1)
            compare(type.displayText, "536N")
            compare(findChild(dect(r, 0), "typeSelector").displayText, "536")
            compare(findChild(dect(r, 3), "number").text, "4")
            compare(findChild(dect(r, 0), "number").text, "1")
            const field = findChild(dect(r, 3), "idField")
            compare(field.text, "0a1B")
            verify(findChild(dect(r, 3), "key3").x >= field.x + field.width, "key 3 right of the identity")
        }

        function test_started_device_locks_the_selectors() {
            const r = make(1)
            r.device.deviceStarted = true
            verify(!findChild(r.board, "boardSelector").enabled)
            verify(!findChild(dect(r, 0), "typeSelector").enabled)
            verify(findChild(dect(r, 0), "powerKey").enabled)
            verify(findChild(dect(r, 0), "idField").enabled)
            r.device.deviceStarted = false
            verify(findChild(r.board, "boardSelector").enabled)
        }

        function test_type_choice_writes_back() {
            const r = make(1)
            choose(findChild(dect(r, 2), "typeSelector"), "VQ536N2")
            compare(r.device.dectCtrlType[1], [0, 0, 2, 1])
            compare(r.calls, [["type", 1, 2, 2]])
            const field = findChild(dect(r, 2), "idField")
            const key4 = findChild(dect(r, 2), "key4")
            verify(key4.visible)
            tryVerify(() => key4.x >= field.x + field.width, 2000, "key 4 right of the identity")
            compare(findChild(dect(r, 2), "key1").text, "1")
            r.device.dectCtrlType = [[0, 0, 0, 0], [0, 0, 1, 1], [0, 0, 0, 0], [0, 0, 0, 0]]
            compare(findChild(dect(r, 2), "typeSelector").displayText, "536N")
        }

        function test_power_key_order() {
            const r = make(1)
            const power = findChild(dect(r, 3), "powerKey")
            compare(power.background.color, Qt.color("grey"))
            mouseClick(power)
            compare(r.calls, [["state", 1, 3, true], ["action", 2, 1, 3, 1, "0a1B"], ["id", 1, 3, "0a1B"]])
            compare(r.device.dectCtrlState[1], [false, false, false, true])
            compare(power.background.color, Qt.color("white"))
            verify(findChild(dect(r, 3), "idField").readOnly)
            mouseClick(power)
            compare(r.calls.slice(3), [["state", 1, 3, false], ["action", 3, 1, 3, 1, "0a1B"]])
            verify(!findChild(dect(r, 3), "idField").readOnly)
        }

        function test_key_r_sends_key_four_and_shows_led_one() {
            const d = createTemporaryObject(deviceComponent, host)
            d.dectCtrlType = [[1, 0, 0, 0], [0, 0, 0, 1], [0, 0, 0, 0], [0, 0, 0, 0]]
            d.vq534Boards = [5, 5, 0, 0]
            const r = make(0, d)
            const ctrl = dect(r, 0)
            const keyR = findChild(ctrl, "keyR")
            compare(keyR.background.color, Qt.color("grey"))
            const leds = []
            for (let b = 0; b < 4; ++b)
                leds.push([["grey", "white", "grey", "grey"], ["grey", "grey", "grey", "grey"],
                           ["grey", "grey", "grey", "grey"], ["grey", "grey", "grey", "grey"]])
            d.dectButtonLeds = leds
            compare(keyR.background.color, Qt.color("white"))
            compare(findChild(ctrl, "key2").background.color, Qt.color("white"))
            compare(findChild(ctrl, "key1").background.color, Qt.color("grey"))
            compare(findChild(ctrl, "key3").background.color, Qt.color("grey"))
            mousePress(keyR, 5, 5)
            mouseRelease(keyR, 5, 5)
            compare(r.calls, [["action", 1, 0, 0, 4, ""], ["action", 0, 0, 0, 4, ""]])
        }

        function test_single_key_controller() {
            const r = make(1)
            const ctrl = dect(r, 0)
            compare(findChild(ctrl, "key1").text, "G")
            verify(!findChild(ctrl, "key3").visible)
            verify(!findChild(ctrl, "key4").visible)
            compare(findChild(ctrl, "key2").opacity, 0)
            compare(findChild(ctrl, "keyR").opacity, 0)
            for (const name of ["key2", "keyR"]) {
                const k = findChild(ctrl, name)
                mousePress(k, 5, 5)
                mouseRelease(k, 5, 5)
            }
            compare(r.calls, [])
            const one = findChild(ctrl, "key1")
            mousePress(one, 5, 5)
            mouseRelease(one, 5, 5)
            compare(r.calls, [["action", 1, 1, 0, 0, ""], ["action", 0, 1, 0, 0, ""]])
            compare(findChild(dect(r, 3), "key1").text, "1")
            verify(findChild(dect(r, 3), "key4").visible)
        }

        function test_identity_field_data() {
            return [
                { tag: "hex", typed: "12abCD", stored: "12abCD" },
                { tag: "ten digits at most", typed: "0123456789ab", stored: "0123456789" },
                { tag: "not hex", typed: "xyz", stored: "" },
                { tag: "mixed", typed: "1x2", stored: "12" }
            ]
        }

        function test_identity_field(data) {
            const r = make(1)
            const field = findChild(dect(r, 1), "idField")
            mouseClick(field)
            verify(field.activeFocus)
            for (const ch of data.typed)
                keyClick(ch)
            keyClick(Qt.Key_Return)
            compare(r.device.dectCtrlId[1][1], data.stored)
            compare(r.calls, [])
        }

        function test_identity_locked_while_on() {
            const r = make(1)
            mouseClick(findChild(dect(r, 3), "powerKey"))
            const field = findChild(dect(r, 3), "idField")
            mouseClick(field)
            keyClick("f")
            keyClick(Qt.Key_Return)
            compare(field.text, "0a1B")
            compare(r.device.dectCtrlId[1][3], "0a1B")
        }

        function test_reset_key() {
            const r = make(1)
            let resets = 0
            r.board.resetDectBoards.connect(() => ++resets)
            mouseClick(findChild(r.board, "resetKey"))
            compare(resets, 1)
        }

        function test_screenshot_dect_board() {
            const r = make(1)
            mouseClick(findChild(dect(r, 3), "powerKey"))
            saveScreenshot(r.board, "emu_dect_board")
        }
    }
}
