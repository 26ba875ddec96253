import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: legacy
        CrvCommonUi.LegacyJoystick { x: 20; y: 20; joystick_id: 0; iconSize: 24 }
    }
    Component {
        id: menuHolder
        Item {
            x: 20
            y: 20
            width: 200
            height: 160

            CrvCommonUi.JoystickMenu {
                joystick_id: 41
                encoder_id: 40
            }
        }
    }
    Component {
        id: spy
        SignalSpy {}
    }

    CrvTestCase {
        name: "EmuLegacyJoystickAndMenu"

        function make(props) {
            const j = createTemporaryObject(legacy, host, props || {})
            const actions = []
            j.action.connect((d, a) => actions.push([d, a]))
            waitForRendering(j)
            return { j: j, actions: actions }
        }

        function key(r, d) {
            return findChild(r.j, "direction" + d)
        }

        function test_layout() {
            const r = make()
            compare(r.j.width, 96)
            compare(r.j.height, 96)
            const centre = key(r, 4)
            compare(centre.x, 32)
            compare(centre.y, 32)
            compare(centre.width, 32)
            compare(centre.icon.width, 24)
            compare(key(r, 0).y, 0)
            compare(key(r, 2).y, 64)
            compare(key(r, 3).x, 0)
            compare(key(r, 1).x, 64)
            verify(!centre.useClick)
        }

        function test_short_click_presses_and_releases_at_the_button_up_data() {
            return [0, 1, 2, 3, 4].map(d => ({ tag: "direction " + d, d: d }))
        }

        function test_short_click_presses_and_releases_at_the_button_up(data) {
            const r = make()
            const k = key(r, data.d)
            mousePress(k, 16, 16, Qt.LeftButton)
            compare(r.actions, [])
            mouseRelease(k, 16, 16, Qt.LeftButton)
            compare(r.actions, [[data.d, 1], [data.d, 2]])
        }

        function test_hold_presses_at_half_a_second() {
            const r = make()
            const k = key(r, 0)
            const longPressed = createTemporaryObject(spy, host, { target: findChild(k, "leftTap"),
                                                                  signalName: "longPressed" })
            mousePress(k, 16, 16, Qt.LeftButton)
            longPressed.wait(5000)
            compare(r.actions, [[0, 1]])
            // While it is down the others are dropped.
            r.j.buttonPressed(1)
            r.j.buttonReleased(1)
            compare(r.actions, [[0, 1]])
            mouseRelease(k, 16, 16, Qt.LeftButton, Qt.NoModifier, 510)
            compare(r.actions, [[0, 1], [0, 2]])
        }

        function test_not_holdable_hold_sends_nothing() {
            const r = make({ holdable: false })
            const k = key(r, 3)
            k.longPressThreshold = 0.05
            const longPressed = createTemporaryObject(spy, host, { target: findChild(k, "leftTap"),
                                                                  signalName: "longPressed" })
            mousePress(k, 16, 16, Qt.LeftButton)
            longPressed.wait(5000)
            mouseRelease(k, 16, 16, Qt.LeftButton, Qt.NoModifier, 60)
            compare(r.actions, [])
            k.longPressThreshold = 0.5
            mouseClick(k, 16, 16, Qt.LeftButton)
            compare(r.actions, [[3, 1], [3, 2]])
        }

        function test_inputs_that_send_nothing() {
            const r = make()
            const k = key(r, 1)
            mouseClick(k, 16, 16, Qt.RightButton)
            compare(r.actions, [])
            // Dragged off before the button-up.
            mousePress(k, 16, 16, Qt.LeftButton)
            mouseMove(k, 16, 80)
            mouseRelease(k, 16, 80, Qt.LeftButton)
            compare(r.actions, [])
            // The second click of a double click.
            verify(MouseInput.doubleClick(k, 16, 16))
            compare(r.actions, [[1, 1], [1, 2]])
        }

        function test_menu_block_adds_its_ids() {
            const holder = createTemporaryObject(menuHolder, host)
            const menu = holder.children[0]
            waitForRendering(holder)
            compare(menu.width, 200)
            compare(findChild(menu, "cover").height, 0)
            const joystick = findChild(menu, "menuJoystick")
            compare(joystick.joystick_id, 41)
            verify(!findChild(joystick, "caption").visible)
            compare(findChild(findChild(joystick, "joystick_ctrl"), "top_button").shapeFillColor, Qt.color("#FFDEDC"))
            const menuActions = []
            const encoderActions = []
            menu.menuJoystickAction.connect((id, d, a) => menuActions.push([id, d, a]))
            menu.encoderAction.connect((id, d, a) => encoderActions.push([id, d, a]))
            mouseClick(findChild(joystick, "joystick_ctrl"), 23, 8, Qt.LeftButton)
            compare(menuActions, [[41, 0, 1], [41, 0, 2]])
            const knob = findChild(menu, "knob")
            knob.forceActiveFocus()
            keyClick(Qt.Key_Plus)
            mouseClick(knob, 30, 30, Qt.RightButton)
            compare(encoderActions, [[40, 0, 0], [40, 4, 1], [40, 4, 2]])
            compare(findChild(menu, "encoder").controlId, 40)
        }
    }
}
