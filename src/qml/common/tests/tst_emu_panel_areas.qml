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
    Component {
        id: slotComponent
        FakeEmuSlot {}
    }
    Component {
        id: recorderComponent
        MessageRecorder {}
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
        name: "EmuPanelAreas"

        function cleanup() {
            TestKit.setLanguage("en_US")
        }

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

        // The numbers from..to as captions.
        function numbers(from, to) {
            return Array.from({ length: to - from + 1 }, (_, i) => String(from + i))
        }

        // One row per area: its Style key and type, its size, the number of joysticks under its screens
        // (ids 0..N-1), then the gain encoder and the menu joystick (-1: none) and the joysticks' captions by id.
        function test_area_data() {
            return [
                { tag: "Vq550Area", panel: "VQ550",
                  type: "Vq550Area", width: 1592, height: 179, joysticks: 20, encoder: 20, menu: 21,
                  labels: numbers(1, 19).concat(["≡"]) },
                { tag: "Vq570Area", panel: "VQ570",
                  type: "Vq570Area", width: 1560, height: 319, joysticks: 40, encoder: 40, menu: 41,
                  labels: numbers(1, 19).concat(["≡"], numbers(20, 39)) },
                { tag: "Vq570TArea", panel: "VQ570T",
                  type: "Vq570TArea", width: 1582, height: 319, joysticks: 40, encoder: 40, menu: 41,
                  labels: numbers(1, 19).concat(["≡"], numbers(20, 39)) },
                { tag: "Vq562Area", panel: "VQ562",
                  type: "Vq562Area", width: 1560, height: 319, joysticks: 40, encoder: -1, menu: -1,
                  labels: numbers(1, 19).concat(["≡"], numbers(21, 39), ["≡"]) },
                { tag: "Vq542Area", panel: "VQ542",
                  type: "Vq542Area", width: 1408, height: 179, joysticks: 14, encoder: 14, menu: 15,
                  labels: numbers(1, 13).concat(["≡"]) },
                { tag: "Vq554Area", panel: "VQ554",
                  type: "Vq554Area", width: 1416, height: 334, joysticks: 28, encoder: 28, menu: 29,
                  labels: numbers(1, 13).concat(["≡"], numbers(14, 27)) },
                { tag: "Vq538Area", panel: "VQ538",
                  type: "Vq538Area", width: 540, height: 334, joysticks: 10, encoder: 10, menu: 11,
                  labels: numbers(1, 9).concat(["≡"]) },
                { tag: "Vq546Area", panel: "VQ546",
                  type: "Vq546Area", width: 810, height: 334, joysticks: 16, encoder: 16, menu: 17,
                  labels: numbers(1, 15).concat(["≡"]) },
                { tag: "Vq540Area", panel: "VQ540", type: "Vq540Area", width: 792, height: 179, joysticks: 0, encoder: 2, menu: -1 },
                { tag: "Vq532Area", panel: "VQ532", type: "Vq532Area", width: 568, height: 179, joysticks: 0, encoder: 2, menu: -1 },
                { tag: "Vq533PArea", panel: "VQ533P", type: "Vq533PArea", width: 908, height: 179, joysticks: 0, encoder: 4, menu: -1 },
                { tag: "Vq533Area", panel: "VQ533", type: "Vq533Area", width: 870, height: 179, joysticks: 0, encoder: -1, menu: -1 },
                // The legacy joystick beside the screen is joystick 0.
                { tag: "Vq534Area", panel: "VQ534", type: "Vq534Area", width: 1600, height: 379, joysticks: 1, encoder: -1, menu: -1 },
                { tag: "Vq537Area", panel: "VQ537", type: "Vq537Area", width: 1152, height: 379, joysticks: 0, encoder: -1, menu: -1 }
            ]
        }

        function test_area(data) {
            const h = open(data.panel)
            compare(h.areaType, data.type)
            compare(h.area.width, data.width)
            compare(h.area.height, data.height)
            const ids = descendants(h.area, /^joystick\d*$/).map(j => j.joystick_id).sort((a, b) => a - b)
            compare(ids, Array.from({ length: data.joysticks }, (_, i) => i))
            if (data.labels !== undefined)
                compare(ids.map(id => findChild(joystick(h.area, id), "caption").text.trim()), data.labels)
            const encoder = findChild(h.area, "encoder")
            const menu = findChild(h.area, "menuJoystick")
            compare(encoder !== null, data.encoder >= 0, "encoder")
            compare(menu !== null, data.menu >= 0, "menu joystick")
            const actions = []
            const expected = []
            h.bridge.menuJoystickAction.connect((d, j, dir, a) => actions.push(["menu", d, j, dir, a]))
            h.bridge.gainJoystickAction.connect((d, j, dir, a) => actions.push(["gain", d, j, dir, a]))
            if (menu) {
                pressDirection(menu, 1)()
                expected.push(["menu", "emu-1", data.menu, 1, 1], ["menu", "emu-1", data.menu, 1, 2])
            }
            if (encoder) {
                findChild(encoder, "knob").forceActiveFocus()
                keyClick(Qt.Key_Plus)
                expected.push(["gain", "emu-1", data.encoder, 0, 0])
            }
            compare(actions, expected)
        }

        // The cells of one grid row as [objectName, width, alignment ("c" centred, "l" left)], spread over
        // uniform columns of the block's width: [objectName, x, y, width, height] of each frame.
        function uniformRow(cells, blockWidth, spacing, y, height) {
            const column = (blockWidth - (cells.length - 1) * spacing) / cells.length
            return cells.map((c, k) => [c[0], k * (column + spacing) + (c[2] === "c" ? (column - c[1]) / 2 : 0), y, c[1],
                                        height])
        }

        // Screen cells of width 260 packed from the left, then frames taking the rest of the row.
        function packedRow(screens, rest, blockWidth, spacing, y, height) {
            const frames = screens.map((id, k) => ["screenFrame" + id, k * (260 + spacing), y, 260, height])
            let x = screens.length * (260 + spacing)
            for (const r of rest) {
                const w = r[1] !== undefined ? r[1] : blockWidth - x
                frames.push([r[0], x, y, w, height])
                x += w + spacing
            }
            return frames
        }

        function cells(ids, width, align) {
            return ids.map(id => ["screenFrame" + id, width, align])
        }

        // Per Style key: the frames, the free-channel and control joysticks, and the screen scale.
        function test_frames_data() {
            const vq546 = { frames: uniformRow(cells([3], 260, "c").concat([["menuFrame", 260, "l"], ["gpioFrame", 260, "l"]]),
                                               810, 5, 0, 150)
                                        .concat(uniformRow(cells([0, 1, 2], 260, "c"), 810, 5, 155, 150)),
                            free: [14], control: [15], scale: 2 }
            const vq570 = { frames: packedRow([5, 6, 7, 8, 9], [["emptyFrame0", 236], ["emptyFrame1"]], 1560, 4, 0, 143)
                                        .concat(packedRow([0, 1, 2, 3, 4], [["menuFrame", 236]], 1560, 4, 147, 143)),
                            free: [18], control: [19], scale: 2 }
            const controlless = { frames: [["frame0", 0, 0, 200, 150], ["frame1", 204, 0, 200, 150],
                                           ["frame2", 408, 0, 220, 150], ["frame3", 632, 0, 200, 150]],
                                  free: [], control: [], scale: 1 }
            return [
                { tag: "VQ550", width: 1592, height: 179,
                  frames: uniformRow(cells([0, 1, 2, 3, 4], 260, "c").concat([["menuFrame", 260, "l"]]), 1592, 2, 0, 150),
                  free: [18], control: [19], scale: 2 },
                Object.assign({ tag: "VQ570", width: 1560, height: 319 }, vq570),
                { tag: "VQ570T", width: 1582, height: 319,
                  frames: packedRow([5, 6, 7, 8, 9], [["keypadFrame"]], 1582, 4, 0, 143)
                              .concat(packedRow([0, 1, 2, 3, 4], [["menuFrame"]], 1582, 4, 147, 143)),
                  free: [18], control: [19], scale: 2 },
                { tag: "VQ562", width: 1560, height: 319,
                  frames: packedRow([5, 6, 7, 8, 9], [["emptyFrame0"]], 1560, 2, 0, 144)
                              .concat(packedRow([0, 1, 2, 3, 4], [["keypadFrame"]], 1560, 2, 146, 144)),
                  free: [18], control: [19, 39], scale: 2 },
                { tag: "VQ542", width: 1408, height: 179,
                  frames: uniformRow(cells([0, 1, 2, 3, 4, 5, 6], 170, "c").concat([["menuFrame", 170, "l"]]), 1408, 4, 0, 150),
                  free: [12], control: [13], scale: 1 },
                { tag: "VQ554", width: 1416, height: 334,
                  frames: uniformRow(cells([7, 8, 9, 10, 11, 12, 13], 170, "c").concat([["emptyFrame0", 170, "l"]]),
                                     1416, 5, 0, 150)
                              .concat(uniformRow(cells([0, 1, 2, 3, 4, 5, 6], 170, "c").concat([["menuFrame", 170, "l"]]),
                                                 1416, 5, 155, 150)),
                  free: [12], control: [13], scale: 1 },
                // The lower row's screens sit at the left of their cells, the upper row's in the middle.
                { tag: "VQ538", width: 540, height: 334,
                  frames: uniformRow(cells([3, 4], 170, "c").concat([["menuFrame", 170, "l"]]), 540, 5, 0, 150)
                              .concat(uniformRow(cells([0, 1, 2], 170, "l"), 540, 5, 155, 150)),
                  free: [8], control: [9], scale: 1 },
                Object.assign({ tag: "VQ546", width: 810, height: 334 }, vq546),
                Object.assign({ tag: "VQ546S", width: 810, height: 334 }, vq546),
                Object.assign({ tag: "VQ531", width: 852, height: 179 }, controlless),
                Object.assign({ tag: "VQ535", width: 852, height: 179 }, controlless),
                // Fixed frames sit at the left of their cells (Vq540's GPIO frame in the middle); Vq537's cells
                // are uniform, its boards 280 wide.
                { tag: "VQ540", width: 792, height: 179,
                  frames: [["frame0", 0, 0, 160, 150], ["frame1", 164, 0, 240, 150], ["gpioFrame", 408, 0, 220, 150],
                           ["frame3", 632, 0, 160, 150]],
                  free: [], control: [], scale: 1 },
                { tag: "VQ532", width: 568, height: 179,
                  frames: [["frame0", 0, 0, 160, 150], ["frame1", 164, 0, 240, 150], ["frame2", 408, 0, 160, 150]],
                  free: [], control: [], scale: 1, screenless: true },
                { tag: "VQ533P", width: 908, height: 179,
                  frames: [["frame0", 0, 0, 172, 150], ["frame1", 176, 0, 253, 150], ["frame2", 433, 0, 299, 150],
                           ["frame3", 736, 0, 172, 150]],
                  free: [], control: [], scale: 1 },
                { tag: "VQ533", width: 870, height: 179,
                  frames: uniformRow([["frame0", 287], ["frame1", 286], ["frame2", 287]], 870, 5, 0, 150),
                  free: [], control: [], scale: 1, screenless: true },
                { tag: "VQ534", width: 1600, height: 379,
                  frames: uniformRow([["frame0", 263], ["frame1", 264], ["board0", 263], ["board1", 263], ["board2", 264],
                                      ["board3", 263]], 1600, 4, 0, 350),
                  free: [], control: [], scale: 1 },
                { tag: "VQ537", width: 1152, height: 379,
                  frames: uniformRow([["frame0", 285], ["board0", 280, "l"], ["board1", 280, "l"], ["frame3", 285]],
                                     1152, 4, 0, 350),
                  free: [], control: [], scale: 1, screenless: true }
            ]
        }

        function test_frames(data) {
            const h = open(data.tag)
            compare(h.area.width, data.width)
            compare(h.area.height, data.height)
            for (const f of data.frames) {
                const frame = findChild(h.area, f[0])
                verify(frame, f[0])
                const p = frame.mapToItem(h.area, 0, 0)
                // Layouts place cells on whole pixels.
                fuzzyCompare(p.x, f[1], 1, `x of ${f[0]}`)
                compare(p.y, f[2], `y of ${f[0]}`)
                compare(frame.width, f[3], `width of ${f[0]}`)
                compare(frame.height, f[4], `height of ${f[0]}`)
            }
            const s = CrvCommonUi.Style
            for (const j of descendants(h.area, /^joystick\d+$/)) {
                const id = j.joystick_id
                const colour = data.free.includes(id) ? s.joystickFreeChannelColor
                             : data.control.includes(id) ? s.joystickControlColor : s.commonButtonColor
                compare(j.joystick_color, colour, `colour of ${id}`)
                compare(findChild(findChild(j, "joystick_ctrl"), "top_button").shapeFillColor, colour, `fill of ${id}`)
            }
            // The pattern's top left square is dark, the one right of it lit, on every screen.
            const canvases = h.screenCanvases()
            compare(canvases.length === 0, data.screenless === true, "screens")
            h.device.vq534Boards = [5, 6, 5, 0]
            h.drawTestPattern()
            const dark = 4 * data.scale, lit = 12 * data.scale
            if (canvases.length > 0)
                tryVerify(() => grabImage(canvases[0]).red(lit, dark) === 211, 5000)
            for (const c of canvases) {
                const img = grabImage(c)
                compare(img.red(dark, dark), 0, `dark pixel of screen ${c.screenId}`)
                compare(img.red(lit, dark), 211, `lit pixel of screen ${c.screenId}`)
                compare(img.red(lit, lit), 0, `dark pixel below of screen ${c.screenId}`)
            }
            saveScreenshot(h, "emu_area_" + data.tag.toLowerCase())
        }

        function test_vq570_screen_joystick_goes_to_the_bridge_then_out() {
            const h = open("VQ570")
            const events = []
            h.bridge.screenJoystickAction.connect((d, sc, j, dir, a) => events.push(["bridge", d, sc, j, dir, a]))
            h.area.screenJoystickAction.connect((d, sc, j, dir, a) => events.push(["area", d, sc, j, dir, a]))
            // The second joystick under screen 7.
            const j = findChild(findChild(h.area, "screen7"), "joystick29")
            verify(j)
            const release = pressDirection(j, 0)
            compare(events, [["bridge", "emu-1", 7, 29, 0, 1], ["area", "emu-1", 7, 29, 0, 1]])
            release()
            compare(events.slice(2), [["bridge", "emu-1", 7, 29, 0, 2], ["area", "emu-1", 7, 29, 0, 2]])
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

        function slotOf(area, screenId, index) {
            return findChild(findChild(findChild(area, "screen" + screenId), "screenCanvas"), "slot" + index)
        }

        // Menus and drops go out as the area's signals with the canvas's slot number, never to the bridge.
        function test_menu_and_drop_go_to_the_host_only_data() {
            return [{ tag: "Vq570", panel: "VQ570", drops: true }, { tag: "Vq562", panel: "VQ562", drops: false }]
        }

        function test_menu_and_drop_go_to_the_host_only(data) {
            const h = open(data.panel)
            const bridgeCalls = []
            h.bridge.contextMenuCall.connect(() => bridgeCalls.push("menu"))
            h.bridge.abonentObjectsAssign.connect(() => bridgeCalls.push("assign"))
            h.bridge.screenJoystickAction.connect(() => bridgeCalls.push("joystick"))
            const menus = []
            const drops = []
            h.area.contextMenuAction.connect((d, sc, j, p) => menus.push([d, sc, j, p]))
            h.area.dropObjectsAction.connect((d, sc, j, list) => drops.push([d, sc, j, list]))
            // On screen 7 the slot numbers are 2 below the joysticks' ids when its row is 1 (Vq570).
            const slot = slotOf(h.area, 7, 1)
            mouseClick(slot, 4, 4, Qt.RightButton)
            compare(menus.length, 1)
            compare(menus[0].slice(0, 3), ["emu-1", 7, data.drops ? 27 : 29])
            compare(menus[0][3], slot.mapToGlobal(4, 4))
            const obj = createTemporaryObject(slotComponent, host, { slotId: "o" })
            const canvasDrops = []
            findChild(findChild(h.area, "screen2"), "screenCanvas").dropObjAction.connect(j => canvasDrops.push(j))
            dropOn(slotOf(h.area, 2, 3), [obj])
            compare(canvasDrops, [11])
            if (data.drops) {
                compare(drops.length, 1)
                compare(drops[0].slice(0, 3), ["emu-1", 2, 11])
                verify(drops[0][3][0] === obj)
            } else {
                compare(drops, [])
            }
            compare(bridgeCalls, [])
        }

        function test_vq554_starts_monitoring_after_all_14_screens() {
            const h = open("VQ554")
            tryCompare(h.bridge, "startMonitorCount", 1)
            compare(h.bridge.startMonitorIds, ["emu-1"])
            h.bridge.managementEnabled("emu-1", true)
            verify(!h.area.managed)
            for (let id = 0; id < 13; ++id)
                h.area.setCanvasAvailable(id, true)
            compare(h.bridge.startMonitorCount, 1)
            h.area.setCanvasAvailable(13, true)
            compare(h.bridge.startMonitorCount, 2)
        }

        function key(area, code) {
            return findChild(findChild(area, "keypad"), "key" + code)
        }

        function test_keypad_layout_data() {
            return [
                { tag: "Vq570T", panel: "VQ570T", width: 230, keyWidth: 42, keyHeight: 30,
                  captions: ["1", "2", "3", "PGM", "MENU", "4", "5", "6", "0", "FWD", "7", "8", "9", "CLR", "BACK"],
                  codes: [0x31, 0x32, 0x33, 0x2A, 0x2E, 0x34, 0x35, 0x36, 0x30, 0x2D, 0x37, 0x38, 0x39, 0x2B, 0x2C] },
                { tag: "Vq562", panel: "VQ562", width: 226, keyWidth: 42, keyHeight: 23,
                  captions: ["МЕНЮ", "ГРМК", "ПРМ", "ПРД", "ИСТЧ", "ЗАГЛ", "\u{1F879}", "", "НАЗН", "\u{1F878}", "\u25C9",
                             "\u{1F87A}", "КОПИ", "СБРС", "\u{1F87B}", "\u232B"],
                  codes: [0x32, 0x31, 0x39, 0x2E, 0x34, 0x35, 0x2A, 0xFF, 0x33, 0x36, 0x30, 0x2D, 0x37, 0x38, 0x2B, 0x2C] }
            ]
        }

        // The captions stay as written under either language.
        function test_keypad_layout(data) {
            for (const language of ["en_US", "ru_RU"]) {
                TestKit.setLanguage(language)
                const h = open(data.panel)
                const keypad = findChild(h.area, "keypad")
                const frame = findChild(h.area, "keypadFrame")
                compare(keypad.width, data.width)
                compare(keypad.height, frame.height)
                compare(keypad.x, (frame.width - data.width) / 2)
                compare(keypad.buttonData.map(k => k.title), data.captions)
                compare(keypad.buttonData.map(k => k.id), data.codes)
                const keys = data.codes.map(code => key(h.area, code))
                compare(keys.map(k => k.text), data.captions, language)
                for (const k of keys) {
                    compare(k.width, data.keyWidth)
                    compare(k.height, data.keyHeight)
                    compare(k.font.pointSize, 8)
                    verify(k.holdable)
                }
                // Rows run left to right, top to bottom.
                const columns = data.tag === "Vq570T" ? 5 : 4
                for (let i = 1; i < keys.length; ++i) {
                    const a = keys[i - 1].mapToItem(keypad, 0, 0), b = keys[i].mapToItem(keypad, 0, 0)
                    verify(i % columns ? b.x > a.x && b.y === a.y : b.y > a.y, `key ${i}`)
                }
            }
        }

        function test_keypad_keys_send_press_and_release_data() {
            return [
                { tag: "Vq570T 0", panel: "VQ570T", code: 0x30 },
                { tag: "Vq562 blank key", panel: "VQ562", code: 0xFF },
                { tag: "Vq562 menu key", panel: "VQ562", code: 0x32 }
            ]
        }

        function test_keypad_keys_send_press_and_release(data) {
            const h = open(data.panel)
            const sent = []
            h.bridge.dialerButtonAction.connect((d, b, dir, a) => sent.push([d, b, dir, a]))
            const areaSignals = []
            h.area.screenJoystickAction.connect(() => areaSignals.push("joystick"))
            const k = key(h.area, data.code)
            mousePress(k, 10, 10)
            compare(sent, [["emu-1", data.code, 2, 1]])
            mouseRelease(k, 10, 10)
            compare(sent, [["emu-1", data.code, 2, 1], ["emu-1", data.code, 2, 2]])
            // A whole click sends the same pair and nothing for the click itself.
            mouseClick(k, 10, 10)
            compare(sent.length, 4)
            compare(sent.slice(2), [["emu-1", data.code, 2, 1], ["emu-1", data.code, 2, 2]])
            compare(areaSignals, [])
        }

        function test_latched_key_sends_press_then_release_when_unlatched() {
            const h = open("VQ570T")
            const sent = []
            h.bridge.dialerButtonAction.connect((d, b, dir, a) => sent.push([b, dir, a]))
            const k = key(h.area, 0x35)
            mouseClick(k, 10, 10, Qt.RightButton)
            verify(k.held)
            compare(sent, [[0x35, 2, 1]])
            mouseClick(k, 10, 10, Qt.RightButton)
            verify(!k.held)
            compare(sent, [[0x35, 2, 1], [0x35, 2, 2]])
            // A left click on a latched key ends the latch with its release only.
            mouseClick(k, 10, 10, Qt.RightButton)
            mouseClick(k, 10, 10)
            compare(sent.slice(2), [[0x35, 2, 1], [0x35, 2, 2]])
        }

        function test_debug_lines_of_the_keys() {
            const h = open("VQ562")
            compare(h.area.dbgLogEnabled, false)
            h.area.dbgLogEnabled = true
            const recorder = createTemporaryObject(recorderComponent, host)
            mouseClick(key(h.area, 0x2C), 10, 10)
            compare(recorder.messages.filter(m => m.startsWith("Button")), ["Button is pressed 44", "Button is released 44"])
        }

        // Without a bridge the area still reports its screens' joysticks; nothing throws.
        function test_without_a_bridge_data() {
            return [{ tag: "Vq570T", panel: "VQ570T" }, { tag: "Vq538", panel: "VQ538" }]
        }

        function test_without_a_bridge(data) {
            const h = open(data.panel, { bridge: null })
            compare(h.area.bridgeObj, null)
            const events = []
            h.area.screenJoystickAction.connect((d, sc, j, dir, a) => events.push([d, sc, j, dir, a]))
            pressDirection(joystick(h.area, 1), 1)()
            compare(events, [["emu-1", 0, 1, 1, 1], ["emu-1", 0, 1, 1, 2]])
            pressDirection(findChild(h.area, "menuJoystick"), 0)()
            const knob = findChild(h.area, "knob")
            knob.forceActiveFocus()
            keyClick(Qt.Key_Plus)
            if (data.panel === "VQ570T")
                mouseClick(key(h.area, 0x30), 10, 10)
            compare(events.length, 2)
        }
    }
}
