pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The monochrome display of one panel screen with the channel slots over it. Region updates of the
// bridge (1-bit bitmaps in pages of eight rows) are written into a lasting RGBA store and only their
// rectangle is repainted, enlarged by screenScale. Slots drag their slot object, take drops of one
// object and report right taps.
Item {
    id: root

    required property var bridgeObj
    required property var deviceObj
    property string deviceId: root.deviceObj && root.deviceObj.id !== undefined ? String(root.deviceObj.id) : ""
    property int screenId: 0
    property int screenRow: 0
    property int channels: 2
    property int ioSlots: 1
    property double screenScale: 1
    property var pixelsData: null
    property Item globalDragParent: CrvCommonUi.DragHost.globalDragParentItem
    property bool withCtrlModifier: false
    property bool dbgLogEnabled: false

    signal canvasAvailable(int screen_id, bool available)
    signal dropObjAction(int joystick_id, var draggedObjects)
    signal contextMenuCall(int joystick_id, var point)

    function dbgLog(str) {
        if (root.dbgLogEnabled)
            console.log(str)
    }

    // The device pixels a region may touch: the store, cut to what the scale shows.
    function writableWidth() {
        const d = root.pixelsData
        return d ? Math.min(d.width, Math.floor(canvas.width / root.screenScale)) : 0
    }

    function writableHeight() {
        const d = root.pixelsData
        return d ? Math.min(d.height, Math.floor(canvas.height / root.screenScale)) : 0
    }

    function ensurePixelsData() {
        if (root.pixelsData)
            return true
        canvas.firstDraw = true
        canvas.preparePixelsData()
        if (!root.pixelsData)
            return false
        root.dbgLog(` setPixel: pixelsData is ready for screen ${root.screenId}`)
        return true
    }

    function setPixel(x, y, r, g, b) {
        if (!root.ensurePixelsData())
            return
        const d = root.pixelsData
        if (x < 0 || y < 0 || x >= d.width || y >= d.height)
            return
        const offset = y * (d.width * 4) + x * 4
        d.data[offset] = r
        d.data[offset + 1] = g
        d.data[offset + 2] = b
    }

    function clear() {
        canvas.firstDraw = true
        canvas.requestPaint()
    }

    function repaintWhole() {
        canvas.requestPaint()
    }

    function repaintRegion(x, y, w, h) {
        canvas.markDirty(Qt.rect(x, y, w, h))
    }

    // Writes the region's pixels (clipped to the writable part) and repaints their rectangle.
    function updateRegion(x, y, w, h, data) {
        if (!Number.isInteger(x) || !Number.isInteger(y) || !Number.isInteger(w) || !Number.isInteger(h)
                || w <= 0 || h <= 0)
            return
        if (!root.ensurePixelsData())
            return
        const x0 = Math.max(x, 0)
        const y0 = Math.max(y, 0)
        const x1 = Math.min(x + w, root.writableWidth())
        const y1 = Math.min(y + h, root.writableHeight())
        if (x0 >= x1 || y0 >= y1)
            return
        const s = CrvCommonUi.Style
        const on = s.screenDrawColor
        const off = s.screenEraseColor
        const onR = Math.round(on.r * 255), onG = Math.round(on.g * 255), onB = Math.round(on.b * 255)
        const offR = Math.round(off.r * 255), offG = Math.round(off.g * 255), offB = Math.round(off.b * 255)
        const bytes = data ? data : []
        const count = bytes.length !== undefined ? bytes.length : 0
        const d = root.pixelsData
        const px = d.data
        const stride = d.width * 4
        for (let py = y0; py < y1; ++py) {
            const oy = py - y
            const page = (oy >> 3) * w
            const bit = oy & 7
            let offset = py * stride + x0 * 4
            for (let pxl = x0; pxl < x1; ++pxl, offset += 4) {
                const pos = page + (pxl - x)
                const lit = pos < count && ((bytes[pos] >> bit) & 1) === 1
                px[offset] = lit ? onR : offR
                px[offset + 1] = lit ? onG : offG
                px[offset + 2] = lit ? onB : offB
            }
        }
        root.repaintRegion(x0, y0, x1 - x0, y1 - y0)
    }

    width: 128
    height: 64

    Component.onCompleted: root.clear()
    onFocusChanged: root.withCtrlModifier = false

    Connections {
        target: root.bridgeObj
        ignoreUnknownSignals: true

        function onScreenRegionUpdated(device_id, screen_id, x, y, w, h, data) {
            if (screen_id !== root.screenId || (device_id !== "" && device_id !== root.deviceId))
                return
            root.updateRegion(x, y, w, h, data)
        }

        function onScreenCleared(device_id, screen_id) {
            if ((device_id !== "" && device_id !== root.deviceId) || (screen_id !== -1 && screen_id !== root.screenId))
                return
            root.clear()
        }
    }

    Rectangle {
        id: canvas_rect
        anchors.fill: parent
        color: "black"

        Canvas {
            id: canvas
            objectName: "canvas"

            property bool firstDraw: true

            function preparePixelsData() {
                if (!canvas.firstDraw)
                    return
                const ctx = canvas.getContext("2d")
                if (!ctx)
                    return
                ctx.reset()
                ctx.fillStyle = CrvCommonUi.Style.screenEraseColor
                ctx.fillRect(0, 0, canvas.width, canvas.height)
                root.pixelsData = ctx.getImageData(0, 0, canvas.width, canvas.height)
                canvas.firstDraw = false
            }

            anchors.fill: parent

            onAvailableChanged: root.canvasAvailable(root.screenId, canvas.available)
            onWidthChanged: canvas.requestPaint()
            onHeightChanged: canvas.requestPaint()

            onPaint: region => {
                const ctx = canvas.getContext("2d")
                if (!ctx)
                    return
                if (canvas.firstDraw)
                    canvas.preparePixelsData()
                const d = root.pixelsData
                if (!d)
                    return
                // The source rectangle stays inside the store.
                const rx = Math.max(0, Math.floor(region.x))
                const ry = Math.max(0, Math.floor(region.y))
                const rw = Math.min(d.width, Math.ceil(region.x + region.width)) - rx
                const rh = Math.min(d.height, Math.ceil(region.y + region.height)) - ry
                if (rw <= 0 || rh <= 0)
                    return
                const s = root.screenScale
                ctx.drawImage(d, rx, ry, rw, rh, s * rx, s * ry, s * rw, s * rh)
            }
        }

        GridLayout {
            anchors.fill: parent
            rows: Math.max(1, root.ioSlots)
            columns: Math.max(1, root.channels)
            rowSpacing: 0
            columnSpacing: 0

            Repeater {
                model: root.channels

                delegate: SlotDelegate {
                    joystickAmount: root.channels
                }
            }
        }
    }

    // The label that floats under the pointer while a slot is dragged; the drop source.
    Text {
        id: draggable
        objectName: "draggable"

        property var draggedObjects: []
        property MouseArea dragMouseArea: null
        readonly property bool dragged: draggable.draggedObjects.length > 0 && draggable.dragMouseArea !== null

        function updatePosition() {
            const area = draggable.dragMouseArea
            const target = draggable.parent
            if (!area || !target)
                return
            const point = target.mapFromGlobal(area.mapToGlobal(area.mouseX, area.mouseY))
            root.dbgLog(` converted dragMouseArea x ${point.x}`)
            draggable.x = point.x
            root.dbgLog(` converted dragMouseArea y ${point.y} `)
            draggable.y = point.y
        }

        parent: root.globalDragParent
        z: 1
        visible: draggable.dragged
        leftPadding: 15
        topPadding: 15
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        color: CrvCommonUi.Style.commonLabelColor
        text: {
            const list = draggable.draggedObjects
            const titles = []
            for (const o of list) {
                if (o && o.valid)
                    titles.push(o.getTitleOrId())
            }
            if (list.length === 1 && root.withCtrlModifier && list[0] && list[0].getSelfIcomAbonentObject()
                    && titles.length > 0)
                titles[0] = titles[0] + qsTr(" Copy slot")
            return titles.join("\n")
        }

        Drag.active: draggable.dragged
        Drag.dragType: Drag.Automatic
        Drag.source: draggable

        onDraggedObjectsChanged: CrvCommonUi.DragHost.globalDraggedObjects = draggable.draggedObjects
        onDragMouseAreaChanged: draggable.updatePosition()

        Connections {
            target: draggable.dragMouseArea
            ignoreUnknownSignals: true

            function onPositionChanged() {
                draggable.updatePosition()
            }
        }
    }

    component DelegateMouseArea: MouseArea {
        id: area

        required property SlotDelegate delegate

        anchors.fill: parent
        anchors.leftMargin: area.drag.active ? 0 : -6
        anchors.bottomMargin: area.drag.active ? 0 : -1
        enabled: area.delegate.visible
        drag.target: area.delegate.dragEnabled ? draggable : null
        drag.axis: Drag.XAndYAxis
        drag.threshold: 0

        drag.onActiveChanged: {
            area.delegate.forceActiveFocus()
            if (area.drag.active) {
                const obj = area.delegate.getObject()
                root.dbgLog(` getObject for ${area.delegate.joystick_id} `)
                // A null object carries nothing a host could use: no drag starts.
                if (obj === null || obj === undefined)
                    return
                // Outside the slot the area survives the slot's recycling during the drag.
                if (draggable.parent)
                    area.parent = draggable.parent
                draggable.draggedObjects = [obj]
                draggable.dragMouseArea = area
            } else {
                draggable.draggedObjects = []
                draggable.dragMouseArea = null
                area.parent = area.delegate
            }
        }
        onParentChanged: {
            if (area.drag.active)
                root.dbgLog(`delegate_mouse_area_component parent changed ${area.delegate.objId}`)
        }
        onReleased: {
            if (draggable.dragged)
                draggable.Drag.drop()
        }
        Component.onDestruction: {
            if (draggable.dragMouseArea === area) {
                draggable.Drag.cancel()
                draggable.draggedObjects = []
                draggable.dragMouseArea = null
            }
        }
    }

    component SlotDelegate: Rectangle {
        id: slot

        required property int index
        required property int joystickAmount
        readonly property int joystick_id: root.screenId * slot.joystickAmount + slot.index - 2 * root.screenRow
        property bool dragEnabled: true
        property var aboObject: root.deviceObj && typeof root.deviceObj.getAbonentObject === "function"
                                ? root.deviceObj.getAbonentObject() : null
        property string objId: {
            const o = slot.lookupObject(false)
            return o ? o.getTitle() : ""
        }

        function getObject() {
            return slot.lookupObject(true)
        }

        function lookupObject(logged) {
            const abonent = slot.aboObject
            if (!abonent)
                return null
            const type = root.deviceObj.deviceType
            const serviceSlot = CrvCommonUi.Validator.getServiceChannelSlot(type, root.screenId)
            const serviceScreen = CrvCommonUi.Validator.getControlScreenIndexByType(type)
            if (slot.joystick_id === serviceSlot && root.screenId === serviceScreen) {
                const slotObj = abonent.getFreeChannelSlot(root.deviceObj.currentFreeChannelAbonentId)
                if (logged)
                    root.dbgLog(` service slot ${slotObj ? slotObj.id : undefined} `)
                return slotObj
            }
            return abonent.getChannelSlot(slot.joystick_id)
        }

        objectName: "slot" + slot.index
        Layout.preferredHeight: root.height / Math.max(1, root.ioSlots)
        Layout.preferredWidth: canvas_rect.width / Math.max(1, root.channels) - 2
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        color: "transparent"
        border.width: 1
        border.color: hover.hovered ? "white" : "transparent"
        z: 1
        visible: CrvCommonUi.Style.showSlotBorder

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Control)
                root.withCtrlModifier = true
            event.accepted = true
        }
        Keys.onReleased: event => {
            if (event.key === Qt.Key_Control)
                root.withCtrlModifier = false
        }

        HoverHandler {
            id: hover
        }

        DelegateMouseArea {
            delegate: slot
        }

        DropArea {
            anchors.fill: parent

            onDropped: drop => {
                const list = drop.source ? drop.source.draggedObjects : undefined
                if (!list || list.length !== 1)
                    return
                drop.accept()
                root.dropObjAction(slot.joystick_id, list)
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint, button) => {
                root.contextMenuCall(slot.joystick_id, slot.mapToGlobal(eventPoint.position))
            }
        }
    }
}
