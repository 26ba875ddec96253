pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq533 panel: one microphone key. Pressing it sets GPI 5 (and clears GPI 1 to 4) in the bridge's
// list and reports key 0 of screen 0 pressed; letting go clears GPI 5 and reports the release.
BaseArea {
    id: root

    // Entries 0..3 become 0, entry 4 the key's state; a shorter list grows to five, later entries stay.
    function micKey(down) {
        if (!root.bridgeObj)
            return
        const gpi = []
        const current = root.bridgeObj.gpi || []
        for (let i = 0; i < Math.max(5, current.length); ++i)
            gpi.push(i < 4 ? 0 : i === 4 ? (down ? 1 : 0) : current[i])
        root.bridgeObj.gpi = gpi
        root.bridgeObj.gpiModify(gpi)
        root.bridgeObj.screenJoystickAction(root.deviceId, 0x00, 0x00, 0x02, down ? 0x01 : 0x02)
    }

    width: CrvCommonUi.Style.AreaWidth.VQ533
    height: CrvCommonUi.Style.AreaHeight.VQ533

    Item {
        objectName: "block"
        width: root.width
        height: CrvCommonUi.Style.itemMinHeight

        GridLayout {
            anchors.fill: parent
            columns: 3
            columnSpacing: 5
            rowSpacing: 5

            // Equal preferred widths make the cells uniform.
            CommonRect {
                objectName: "frame0"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 280
            }
            CommonRect {
                objectName: "frame1"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 280
                Layout.minimumWidth: 280
            }
            CommonRect {
                objectName: "frame2"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 280

                // Press-and-release mode: the key acts on its press and on its release.
                IconButton {
                    objectName: "micKey"
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/keyboard-arrow-down.png"
                    icon.width: 40
                    icon.height: 40
                    useClick: false

                    on_Pressed: root.micKey(true)
                    on_Released: root.micKey(false)
                }
            }
        }
    }
}
