import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    width: 1620
    height: 400

    Component {
        id: bridgeComponent
        FakeVq5xxBridge { deviceId: "dev-7" }
    }
    Component {
        id: vq540
        CrvCommonUi.Vq540Area {}
    }
    Component {
        id: vq532
        CrvCommonUi.Vq532Area {}
    }
    Component {
        id: vq533p
        CrvCommonUi.Vq533PArea {}
    }
    Component {
        id: vq533
        CrvCommonUi.Vq533Area {}
    }
    Component {
        id: vq534
        CrvCommonUi.Vq534Area {}
    }
    Component {
        id: vq537
        CrvCommonUi.Vq537Area {}
    }
    Component {
        id: recorderComponent
        MessageRecorder {}
    }

    CrvTestCase {
        name: "EmuButtonPanels"

        // The area on a recording bridge that is also its device; events lists what the bridge and the
        // area emitted, in order.
        function make(component, props, withoutBridge) {
            const b = createTemporaryObject(bridgeComponent, host)
            const a = createTemporaryObject(component, host,
                                            Object.assign({ deviceObj: b, bridgeObj: withoutBridge ? null : b }, props || {}))
            const events = []
            b.screenJoystickAction.connect((d, s, j, dir, act) => events.push(["bridge", d, s, j, dir, act]))
            b.menuJoystickAction.connect((d, j, dir, act) => events.push(["menu", d, j, dir, act]))
            b.gainJoystickAction.connect((d, j, dir, act) => events.push(["gain", d, j, dir, act]))
            b.gpiModify.connect(list => events.push(["gpiModify", list, Array.from(b.gpi)]))
            b.gpiChanged.connect(() => events.push(["gpiChanged"]))
            b.eraseDectId.connect(n => events.push(["erase", n]))
            b.dectCtrlIdChanged.connect(() => events.push(["ids"]))
            b.screenDect536NCtrlAction.connect((code, n, c, v, id) => events.push(["dect", code, n, c, v, id]))
            b.contextMenuCall.connect(() => events.push(["bridgeMenu"]))
            b.abonentObjectsAssign.connect(() => events.push(["bridgeDrop"]))
            a.screenJoystickAction.connect((d, s, j, dir, act) => events.push(["area", d, s, j, dir, act]))
            a.contextMenuAction.connect(() => events.push(["areaMenu"]))
            a.dropObjectsAction.connect(() => events.push(["areaDrop"]))
            waitForRendering(a)
            return { area: a, bridge: b, events: events }
        }

        function click(item, button) {
            mousePress(item, 3, 3, button || Qt.LeftButton)
            mouseRelease(item, 3, 3, button || Qt.LeftButton)
        }

        // Ten moves of 5 degrees round the knob make one step (up for a positive sense).
        function turnKnob(knob, sense) {
            const r = knob.width / 3
            const at = deg => ({ x: knob.width / 2 + r * Math.sin(deg * Math.PI / 180),
                                 y: knob.height / 2 - r * Math.cos(deg * Math.PI / 180) })
            let p = at(90)
            mousePress(knob, p.x, p.y, Qt.LeftButton)
            for (let i = 1; i <= 10; ++i) {
                p = at(90 + sense * 5 * i)
                mouseMove(knob, p.x, p.y)
            }
            mouseRelease(knob, p.x, p.y, Qt.LeftButton)
        }

        function test_vq540_button_screen_monitors_and_forwards() {
            const r = make(vq540)
            tryCompare(r.bridge, "startMonitorCount", 1)
            compare(r.bridge.startMonitorIds, ["dev-7"])
            const screen = findChild(r.area, "buttonScreen")
            compare(screen.btnAmount, 2)
            click(findChild(screen, "key1"))
            compare(r.events, [["bridge", "dev-7", 0, 1, 2, 1], ["area", "dev-7", 0, 1, 2, 1],
                               ["bridge", "dev-7", 0, 1, 2, 2], ["area", "dev-7", 0, 1, 2, 2]])
            // Monitoring starts again only after the bridge re-enables management for this device.
            r.bridge.managementEnabled("dev-7", true)
            findChild(screen, "screenCanvas").canvasAvailable(0, true)
            compare(r.bridge.startMonitorCount, 2)
            compare(r.area.managed, false)
        }

        function test_gain_steps_data() {
            return [
                { tag: "Vq540 up", component: vq540, sense: 1, expected: ["gain", "dev-7", 2, 0, 0] },
                { tag: "Vq532 down", component: vq532, sense: -1, expected: ["gain", "dev-7", 2, 2, 0] },
                { tag: "Vq533P up", component: vq533p, sense: 1, expected: ["gain", "dev-7", 4, 0, 0] }
            ]
        }

        function test_gain_steps(data) {
            const r = make(data.component)
            turnKnob(findChild(findChild(r.area, "encoder"), "knob"), data.sense)
            compare(r.events, [data.expected])
        }

        function test_vq533p_keys() {
            const r = make(vq533p)
            tryCompare(r.bridge, "startMonitorCount", 1)
            const screen = findChild(r.area, "buttonScreen")
            compare(screen.btnAmount, 4)
            compare(screen.width, findChild(r.area, "frame2").width / 2)
            click(findChild(screen, "key2"))
            compare(r.events, [["bridge", "dev-7", 0, 2, 2, 1], ["area", "dev-7", 0, 2, 2, 1],
                               ["bridge", "dev-7", 0, 2, 2, 2], ["area", "dev-7", 0, 2, 2, 2]])
            r.events.length = 0
            const keyR = findChild(r.area, "keyR")
            click(keyR)
            click(findChild(r.area, "keyM"))
            // A right click is a click too, and the key does not latch.
            click(keyR, Qt.RightButton)
            compare(r.events, [["menu", "dev-7", 6, 3, 0], ["menu", "dev-7", 5, 1, 0], ["menu", "dev-7", 6, 3, 0]])
            verify(!keyR.held)
            compare(keyR.icon.width, 30)
            compare(findChild(r.area, "labelM").text, "M")
            compare(findChild(r.area, "labelR").text, "R")
            const labelM = findChild(r.area, "labelM")
            const keyM = findChild(r.area, "keyM")
            verify(labelM.mapToItem(r.area, 0, labelM.height).y <= keyM.mapToItem(r.area, 0, 0).y, "M above its key")
            compare(r.bridge.startMonitorCount, 1)
        }

        function test_vq533p_debug_lines() {
            const r = make(vq533p)
            compare(r.area.dbgLogEnabled, false)
            const rec = createTemporaryObject(recorderComponent, host)
            click(findChild(r.area, "keyM"))
            compare(rec.messages, [])
            r.area.dbgLogEnabled = true
            click(findChild(r.area, "keyM"))
            click(findChild(r.area, "keyR"))
            compare(rec.messages, ["Button M clicked", "Button R clicked"])
        }

        function test_vq532_key_row() {
            const r = make(vq532)
            const row = findChild(r.area, "keyRow")
            compare(row.btnAmount, 2)
            compare(row.useClick, false)
            click(findChild(row, "key1"))
            compare(r.events, [["bridge", "dev-7", 0, 1, 2, 1], ["area", "dev-7", 0, 1, 2, 1],
                               ["bridge", "dev-7", 0, 1, 2, 2], ["area", "dev-7", 0, 1, 2, 2]])
        }

        function test_vq533_mic_key_data() {
            return [
                { tag: "six inputs", gpi: [1, 1, 0, 0, 0, 1], down: [0, 0, 0, 0, 1, 1], up: [0, 0, 0, 0, 0, 1] },
                { tag: "three inputs", gpi: [1, 1, 1], down: [0, 0, 0, 0, 1], up: [0, 0, 0, 0, 0] },
                { tag: "none", gpi: [], down: [0, 0, 0, 0, 1], up: [0, 0, 0, 0, 0] }
            ]
        }

        function test_vq533_mic_key(data) {
            const r = make(vq533)
            r.bridge.gpi = data.gpi
            r.events.length = 0
            const key = findChild(r.area, "micKey")
            compare(key.useClick, false)
            compare(key.icon.width, 40)
            mousePress(key, 5, 5)
            mouseRelease(key, 5, 5)
            compare(r.events, [["gpiChanged"], ["gpiModify", data.down, data.down], ["bridge", "dev-7", 0, 0, 2, 1],
                               ["gpiChanged"], ["gpiModify", data.up, data.up], ["bridge", "dev-7", 0, 0, 2, 2]])
            compare(r.bridge.gpi, data.up)
        }

        function test_board_reset_data() {
            return [
                { tag: "Vq537 board 1", component: vq537, board: 1 },
                { tag: "Vq534 board 3", component: vq534, board: 3 }
            ]
        }

        function test_board_reset(data) {
            const r = make(data.component)
            const boards = [0, 0, 0, 0]
            boards[data.board] = 5
            r.bridge.vq534Boards = boards
            r.bridge.dectCtrlId = [["a1", "", "", ""], ["", "", "", "0a1B"], ["", "", "", ""], ["", "", "c3", ""]]
            r.events.length = 0
            const key = findChild(findChild(r.area, "board" + data.board), "resetKey")
            tryVerify(() => key.visible)
            waitForRendering(key)
            mouseClick(key)
            compare(r.events, [["ids"], ["erase", data.board], ["dect", 6, data.board, 0, 0, ""]])
            compare(r.bridge.dectCtrlId, [["", "", "", ""], ["", "", "", ""], ["", "", "", ""], ["", "", "", ""]])
        }

        function test_vq534_screen_joystick_and_right_click() {
            const r = make(vq534)
            const centre = findChild(findChild(r.area, "joystick"), "direction4")
            mouseClick(centre, centre.width / 2, centre.height / 2)
            compare(r.events, [["bridge", "dev-7", 0, 0, 4, 1], ["area", "dev-7", 0, 0, 4, 1],
                               ["bridge", "dev-7", 0, 0, 4, 2], ["area", "dev-7", 0, 0, 4, 2]])
            r.events.length = 0
            // The screen reports the right click; the area takes it nowhere.
            const menus = []
            findChild(r.area, "screen").contextMenuCallAction.connect((s, j) => menus.push([s, j]))
            mouseClick(findChild(findChild(r.area, "screenCanvas"), "slot1"), 3, 3, Qt.RightButton)
            compare(menus, [[0, 1]])
            compare(r.events, [])
        }

        function test_never_monitoring_data() {
            return [{ tag: "Vq532", component: vq532 }, { tag: "Vq533", component: vq533 },
                    { tag: "Vq534", component: vq534 }, { tag: "Vq537", component: vq537 }]
        }

        // After every kind of action the area has; the screen-bearing Vq534 included.
        function test_never_monitoring(data) {
            const r = make(data.component)
            const row = findChild(r.area, "keyRow")
            if (row)
                click(findChild(row, "key0"))
            const mic = findChild(r.area, "micKey")
            if (mic)
                click(mic)
            const joystick = findChild(r.area, "joystick")
            if (joystick)
                click(findChild(joystick, "direction0"))
            const screen = findChild(r.area, "screenCanvas")
            if (screen)
                screen.canvasAvailable(0, true)
            for (let b = 0; b < 4; ++b) {
                const board = findChild(r.area, "board" + b)
                if (board)
                    board.resetDectBoards()
            }
            r.bridge.managementEnabled("dev-7", true)
            compare(r.bridge.startMonitorCount, 0)
        }

        function test_without_bridge_data() {
            return [
                { tag: "Vq540", component: vq540, key: "key1", area: [["area", "dev-7", 0, 1, 2, 1], ["area", "dev-7", 0, 1, 2, 2]] },
                { tag: "Vq533P", component: vq533p, key: "key3", area: [["area", "dev-7", 0, 3, 2, 1], ["area", "dev-7", 0, 3, 2, 2]] },
                { tag: "Vq532", component: vq532, key: "key0", area: [["area", "dev-7", 0, 0, 2, 1], ["area", "dev-7", 0, 0, 2, 2]] },
                { tag: "Vq533", component: vq533, key: "micKey", area: [] },
                { tag: "Vq534", component: vq534, key: "direction2", area: [["area", "dev-7", 0, 0, 2, 1], ["area", "dev-7", 0, 0, 2, 2]] },
                { tag: "Vq537", component: vq537, key: "", area: [] }
            ]
        }

        // The area's own signals still go out; the bridge calls are skipped without a TypeError.
        function test_without_bridge(data) {
            const r = make(data.component, {}, true)
            if (data.key)
                click(findChild(r.area, data.key))
            for (const name of ["keyM", "keyR"]) {
                const k = findChild(r.area, name)
                if (k)
                    click(k)
            }
            const encoder = findChild(r.area, "encoder")
            if (encoder)
                turnKnob(findChild(encoder, "knob"), 1)
            for (let b = 0; b < 4; ++b) {
                const board = findChild(r.area, "board" + b)
                if (board)
                    board.resetDectBoards()
            }
            compare(r.events, data.area)
            compare(r.bridge.startMonitorCount, 0)
        }
    }
}
