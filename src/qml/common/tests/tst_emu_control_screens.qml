import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: deviceComponent
        FakeEmuDevice { deviceId: "dev-4" }
    }
    Component {
        id: bridgeComponent
        FakeVq5xxBridge { deviceId: "dev-4" }
    }
    Component {
        id: slotComponent
        FakeEmuSlot {}
    }
    Component {
        id: controlScreen
        CrvCommonUi.ControlScreen {}
    }
    Component {
        id: buttonScreenHost
        Item {
            property alias area: area
            width: 240
            height: 140
            required property var device
            required property var bridge
            property int screenId: 0
            CrvCommonUi.ButtonControlScreen {
                id: area
                deviceObj: parent.device
                bridgeObj: parent.bridge
                screenId: parent.screenId
                btnAmount: 3
            }
        }
    }
    // A drag source carrying a list, as a slot's drag label does.
    Component {
        id: sourceComponent
        Rectangle {
            property var draggedObjects: []
            width: 4
            height: 4
            Drag.dragType: Drag.Internal
            Drag.source: this
        }
    }

    CrvTestCase {
        name: "EmuControlScreens"

        readonly property var centres: [[23, 8], [38, 23], [23, 38], [8, 23]]

        function make(props) {
            const d = createTemporaryObject(deviceComponent, host)
            const s = createTemporaryObject(controlScreen, host, Object.assign({ bridgeObj: d, deviceObj: d }, props))
            const actions = []
            s.joystickAction.connect((screen, id, dir, act) => actions.push([screen, id, dir, act]))
            waitForRendering(s)
            return { screen: s, device: d, actions: actions }
        }

        function joystickCtrl(s, number) {
            const j = findChild(s, "joystick" + number)
            verify(j, "joystick " + number)
            return findChild(j, "joystick_ctrl")
        }

        function test_joystick_numbers_and_actions() {
            const r = make({ screenId: 3 })
            const ctrl = joystickCtrl(r.screen, 7)
            for (let d = 0; d < 4; ++d) {
                mousePress(ctrl, centres[d][0], centres[d][1])
                mouseRelease(ctrl, centres[d][0], centres[d][1])
            }
            compare(r.actions, [[3, 7, 0, 1], [3, 7, 0, 2], [3, 7, 1, 1], [3, 7, 1, 2], [3, 7, 2, 1], [3, 7, 2, 2],
                                [3, 7, 3, 1], [3, 7, 3, 2]])
            mouseClick(joystickCtrl(r.screen, 6), centres[0][0], centres[0][1])
            compare(r.actions.slice(8), [[3, 6, 0, 1], [3, 6, 0, 2]])
        }

        function test_row_one_shifts_slots_not_joysticks() {
            const r = make({ screenId: 7, screenRow: 1 })
            verify(findChild(r.screen, "joystick14"))
            verify(findChild(r.screen, "joystick15"))
            const canvas = findChild(r.screen, "screenCanvas")
            compare(findChild(canvas, "slot0").joystick_id, 12)
            compare(findChild(findChild(r.screen, "joystick14"), "caption").text, "14 ")
            const drops = []
            r.screen.dropObjAction.connect((id, list) => drops.push([id, list]))
            const obj = createTemporaryObject(slotComponent, host, { slotId: "x" })
            const src = createTemporaryObject(sourceComponent, host, { draggedObjects: [obj] })
            const p = findChild(canvas, "slot0").mapToItem(host, 10, 10)
            src.x = p.x
            src.y = p.y
            src.Drag.active = true
            src.Drag.drop()
            src.Drag.active = false
            compare(drops.length, 1)
            compare(drops[0][0], 12)
            verify(drops[0][1][0] === obj)
        }

        function test_joystick_types_data() {
            return [
                { tag: "service screen", screenId: 4, types: { 8: CrvCommonUi.Joystick.FreeChannel,
                                                               9: CrvCommonUi.Joystick.Control } },
                { tag: "other screen", screenId: 5, types: { 10: CrvCommonUi.Joystick.Numbered,
                                                             11: CrvCommonUi.Joystick.Numbered } }
            ]
        }

        function test_joystick_types(data) {
            const r = make({ screenId: data.screenId, freeChannelJoystickNum: 8, controlJoystickNum: 9 })
            for (const n in data.types)
                compare(findChild(r.screen, "joystick" + n).joystickType, data.types[n], "joystick " + n)
        }

        function test_scaled_sizes() {
            const r = make({ screenScale: 2, joystickAmount: 4 })
            compare(r.screen.screenWidth, 256)
            compare(r.screen.screenHeight, 64)
            const canvas = findChild(r.screen, "screenCanvas")
            compare(canvas.width, 256)
            compare(canvas.height, 64)
            compare(canvas.screenScale, 2)
            for (let i = 0; i < 4; ++i)
                verify(findChild(r.screen, "joystick" + i))
            r.screen.screenScale = 1.5
            compare(r.screen.screenWidth, 192)
        }

        function test_canvas_signals_pass_through() {
            const r = make({ screenId: 2 })
            const menus = []
            r.screen.contextMenuCallAction.connect((screen, id, p) => menus.push([screen, id, p]))
            const slot = findChild(findChild(r.screen, "screenCanvas"), "slot1")
            mouseClick(slot, 5, 6, Qt.RightButton)
            compare(menus.length, 1)
            compare(menus[0][0], 2)
            compare(menus[0][1], 5)
            compare(menus[0][2], slot.mapToGlobal(5, 6))
        }

        function test_screenshot_scaled_with_pattern() {
            const r = make({ screenScale: 2, joystickAmount: 4, width: 256, height: 140 })
            // A checkerboard of 8 x 8 squares over the shown 128 x 32 pixels.
            const data = []
            for (let page = 0; page < 4; ++page)
                for (let x = 0; x < 128; ++x)
                    data.push(((x >> 3) + page) % 2 ? 0xff : 0x00)
            r.device.screenRegionUpdated("", 0, 0, 0, 128, 32, data)
            const canvas = findChild(r.screen, "screenCanvas")
            // Device pixel 10 of the first page is lit, device pixel 2 dark, each shown two pixels wide.
            tryVerify(() => grabImage(canvas).red(20, 2) === 211)
            const img = grabImage(canvas)
            compare(img.red(21, 2), 211)
            compare(img.red(4, 2), 0)
            compare(img.red(5, 2), 0)
            saveScreenshot(r.screen, "emu_control_screen_scale2")
        }

        function test_button_screen_starts_monitoring_once() {
            const bridge = createTemporaryObject(bridgeComponent, host)
            const h = createTemporaryObject(buttonScreenHost, host, { device: bridge, bridge: bridge })
            tryCompare(bridge, "startMonitorCount", 1)
            compare(bridge.startMonitorIds, ["dev-4"])
            h.area.setCanvasAvailable(0, true)
            compare(bridge.startMonitorCount, 1)
            bridge.managementEnabled("dev-4", true)
            verify(!h.area.managed)
            h.area.setCanvasAvailable(0, true)
            compare(bridge.startMonitorCount, 2)
        }

        function test_button_screen_keys_carry_the_device_id() {
            const bridge = createTemporaryObject(bridgeComponent, host)
            const h = createTemporaryObject(buttonScreenHost, host, { device: bridge, bridge: bridge, screenId: 1 })
            const actions = []
            h.area.screenJoystickAction.connect((dev, screen, id, dir, act) => actions.push([dev, screen, id, dir, act]))
            compare(h.area.width, 240)
            const key = findChild(h.area, "key2")
            mousePress(key, 3, 3)
            mouseRelease(key, 3, 3)
            compare(actions, [["dev-4", 1, 5, 2, 1], ["dev-4", 1, 5, 2, 2]])
        }
    }
}
