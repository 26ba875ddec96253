import QtQuick
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

// The test-only host of one emulated panel: opens the area of a Style key (VQ570 ...) at its Style size
// with the kit's device and bridge doubles, and draws a test pattern on every screen through the bridge.
Item {
    id: root

    // Keys without an area type of their own.
    readonly property var areaTypes: ({ VQ531: "ControllessArea", VQ535: "ControllessArea", VQ546S: "Vq546Area" })
    property string panel: ""
    property string deviceId: "emu-1"
    readonly property string areaType: root.panel === "" ? ""
                                       : root.areaTypes[root.panel] || "Vq" + root.panel.slice(2) + "Area"
    readonly property int areaWidth: root.panel === "" ? 0 : CrvCommonUi.Style.AreaWidth[root.panel]
    readonly property int areaHeight: root.panel === "" ? 0 : CrvCommonUi.Style.AreaHeight[root.panel]
    readonly property Item area: loader.item
    property FakeEmuDevice device: FakeEmuDevice {
        deviceId: root.deviceId
    }
    property FakeVq5xxBridge bridge: FakeVq5xxBridge {
        deviceId: root.deviceId
    }

    // Every screen canvas under the area, in tree order.
    function screenCanvases() {
        const found = []
        const walk = item => {
            for (let k = 0; k < item.children.length; ++k) {
                const child = item.children[k]
                if (child.objectName === "screenCanvas")
                    found.push(child)
                walk(child)
            }
        }
        if (root.area)
            walk(root.area)
        return found
    }

    // A checkerboard of 8 x 8 squares over 128 x 64 device pixels, the top left square dark.
    function testPattern() {
        const data = []
        for (let page = 0; page < 8; ++page)
            for (let x = 0; x < 128; ++x)
                data.push(((x >> 3) + page) % 2 ? 0xff : 0x00)
        return data
    }

    function drawTestPattern() {
        const ids = new Set(root.screenCanvases().map(c => c.screenId))
        const data = root.testPattern()
        for (const id of ids)
            root.bridge.screenRegionUpdated(root.deviceId, id, 0, 0, 128, 64, data)
    }

    function open() {
        const props = { deviceObj: root.device, bridgeObj: root.bridge }
        // The controlless area sets no size of its own: the host gives it the Style size.
        if (root.areaType === "ControllessArea") {
            props.width = root.areaWidth
            props.height = root.areaHeight
        }
        loader.setSource(`qrc:/qt/qml/corvane_common/gui/qml/emu_vq5xx/${root.areaType}.qml`, props)
    }

    width: root.area ? root.area.width : 0
    height: root.area ? root.area.height : 0

    onPanelChanged: root.open()
    Component.onCompleted: if (root.panel !== "") root.open()

    Loader {
        id: loader
    }
}
