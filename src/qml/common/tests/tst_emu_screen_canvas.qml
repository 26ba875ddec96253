import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: bridgeComponent
        FakeEmuDevice { deviceId: "dev-1"; currentFreeChannelAbonentId: "ab-7" }
    }
    Component {
        id: abonentComponent
        FakeEmuAbonent {}
    }
    Component {
        id: slotComponent
        FakeEmuSlot {}
    }
    Component {
        id: canvasComponent
        CrvCommonUi.ScreenCanvas {}
    }
    Component {
        id: recorder
        MessageRecorder {}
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
        name: "EmuScreenCanvas"

        readonly property color lit: Qt.rgba(211 / 255, 211 / 255, 211 / 255, 1)

        function cleanup() {
            CrvCommonUi.Style.showSlotBorder = true
            CrvCommonUi.DragHost.globalDragParentItem = null
            CrvCommonUi.DragHost.globalDraggedObjects = []
        }

        function make(props, device) {
            const d = device || createTemporaryObject(bridgeComponent, host)
            const p = Object.assign({ bridgeObj: d, deviceObj: d }, props || {})
            const c = createTemporaryObject(canvasComponent, host, p)
            tryVerify(() => c.pixelsData !== null, 5000, "store created")
            return { canvas: c, device: d }
        }

        // The store's RGB at device pixel (x, y).
        function stored(c, x, y) {
            const d = c.pixelsData
            const o = (y * d.width + x) * 4
            return [d.data[o], d.data[o + 1], d.data[o + 2], d.data[o + 3]]
        }

        function litPixels(c, w, h) {
            const out = []
            for (let y = 0; y < h; ++y)
                for (let x = 0; x < w; ++x)
                    if (stored(c, x, y)[0] !== 0)
                        out.push([x, y])
            return out
        }

        // Waits until the shown pixel (item coordinates) has the colour.
        function waitShown(item, x, y, colour) {
            let img = null
            tryVerify(() => {
                img = grabImage(item)
                return img.red(x, y) === Math.round(colour.r * 255) && img.green(x, y) === Math.round(colour.g * 255)
                    && img.blue(x, y) === Math.round(colour.b * 255)
            }, 5000, `pixel ${x},${y} of screen ${item.screenId} to ${colour}`)
            return img
        }

        function test_region_bits_light_their_pixels() {
            const r = make()
            r.device.screenRegionUpdated("dev-1", 0, 0, 0, 8, 8, [1, 0, 0, 0, 0, 0, 0, 128])
            compare(litPixels(r.canvas, 10, 10), [[0, 0], [7, 7]])
            compare(stored(r.canvas, 0, 0), [211, 211, 211, 255])
            compare(stored(r.canvas, 7, 7), [211, 211, 211, 255])
            compare(stored(r.canvas, 1, 0), [0, 0, 0, 255])
            const img = waitShown(r.canvas, 7, 7, lit)
            compare(img.red(0, 0), 211)
            for (const p of [[1, 0], [0, 1], [6, 7], [7, 6], [8, 8], [64, 32]])
                compare(img.red(p[0], p[1]), 0, `${p}`)
        }

        function test_pages_of_eight_rows_data() {
            return [
                // Rows 0-7 from bytes 0 and 1, rows 8 and 9 from bits 0 and 1 of bytes 2 and 3.
                { tag: "two pages", data: [0xff, 0x00, 0x01 | 0x04, 0x02 | 0x80],
                  lit: [[0, 0], [0, 1], [0, 2], [0, 3], [0, 4], [0, 5], [0, 6], [0, 7], [0, 8], [1, 9]] },
                { tag: "short list reads dark", data: [0x81], lit: [[0, 0], [0, 7]] },
                { tag: "only the low byte", data: [0x100, 0x101, 0, 0], lit: [[1, 0]] }
            ]
        }

        function test_pages_of_eight_rows(data) {
            const r = make()
            r.device.screenRegionUpdated("", 0, 0, 0, 2, 10, data.data)
            compare(litPixels(r.canvas, 4, 12), data.lit)
        }

        function test_region_overwrites_dark_and_lit() {
            const r = make()
            r.device.screenRegionUpdated("", 0, 3, 2, 2, 8, [0xff, 0xff])
            r.device.screenRegionUpdated("", 0, 4, 2, 1, 8, [0x0f])
            compare(litPixels(r.canvas, 8, 12),
                    [[3, 2], [4, 2], [3, 3], [4, 3], [3, 4], [4, 4], [3, 5], [4, 5], [3, 6], [3, 7], [3, 8], [3, 9]])
        }

        function test_device_and_screen_filter() {
            const d = createTemporaryObject(bridgeComponent, host)
            const a = make({ screenId: 2 }, d).canvas
            const b = make({ screenId: 2, deviceId: "dev-2" }, d).canvas
            const c = make({ screenId: 3 }, d).canvas
            d.screenRegionUpdated("", 2, 0, 0, 1, 1, [1])
            compare(stored(a, 0, 0)[0], 211)
            compare(stored(b, 0, 0)[0], 211)
            compare(stored(c, 0, 0)[0], 0)
            d.screenRegionUpdated("dev-2", 2, 1, 0, 1, 1, [1])
            compare(stored(a, 1, 0)[0], 0)
            compare(stored(b, 1, 0)[0], 211)
            d.screenRegionUpdated("dev-1", 3, 2, 0, 1, 1, [1])
            compare(stored(c, 2, 0)[0], 211)
            compare(stored(a, 2, 0)[0], 0)
        }

        function test_clears() {
            const d = createTemporaryObject(bridgeComponent, host)
            // Apart: a grab crops the window.
            const two = make({ screenId: 2 }, d).canvas
            const three = make({ screenId: 3, y: 100 }, d).canvas
            const other = make({ screenId: 2, deviceId: "dev-2", y: 200 }, d).canvas
            for (const c of [two, three, other])
                d.screenRegionUpdated("", c.screenId, 0, 0, 1, 1, [1])
            for (const c of [two, three, other])
                waitShown(c, 0, 0, lit)
            d.screenCleared("", 3)
            waitShown(three, 0, 0, Qt.rgba(0, 0, 0, 1))
            compare(stored(three, 0, 0)[0], 0)
            compare(stored(two, 0, 0)[0], 211)
            d.screenCleared("dev-1", -1)
            waitShown(two, 0, 0, Qt.rgba(0, 0, 0, 1))
            compare(stored(other, 0, 0)[0], 211)
            d.screenCleared("", -1)
            waitShown(other, 0, 0, Qt.rgba(0, 0, 0, 1))
        }

        function test_scale_two_repaints_the_enlarged_rectangle() {
            const r = make({ width: 256, height: 64, screenScale: 2 })
            compare(r.canvas.pixelsData.width, 256)
            r.device.screenRegionUpdated("", 0, 10, 5, 4, 4, [0x0f, 0x0f, 0x0f, 0x0f])
            const img = waitShown(r.canvas, 20, 10, lit)
            for (const p of [[20, 10], [27, 10], [20, 17], [27, 17], [23, 13]])
                compare(img.red(p[0], p[1]), 211, `inside ${p}`)
            for (const p of [[19, 10], [28, 10], [20, 9], [20, 18], [10, 5]])
                compare(img.red(p[0], p[1]), 0, `outside ${p}`)
        }

        function test_regions_are_clipped_to_the_store_data() {
            return [
                { tag: "past the right edge", region: [126, 0, 10, 1], lit: [[126, 0], [127, 0]] },
                { tag: "left of the store", region: [-2, 0, 4, 1], lit: [[0, 0], [1, 0]] },
                { tag: "below the store", region: [0, 62, 1, 8], lit: [[0, 62], [0, 63]] },
                { tag: "huge", region: [0, 0, 100000000, 100000000], lit: [[0, 0]] },
                { tag: "empty", region: [0, 0, 0, 4], lit: [] },
                { tag: "negative size", region: [4, 4, -3, 2], lit: [] }
            ]
        }

        function test_regions_are_clipped_to_the_store(data) {
            const r = make()
            const before = r.canvas.pixelsData.data.length
            const bytes = []
            for (let i = 0; i < 16; ++i)
                bytes.push(0xff)
            r.device.screenRegionUpdated("", 0, data.region[0], data.region[1], data.region[2], data.region[3],
                                         bytes)
            compare(r.canvas.pixelsData.data.length, before)
            const all = litPixels(r.canvas, 128, 64)
            // Nothing wrapped into the next row or the opposite edge.
            for (const p of data.lit)
                verify(all.some(q => q[0] === p[0] && q[1] === p[1]), `${p} lit`)
            if (data.tag !== "huge")
                compare(all.length, data.lit.length)
            else
                compare(all.length, 16 * 8)
        }

        function test_scale_two_writes_only_the_shown_part() {
            const r = make({ width: 256, height: 64, screenScale: 2 })
            r.device.screenRegionUpdated("", 0, 127, 31, 4, 8, [0xff, 0xff, 0xff, 0xff])
            compare(stored(r.canvas, 127, 31)[0], 211)
            compare(stored(r.canvas, 128, 31)[0], 0)
            compare(stored(r.canvas, 127, 32)[0], 0)
        }

        function test_canvas_available_reported() {
            const d = createTemporaryObject(bridgeComponent, host)
            const reports = []
            const c = canvasComponent.createObject(null, { bridgeObj: d, deviceObj: d, screenId: 4 })
            c.canvasAvailable.connect((id, available) => reports.push([id, available]))
            c.parent = host
            tryCompare(reports, "length", 1)
            compare(reports, [[4, true]])
            c.destroy()
        }

        function test_slot_numbers_data() {
            return [
                { tag: "screen 5 row 1", props: { channels: 4, screenId: 5, screenRow: 1 }, ids: [18, 19, 20, 21] },
                { tag: "screen 3", props: { screenId: 3 }, ids: [6, 7] },
                { tag: "screen 7 row 1", props: { screenId: 7, screenRow: 1 }, ids: [12, 13] }
            ]
        }

        function test_slot_numbers(data) {
            const c = make(data.props).canvas
            const ids = []
            for (let i = 0; i < data.ids.length; ++i)
                ids.push(findChild(c, "slot" + i).joystick_id)
            compare(ids, data.ids)
            const first = findChild(c, "slot0")
            compare(first.width, 128 / data.ids.length - 2)
            compare(first.height, 64)
        }

        function test_service_slot_resolves_to_the_free_channel() {
            const d = createTemporaryObject(bridgeComponent, host, { deviceType: 13 })  // VQ550
            const a = createTemporaryObject(abonentComponent, host)
            d.abonent = a
            const free = createTemporaryObject(slotComponent, host, { slotId: "free" })
            const plain = createTemporaryObject(slotComponent, host, { slotId: "plain" })
            a.setFreeChannelSlot("ab-7", free)
            a.setChannelSlot(18, plain)
            const onService = make({ channels: 4, screenId: 4 }, d).canvas
            const onOther = make({ channels: 4, screenId: 5, screenRow: 1 }, d).canvas
            a.clearLookups()
            verify(findChild(onService, "slot2").getObject() === free)
            verify(findChild(onOther, "slot0").getObject() === plain)
            compare(a.lookups, ["free:ab-7", "channel:18"])
            // Without an abonent object there is nothing.
            const bare = createTemporaryObject(bridgeComponent, host)
            compare(findChild(make({}, bare).canvas, "slot0").getObject(), null)
        }

        function dropFrom(list, target) {
            const src = createTemporaryObject(sourceComponent, host, { draggedObjects: list })
            const p = target.mapToItem(host, target.width / 2, target.height / 2)
            src.x = p.x
            src.y = p.y
            src.Drag.active = true
            src.Drag.drop()
            src.Drag.active = false
        }

        function test_drops_of_one_object() {
            const c = make({ screenId: 1 }).canvas
            const drops = []
            c.dropObjAction.connect((id, list) => drops.push([id, list]))
            const one = createTemporaryObject(slotComponent, host, { slotId: "a" })
            const two = createTemporaryObject(slotComponent, host, { slotId: "b" })
            dropFrom([one], findChild(c, "slot1"))
            dropFrom([one, two], findChild(c, "slot1"))
            dropFrom([], findChild(c, "slot0"))
            compare(drops.length, 1)
            compare(drops[0][0], 3)
            verify(drops[0][1][0] === one)
        }

        function test_right_tap_calls_the_context_menu() {
            const c = make({ screenId: 2 }).canvas
            const calls = []
            c.contextMenuCall.connect((id, point) => calls.push([id, point]))
            const right = findChild(c, "slot1")
            mouseClick(right, 10, 20, Qt.RightButton)
            mouseClick(right, 10, 20, Qt.LeftButton)
            compare(calls.length, 1)
            compare(calls[0][0], 5)
            const expected = right.mapToGlobal(10, 20)
            compare(calls[0][1].x, expected.x)
            compare(calls[0][1].y, expected.y)
        }

        function slotCanvas() {
            CrvCommonUi.DragHost.globalDragParentItem = host
            const d = createTemporaryObject(bridgeComponent, host)
            const a = createTemporaryObject(abonentComponent, host)
            d.abonent = a
            const r = make({ x: 100, y: 100 }, d)
            // The offscreen platform delivers no drops of a platform drag: step an internal one.
            const label = findChild(r.canvas, "draggable")
            compare(label.Drag.dragType, Drag.Automatic)
            label.Drag.dragType = Drag.Internal
            return { canvas: r.canvas, device: d, abonent: a }
        }

        // A press and two moves: the first crosses the threshold, the second starts the drag.
        function startDrag(item) {
            mousePress(item, 20, 30)
            mouseMove(item, 21, 30)
            mouseMove(item, 22, 30)
        }

        function test_drag_one_slot_onto_another() {
            const s = slotCanvas()
            const obj = createTemporaryObject(slotComponent, host, { slotId: "s-0", title: "Desk" })
            s.abonent.setChannelSlot(0, obj)
            const drops = []
            s.canvas.dropObjAction.connect((id, list) => drops.push([id, list]))
            const label = findChild(s.canvas, "draggable")
            const from = findChild(s.canvas, "slot0")
            const to = findChild(s.canvas, "slot1")
            startDrag(from)
            verify(label.visible)
            compare(label.text, "Desk")
            compare(CrvCommonUi.DragHost.globalDraggedObjects.length, 1)
            verify(CrvCommonUi.DragHost.globalDraggedObjects[0] === obj)
            const p = to.mapToItem(from, 20, 30)
            mouseMove(from, p.x, p.y)
            const expected = to.mapToItem(host, 20, 30)
            compare(label.x, expected.x)
            compare(label.y, expected.y)
            mouseRelease(from, p.x, p.y)
            compare(drops.length, 1)
            compare(drops[0][0], 1)
            verify(drops[0][1][0] === obj)
            verify(!label.visible)
            compare(CrvCommonUi.DragHost.globalDraggedObjects, [])
        }

        function test_ctrl_drag_of_a_self_intercom_slot_copies() {
            const s = slotCanvas()
            const intercom = createTemporaryObject(abonentComponent, host)
            const obj = createTemporaryObject(slotComponent, host, { slotId: "s-1", title: "Studio",
                                                                    selfIcomAbonent: intercom })
            s.abonent.setChannelSlot(1, obj)
            const label = findChild(s.canvas, "draggable")
            const slot = findChild(s.canvas, "slot1")
            startDrag(slot)
            verify(slot.activeFocus)
            compare(label.text, "Studio")
            keyPress(Qt.Key_Control)
            verify(s.canvas.withCtrlModifier)
            compare(label.text, "Studio Copy slot")
            keyRelease(Qt.Key_Control)
            compare(label.text, "Studio")
            mouseRelease(slot, 22, 30)
            // Without a self intercom abonent Ctrl adds nothing.
            obj.selfIcomAbonent = null
            startDrag(slot)
            keyPress(Qt.Key_Control)
            compare(label.text, "Studio")
            keyRelease(Qt.Key_Control)
            mouseRelease(slot, 22, 30)
        }

        function test_slots_recreated_during_a_drag_cancel_it() {
            const s = slotCanvas()
            const obj = createTemporaryObject(slotComponent, host, { slotId: "s-0", title: "Desk" })
            s.abonent.setChannelSlot(0, obj)
            const drops = []
            s.canvas.dropObjAction.connect(id => drops.push(id))
            const label = findChild(s.canvas, "draggable")
            startDrag(findChild(s.canvas, "slot0"))
            verify(label.visible)
            s.canvas.channels = 3
            verify(!label.visible)
            compare(CrvCommonUi.DragHost.globalDraggedObjects, [])
            mouseRelease(s.canvas, 60, 30)
            compare(drops, [])
            compare(findChild(s.canvas, "slot2").joystick_id, 2)
        }

        function test_no_drag_for_a_null_slot_object() {
            const s = slotCanvas()
            const drops = []
            s.canvas.dropObjAction.connect((id, list) => drops.push(id))
            const label = findChild(s.canvas, "draggable")
            const from = findChild(s.canvas, "slot0")
            startDrag(from)
            mouseMove(from, 90, 30)
            verify(!label.visible)
            compare(CrvCommonUi.DragHost.globalDraggedObjects, [])
            mouseRelease(from, 90, 30)
            compare(drops, [])
        }

        function test_slots_inert_without_slot_borders() {
            CrvCommonUi.Style.showSlotBorder = false
            const s = slotCanvas()
            const obj = createTemporaryObject(slotComponent, host, { slotId: "s-0", title: "Desk" })
            s.abonent.setChannelSlot(0, obj)
            const events = []
            s.canvas.dropObjAction.connect(id => events.push("drop"))
            s.canvas.contextMenuCall.connect(id => events.push("menu"))
            const from = findChild(s.canvas, "slot0")
            verify(!from.visible)
            mouseClick(s.canvas, 20, 30, Qt.RightButton)
            startDrag(s.canvas)
            mouseMove(s.canvas, 90, 30)
            verify(!findChild(s.canvas, "draggable").visible)
            mouseRelease(s.canvas, 90, 30)
            dropFrom([obj], findChild(s.canvas, "slot1"))
            compare(events, [])
        }

        function test_hover_border() {
            const c = make().canvas
            const slot = findChild(c, "slot0")
            compare(slot.border.color, Qt.rgba(0, 0, 0, 0))
            mouseMove(slot, 10, 10)
            tryCompare(slot.border, "color", Qt.color("white"))
            mouseMove(host, 700, 500)
            tryCompare(slot.border, "color", Qt.rgba(0, 0, 0, 0))
        }

        function test_debug_lines() {
            const d = createTemporaryObject(bridgeComponent, host, { deviceType: 13 })
            const a = createTemporaryObject(abonentComponent, host)
            d.abonent = a
            const free = createTemporaryObject(slotComponent, host, { slotId: "f-1" })
            a.setFreeChannelSlot("ab-7", free)
            const rec = createTemporaryObject(recorder, host)
            const c = make({ channels: 4, screenId: 4 }, d).canvas
            compare(rec.messages, [])
            c.dbgLogEnabled = true
            findChild(c, "slot2").getObject()
            c.pixelsData = null
            c.setPixel(1, 1, 211, 211, 211)
            compare(rec.messages, [" service slot f-1 ", " setPixel: pixelsData is ready for screen 4"])
        }
    }
}
