import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: bridgeComponent
        FakeVq5xxBridge { deviceId: "dev-5" }
    }
    Component {
        id: slotComponent
        FakeEmuSlot {}
    }
    Component {
        id: areaComponent
        CrvCommonUi.ControllessArea {}
    }
    Component {
        id: vq534Screen
        CrvCommonUi.ControllessScreenVq534 {}
    }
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
        name: "EmuControlless"

        function makeArea(props) {
            const b = createTemporaryObject(bridgeComponent, host)
            const a = createTemporaryObject(areaComponent, host, Object.assign({ deviceObj: b, bridgeObj: b }, props || {}))
            waitForRendering(a)
            return { area: a, bridge: b }
        }

        function dropOn(target, list) {
            const src = createTemporaryObject(sourceComponent, host, { draggedObjects: list })
            const p = target.mapToItem(host, 10, 10)
            src.x = p.x
            src.y = p.y
            src.Drag.active = true
            src.Drag.drop()
            src.Drag.active = false
        }

        function test_joystick_goes_to_the_bridge_then_out() {
            const r = makeArea()
            const events = []
            r.bridge.screenJoystickAction.connect((d, s, j, dir, act) => events.push(["bridge", d, s, j, dir, act]))
            r.area.screenJoystickAction.connect((d, s, j, dir, act) => events.push(["area", d, s, j, dir, act]))
            const ctrl = findChild(findChild(r.area, "joystick"), "joystick_ctrl")
            mousePress(ctrl, 38, 23)
            compare(events, [["bridge", "dev-5", 0, 0, 1, 1], ["area", "dev-5", 0, 0, 1, 1]])
            mouseRelease(ctrl, 38, 23)
            compare(events.slice(2), [["bridge", "dev-5", 0, 0, 1, 2], ["area", "dev-5", 0, 0, 1, 2]])
            compare(findChild(findChild(r.area, "joystick"), "caption").visible, false)
        }

        function test_drop_and_menu_leave_the_bridge_alone() {
            const r = makeArea()
            const bridgeCalls = []
            r.bridge.screenJoystickAction.connect(() => bridgeCalls.push("joystick"))
            r.bridge.abonentObjectsAssign.connect(() => bridgeCalls.push("assign"))
            r.bridge.contextMenuCall.connect(() => bridgeCalls.push("menu"))
            const drops = []
            const menus = []
            r.area.dropObjectsAction.connect((d, s, j, list) => drops.push([d, s, j, list]))
            r.area.contextMenuAction.connect((d, s, j, p) => menus.push([d, s, j, p]))
            const obj = createTemporaryObject(slotComponent, host, { slotId: "o" })
            const right = findChild(findChild(r.area, "screen"), "slot1")
            dropOn(right, [obj])
            compare(drops.length, 1)
            compare(drops[0].slice(0, 3), ["dev-5", 0, 1])
            verify(drops[0][3][0] === obj)
            mouseClick(right, 4, 4, Qt.RightButton)
            compare(menus.length, 1)
            compare(menus[0].slice(0, 3), ["dev-5", 0, 1])
            compare(menus[0][3], right.mapToGlobal(4, 4))
            compare(bridgeCalls, [])
        }

        function test_frames_data() {
            return [{ tag: "screen shown", visible: true }, { tag: "screen hidden", visible: false }]
        }

        function test_frames(data) {
            const r = makeArea({ screenVisible: data.visible })
            const xs = [0, 204, 408, 632]
            const widths = [200, 200, 220, 200]
            for (let i = 0; i < 4; ++i) {
                const f = findChild(r.area, "frame" + i)
                const p = f.mapToItem(r.area, 0, 0)
                compare(p.x, xs[i], "x of " + i)
                compare(p.y, 0, "y of " + i)
                compare(f.width, widths[i], "width of " + i)
                compare(f.height, 150, "height of " + i)
            }
            const screen = findChild(r.area, "screen")
            compare(screen.visible, data.visible)
            compare(screen.y, 10)
            compare(screen.width, 200)
        }

        function test_monitoring_starts_with_the_screen() {
            const r = makeArea()
            tryCompare(r.bridge, "startMonitorCount", 1)
            compare(r.bridge.startMonitorIds, ["dev-5"])
        }

        function test_screenshot_area() {
            const r = makeArea({ width: 832, height: 150 })
            r.bridge.screenRegionUpdated("", 0, 0, 0, 16, 8, [0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff,
                                                               0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff])
            saveScreenshot(r.area, "emu_controlless_area")
        }

        function test_vq534_screen() {
            const b = createTemporaryObject(bridgeComponent, host)
            const s = createTemporaryObject(vq534Screen, host, { deviceObj: b, bridgeObj: b, width: 240, height: 100 })
            waitForRendering(s)
            const actions = []
            const menus = []
            s.joystickAction.connect((sc, j, d, a) => actions.push([sc, j, d, a]))
            s.contextMenuCallAction.connect((sc, j, p) => menus.push([sc, j]))
            const joystick = findChild(s, "joystick")
            compare(joystick.width, 96)
            const centre = findChild(joystick, "direction4")
            mouseClick(centre, centre.width / 2, centre.height / 2)
            compare(actions, [[0, 0, 4, 1], [0, 0, 4, 2]])
            const canvas = findChild(s, "screenCanvas")
            const drops = []
            canvas.dropObjAction.connect(j => drops.push(j))
            const obj = createTemporaryObject(slotComponent, host, { slotId: "o" })
            dropOn(findChild(canvas, "slot0"), [obj])
            // The canvas takes it; the screen has no drop signal and no availability signal.
            compare(drops, [0])
            verify(s.dropObjAction === undefined)
            verify(s.canvasAvailable === undefined)
            mouseClick(findChild(canvas, "slot1"), 3, 3, Qt.RightButton)
            compare(menus, [[0, 1]])
        }
    }
}
