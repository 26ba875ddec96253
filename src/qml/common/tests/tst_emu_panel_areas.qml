import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    width: 1700
    height: 800

    Component {
        id: hostComponent
        EmulatorHost {}
    }

    CrvTestCase {
        name: "EmuPanelAreas"

        function open(panel, props) {
            const h = createTemporaryObject(hostComponent, host, Object.assign({ panel: panel }, props || {}))
            verify(h.area, panel)
            waitForRendering(h)
            return h
        }

        // Descendants of item whose objectName matches re, in tree order.
        function descendants(item, re) {
            const found = []
            const walk = i => {
                for (let k = 0; k < i.children.length; ++k) {
                    const child = i.children[k]
                    if (re.test(child.objectName))
                        found.push(child)
                    walk(child)
                }
            }
            walk(item)
            return found
        }

        function joystick(area, id) {
            return findChild(area, "joystick" + id)
        }

        // The centre of a joystick direction (0 up, 1 right, 2 down, 3 left) in its control.
        function pressDirection(j, d) {
            const ctrl = findChild(j, "joystick_ctrl")
            const b = findChild(ctrl, ["top_button", "right_button", "bottom_button", "left_button"][d])
            const p = b.mapToItem(ctrl, b.width / 2, b.height / 2)
            mousePress(ctrl, p.x, p.y)
            return () => mouseRelease(ctrl, p.x, p.y)
        }

        // One row per area: its Style key and type, its size, the number of joysticks under its screens
        // (ids 0..N-1), then the gain encoder and the menu joystick (-1: none).
        function test_area_data() {
            return [
                { tag: "Vq550Area", panel: "VQ550", type: "Vq550Area", width: 1592, height: 179, joysticks: 20, encoder: 20, menu: 21 },
                { tag: "Vq570Area", panel: "VQ570", type: "Vq570Area", width: 1560, height: 319, joysticks: 40, encoder: 40, menu: 41 },
                { tag: "Vq570TArea", panel: "VQ570T", type: "Vq570TArea", width: 1582, height: 319, joysticks: 40, encoder: 40, menu: 41 },
                { tag: "Vq562Area", panel: "VQ562", type: "Vq562Area", width: 1560, height: 319, joysticks: 40, encoder: -1, menu: -1 },
                { tag: "Vq542Area", panel: "VQ542", type: "Vq542Area", width: 1408, height: 179, joysticks: 14, encoder: 14, menu: 15 },
                { tag: "Vq554Area", panel: "VQ554", type: "Vq554Area", width: 1416, height: 334, joysticks: 28, encoder: 28, menu: 29 },
                { tag: "Vq538Area", panel: "VQ538", type: "Vq538Area", width: 540, height: 334, joysticks: 10, encoder: 10, menu: 11 },
                { tag: "Vq546Area", panel: "VQ546", type: "Vq546Area", width: 810, height: 334, joysticks: 16, encoder: 16, menu: 17 }
            ]
        }

        function test_area(data) {
            const h = open(data.panel)
            compare(h.areaType, data.type)
            compare(h.area.width, data.width)
            compare(h.area.height, data.height)
            const ids = descendants(h.area, /^joystick\d+$/).map(j => j.joystick_id).sort((a, b) => a - b)
            compare(ids, Array.from({ length: data.joysticks }, (_, i) => i))
            const encoder = findChild(h.area, "encoder")
            const menu = findChild(h.area, "menuJoystick")
            if (data.encoder < 0) {
                compare(encoder, null)
                compare(menu, null)
                return
            }
            const actions = []
            h.bridge.menuJoystickAction.connect((d, j, dir, a) => actions.push(["menu", d, j, dir, a]))
            h.bridge.gainJoystickAction.connect((d, j, dir, a) => actions.push(["gain", d, j, dir, a]))
            pressDirection(menu, 1)()
            const knob = findChild(encoder, "knob")
            knob.forceActiveFocus()
            keyClick(Qt.Key_Plus)
            compare(actions, [["menu", "emu-1", data.menu, 1, 1], ["menu", "emu-1", data.menu, 1, 2],
                              ["gain", "emu-1", data.encoder, 0, 0]])
        }
    }
}
