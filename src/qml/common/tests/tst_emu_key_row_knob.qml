import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: bridgeComponent
        Vq5xxBridge { deviceId: "dev-1" }
    }
    Component {
        id: row
        CrvCommonUi.ButtonControl { width: 200; height: 40; btnAmount: 2 }
    }
    Component {
        id: encoder
        CrvCommonUi.EncoderControl { x: 20; y: 20; width: 100; height: 100; controlId: 2 }
    }
    Component {
        id: spy
        SignalSpy {}
    }

    CrvTestCase {
        name: "EmuKeyRowAndKnob"

        function cleanup() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Light
        }

        function keys(r) {
            const result = []
            for (let i = 0; i < r.btnAmount; ++i) {
                const k = findChild(r, "key" + i)
                verify(k, "key " + i)
                result.push(k)
            }
            return result
        }

        function actions(r) {
            const list = []
            r.screenJoystickAction.connect((s, j, d, a) => list.push([s, j, d, a]))
            return list
        }

        function test_joystick_ids_under_screen_3() {
            const r = createTemporaryObject(row, host, { bridgeObj: null, screenId: 3, useClick: true })
            const list = actions(r)
            const k = keys(r)
            compare(k.map(x => x.joystick_id), [6, 7])
            waitForRendering(r)
            mouseClick(k[0])
            mouseClick(k[1])
            compare(list, [[3, 6, 2, 0], [3, 7, 2, 0]])
            // Equal cells 5 apart.
            fuzzyCompare(k[0].width, k[1].width, 1)
            fuzzyCompare(k[1].x - k[0].x - k[0].width, 5, 1)
            compare(k[0].icon.width, 16)
            compare(k[0].icon.height, 22)
            compare(String(k[0].icon.source), "qrc:/qt/qml/corvane_common/gui/qml/resources/images/keyboard-arrow-down.png")
        }

        function test_key_modes_data() {
            return [
                { tag: "click mode", useClick: true, expected: [[0, 1, 2, 0]] },
                { tag: "press and release", useClick: false, expected: [[0, 1, 2, 1], [0, 1, 2, 2]] }
            ]
        }

        function test_key_modes(data) {
            const r = createTemporaryObject(row, host, { bridgeObj: null, screenId: 0, useClick: data.useClick })
            const list = actions(r)
            waitForRendering(r)
            mouseClick(keys(r)[1])
            compare(list, data.expected)
        }

        function test_led_colours_one_key() {
            const bridge = createTemporaryObject(bridgeComponent, host)
            const r = createTemporaryObject(row, host, { bridgeObj: bridge, screenId: 0, useClick: true })
            const k = keys(r)
            compare(k[0].color, Qt.color("#EEEEEE"))
            bridge.buttonLedUpdated(1, "red")
            compare(k[1].color, Qt.color("red"))
            compare(k[1].hoverColor, Qt.lighter(Qt.color("red"), 1.25))
            compare(k[0].color, Qt.color("#EEEEEE"))
            bridge.buttonLedUpdated(1, "black")
            compare(k[1].color, Qt.color("#EEEEEE"))
            // Off follows the scheme again.
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Dark
            compare(k[1].color, Qt.color("#2D2D2D"))
            bridge.buttonLedUpdated(7, "green")
            compare(k[0].color, Qt.color("#2D2D2D"))
            compare(k[1].color, Qt.color("#2D2D2D"))
        }

        // Points on a circle of radius 30 about the knob's centre, at angles in degrees from the top.
        function at(knob, degrees) {
            const a = degrees * Math.PI / 180
            return { x: knob.width / 2 + 30 * Math.sin(a), y: knob.height / 2 - 30 * Math.cos(a) }
        }

        function knobOf(e) {
            const knob = findChild(e, "knob")
            knob.size = 100
            return knob
        }

        function drag(knob, fromDegrees, stepDegrees, moves) {
            let p = at(knob, fromDegrees)
            mousePress(knob, p.x, p.y, Qt.LeftButton)
            for (let i = 1; i <= moves; ++i) {
                p = at(knob, fromDegrees + i * stepDegrees)
                mouseMove(knob, p.x, p.y)
            }
            return p
        }

        function test_knob_reports_every_tenth_move_data() {
            return [
                { tag: "up", from: 20, step: 5, direction: 0, value: 70 / 360 },
                { tag: "down", from: 200, step: -5, direction: 2, value: 150 / 360 },
                // Across the top the moves keep their sense.
                { tag: "up across the top", from: 320, step: 5, direction: 0, value: 10 / 360 },
                { tag: "down across the top", from: 40, step: -5, direction: 2, value: 350 / 360 }
            ]
        }

        function test_knob_reports_every_tenth_move(data) {
            const e = createTemporaryObject(encoder, host)
            const knob = knobOf(e)
            const list = []
            e.joystickAction.connect((d, a) => list.push([d, a]))
            const p = drag(knob, data.from, data.step, 9)
            compare(list, [])
            mouseMove(knob, at(knob, data.from + 10 * data.step).x, at(knob, data.from + 10 * data.step).y)
            compare(list, [[data.direction, 0]])
            // Pointer positions are whole pixels.
            fuzzyCompare(knob.value, data.value, 0.005)
            compare(knob.turnAngle, knob.value * 360)
            mouseRelease(knob, at(knob, data.from + 10 * data.step).x, at(knob, data.from + 10 * data.step).y,
                         Qt.LeftButton)
            compare(list.length, 1)
        }

        function test_knob_skips_moves_without_change() {
            const e = createTemporaryObject(encoder, host)
            const knob = knobOf(e)
            const list = []
            knob.action.connect((d, a) => list.push([d, a]))
            knob.value = knob.previousValue
            for (let i = 0; i < 20; ++i)
                knob.moved()
            compare(list, [])
            compare(knob.counter, knob.stepSize)
            // Nine changes, a still move, the tenth change: one step up.
            for (let i = 1; i <= 9; ++i) {
                knob.value = 0.1 + i * 0.01
                knob.moved()
            }
            knob.moved()
            compare(list, [])
            knob.value = 0.2
            knob.moved()
            compare(list, [[0, 0]])
        }

        function test_knob_push_and_keys() {
            const e = createTemporaryObject(encoder, host)
            const knob = knobOf(e)
            const list = []
            e.joystickAction.connect((d, a) => list.push([d, a]))
            mousePress(knob, 50, 50, Qt.RightButton)
            verify(knob.held)
            compare(list, [[4, 1]])
            mouseRelease(knob, 50, 50, Qt.RightButton)
            compare(list, [[4, 1], [4, 2]])
            verify(!knob.held)
            // A left click only turns it.
            mouseClick(knob, 50, 10, Qt.LeftButton)
            compare(list.length, 2)
            list.length = 0
            knob.forceActiveFocus()
            keyClick(Qt.Key_Plus)
            keyClick(Qt.Key_Minus)
            keyClick(Qt.Key_VolumeUp)
            keyClick(Qt.Key_VolumeDown)
            compare(list, [[0, 0], [2, 0], [0, 0], [2, 0]])
            list.length = 0
            knob.switchHeld()
            knob.setHeld(true)
            knob.switchHeld()
            compare(list, [[4, 1], [4, 1], [4, 2]])
        }

        function test_knob_look() {
            const e = createTemporaryObject(encoder, host)
            const knob = findChild(e, "knob")
            compare(knob.width, 60)
            compare(e.implicitWidth, 60)
            compare(knob.x, 20)
            compare(knob.stepSize, 0.1)
            verify(knob.wrap)
            const bg = findChild(knob, "background")
            compare(bg.width, 60)
            compare(bg.radius, 60)
            compare(bg.border.color, knob.palette.mid)
            mousePress(knob, 30, 30, Qt.RightButton)
            compare(bg.border.color, knob.palette.buttonText)
            mouseRelease(knob, 30, 30, Qt.RightButton)
            compare(bg.border.color, knob.palette.mid)
            const handle = findChild(knob, "handle")
            compare(handle.width, 14)
            compare(handle.radius, 8)
            // At 0 the ring sits above the centre, at a quarter turn to its right.
            let c = handle.mapToItem(knob, 7, 7)
            fuzzyCompare(c.x, 30, 0.5)
            fuzzyCompare(c.y, 30 - 24 + 7, 0.5)
            knob.value = 0.25
            c = handle.mapToItem(knob, 7, 7)
            fuzzyCompare(c.x, 30 + 24 - 7, 0.5)
            fuzzyCompare(c.y, 30, 0.5)
            knob.enabled = false
            compare(bg.opacity, 0.3)
            compare(handle.opacity, 0.3)
        }
    }
}
