import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: joystick
        CrvCommonUi.Joystick { x: 20; y: 20; joystick_id: 0 }
    }
    Component {
        id: spy
        SignalSpy {}
    }

    CrvTestCase {
        name: "EmuJoystick"

        readonly property var centres: [[23, 8], [38, 23], [23, 38], [8, 23]]

        function cleanup() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Light
            mouseMove(host, 700, 500)
        }

        function make(props) {
            const j = createTemporaryObject(joystick, host, props || {})
            const ctrl = findChild(j, "joystick_ctrl")
            const actions = []
            j.action.connect((d, a) => actions.push([d, a]))
            waitForRendering(j)
            return { j: j, ctrl: ctrl, actions: actions }
        }

        function button(r, d) {
            return findChild(r.ctrl, ["top_button", "right_button", "bottom_button", "left_button"][d])
        }

        function press(r, d, b) {
            mousePress(r.ctrl, centres[d][0], centres[d][1], b)
        }

        function release(r, d, b) {
            mouseRelease(r.ctrl, centres[d][0], centres[d][1], b)
        }

        function click(r, d, b) {
            mouseClick(r.ctrl, centres[d][0], centres[d][1], b)
        }

        function test_left_click_presses_until_the_button_comes_up() {
            const r = make()
            press(r, 0, Qt.LeftButton)
            compare(r.actions, [[0, 1]])
            compare(r.j.held_idx, 0)
            verify(!r.j.holdable)
            release(r, 0, Qt.LeftButton)
            compare(r.actions, [[0, 1], [0, 2]])
            compare(r.j.held_idx, -1)
            verify(r.j.holdable)
        }

        function test_right_click_latches() {
            const r = make()
            click(r, 1, Qt.RightButton)
            compare(r.actions, [[1, 1]])
            verify(button(r, 1).held)
            press(r, 1, Qt.RightButton)
            compare(r.actions, [[1, 1], [1, 2]])
            verify(!button(r, 1).held)
            release(r, 1, Qt.RightButton)
            // Latched again, a left click ends it at the button-up.
            click(r, 1, Qt.RightButton)
            press(r, 1, Qt.LeftButton)
            compare(r.actions.length, 3)
            release(r, 1, Qt.LeftButton)
            compare(r.actions, [[1, 1], [1, 2], [1, 1], [1, 2]])
        }

        function test_one_direction_at_a_time() {
            const r = make()
            click(r, 1, Qt.RightButton)
            compare(r.actions, [[1, 1]])
            click(r, 0, Qt.LeftButton)
            click(r, 2, Qt.RightButton)
            verify(!button(r, 2).held)
            mouseClick(r.ctrl, 23, 23)
            keyPress(Qt.Key_Up)
            keyRelease(Qt.Key_Up)
            compare(r.actions, [[1, 1]])
            click(r, 1, Qt.RightButton)
            compare(r.actions, [[1, 1], [1, 2]])
        }

        function test_right_press_during_a_left_press_releases_at_once() {
            const r = make()
            press(r, 0, Qt.LeftButton)
            press(r, 0, Qt.RightButton)
            compare(r.actions, [[0, 1], [0, 2]])
            verify(!button(r, 0).held)
            release(r, 0, Qt.RightButton)
            release(r, 0, Qt.LeftButton)
            compare(r.actions, [[0, 1], [0, 2]])
        }

        function test_press_ends_early_data() {
            return [
                { tag: "leaving the outline", from: [23, 3], to: [23, -3] },
                { tag: "passing the drag distance", from: [23, 2], to: [23, 15] }
            ]
        }

        function test_press_ends_early(data) {
            const r = make()
            mousePress(r.ctrl, data.from[0], data.from[1], Qt.LeftButton)
            compare(r.actions, [[0, 1]])
            mouseMove(r.ctrl, data.to[0], data.to[1])
            compare(r.actions, [[0, 1], [0, 2]])
            mouseRelease(r.ctrl, data.to[0], data.to[1], Qt.LeftButton)
            compare(r.actions, [[0, 1], [0, 2]])
        }

        function test_only_the_filled_outline_counts() {
            const r = make()
            // The box corner of up, the rim beside its point, the middle of the cross.
            for (const p of [[16.4, 0.3], [17, 17.5], [23, 23]])
                mouseClick(r.ctrl, p[0], p[1], Qt.LeftButton)
            compare(r.actions, [])
        }

        function test_keys_on_the_focused_control() {
            const r = make()
            mouseClick(r.ctrl, 23, 23)
            verify(r.ctrl.activeFocus)
            keyPress(Qt.Key_Up)
            compare(r.actions, [[0, 1]])
            keyPress(Qt.Key_Up)   // an auto-repeat
            keyRelease(Qt.Key_Up)
            compare(r.actions, [[0, 1], [0, 2]])
            keyPress(Qt.Key_Left)
            keyRelease(Qt.Key_Left)
            keyPress(Qt.Key_Down)
            keyRelease(Qt.Key_Down)
            keyPress(Qt.Key_Right)
            keyRelease(Qt.Key_Right)
            compare(r.actions, [[0, 1], [0, 2], [3, 1], [3, 2], [2, 1], [2, 2], [1, 1], [1, 2]])
        }

        function test_key_release_of_a_latched_direction() {
            const r = make()
            click(r, 1, Qt.RightButton)
            mouseClick(r.ctrl, 23, 23)
            keyPress(Qt.Key_Right)
            keyRelease(Qt.Key_Right)
            compare(r.actions, [[1, 1], [1, 2]])
            // The segment keeps its look; the next right press only clears it.
            verify(button(r, 1).held)
            click(r, 1, Qt.RightButton)
            verify(!button(r, 1).held)
            compare(r.actions, [[1, 1], [1, 2]])
        }

        function test_double_click_sends_two_pairs() {
            const r = make()
            verify(MouseInput.doubleClick(r.ctrl, 23, 8))
            compare(r.actions, [[0, 1], [0, 2], [0, 1], [0, 2]])
        }

        function test_captions_and_colours_data() {
            return [
                { tag: "numbered", type: 3, id: 2, row: 0, label: "3 ", shown: true, bold: false,
                  fill: "#EEEEEE", border: "#B6B6B6" },
                { tag: "numbered on row 1", type: 3, id: 2, row: 1, label: "2 ", shown: true, bold: false,
                  fill: "#EEEEEE", border: "#B6B6B6" },
                { tag: "first", type: 3, id: 0, row: 0, label: "1 ", shown: true, bold: false,
                  fill: "#EEEEEE", border: "#B6B6B6" },
                { tag: "free channel", type: 2, id: 2, row: 0, label: "3 ", shown: true, bold: false,
                  fill: "#FFFFFF", border: "#B6B6B6" },
                { tag: "control", type: 1, id: 2, row: 0, label: "≡", shown: true, bold: true,
                  fill: "#C9E7FF", border: "#0078D7" },
                { tag: "menu", type: 0, id: 2, row: 0, label: "≡", shown: false, bold: false,
                  fill: "#FFDEDC", border: "#FF5D5D" },
                { tag: "type 7", type: 7, id: 2, row: 0, label: "≡", shown: true, bold: false,
                  fill: "#EEEEEE", border: "#B6B6B6" }
            ]
        }

        function test_captions_and_colours(data) {
            const r = make({ joystickType: data.type, joystick_id: data.id, screenRow: data.row })
            const caption = findChild(r.j, "caption")
            compare(caption.text, data.label)
            compare(caption.visible, data.shown)
            compare(caption.font.bold, data.bold)
            compare(r.j.height, 46 + 2 + caption.implicitHeight)
            for (let d = 0; d < 4; ++d) {
                const b = button(r, d)
                compare(b.shapeFillColor, Qt.color(data.fill))
                compare(b.shapeStrokeColor, Qt.color(data.border))
                compare(findChild(b, "outline").fillColor, Qt.color(data.fill))
                compare(findChild(b, "outline").strokeColor, Qt.color(data.border))
            }
        }

        function test_fill_by_state() {
            const r = make({ joystickType: 1 })
            const up = button(r, 0)
            const border = Qt.color("#0078D7")
            mouseMove(r.ctrl, 23, 8)
            tryCompare(up, "pointerHovered", true)
            compare(up.backColor, border)
            mousePress(r.ctrl, 23, 8, Qt.LeftButton)
            compare(up.backColor, Qt.darker(border, 1.65))
            compare(findChild(up, "outline").fillColor, Qt.darker(border, 1.65))
            mouseRelease(r.ctrl, 23, 8, Qt.LeftButton)
            click(r, 0, Qt.RightButton)
            verify(up.held)
            mouseMove(host, 700, 500)
            tryCompare(up, "pointerHovered", false)
            compare(up.backColor, border)
            click(r, 0, Qt.RightButton)
            mouseMove(host, 700, 500)
            tryCompare(up, "pointerHovered", false)
            compare(up.backColor, Qt.color("#C9E7FF"))
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Dark
            compare(up.backColor, Qt.color("#3D464D"))
            compare(up.shapeStrokeColor, Qt.color("#51BBEA"))
        }

        function test_focus_frame_and_disabled() {
            const r = make()
            const frame = findChild(r.ctrl, "frame")
            compare(frame.border.color, Qt.rgba(0, 0, 0, 0))
            compare(frame.radius, 3)
            mouseMove(r.ctrl, 23, 23)
            tryCompare(r.ctrl, "highlighted", true)
            compare(frame.border.color, Qt.color("#B6B6B6"))
            mouseMove(host, 700, 500)
            tryCompare(r.ctrl, "highlighted", false)
            r.ctrl.forceActiveFocus()
            verify(r.ctrl.highlighted)
            r.ctrl.focus = false
            host.forceActiveFocus()
            verify(!r.ctrl.highlighted)
            compare(frame.opacity, 1)
            r.j.enabled = false
            compare(frame.opacity, 0.3)
            click(r, 0, Qt.LeftButton)
            compare(r.actions, [])
        }

        function test_functions() {
            const r = make()
            const up = button(r, 0)
            const events = []
            up._pressed.connect(() => events.push("pressed"))
            up._released.connect(() => events.push("released"))
            up.setHeld(false)
            up.holdable = false
            up.switchHeld()
            up.holdable = true
            up.switchHeld()
            compare(events, ["released", "released", "pressed"])
            verify(up.isHeld())
            verify(r.j.isButtonHeld())
            verify(r.j.isOwnButtonHeld(0))
            verify(!r.j.isOwnButtonHeld(1))
            r.j.setButtonHeld(false)
            verify(!r.j.isButtonHeld())
            compare(r.j.held_idx, -1)
        }
    }
}
