pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// A flat tab: a 1-pixel border in the palette's mid colour down to the bottom of the tab bar's row;
// unchecked it stands 2 pixels lower and closes its bottom edge, checked it opens into the page.
TabButton {
    id: control

    // The outline moves inside a background the control sizes as it likes.
    background: Item {
        implicitHeight: 40

        Rectangle {
            objectName: "tabOutline"
            y: control.checked ? 0 : 2
            width: parent.width
            height: (control.parent ? control.parent.height : control.height) - y
            color: control.palette.mid

            Rectangle {
                objectName: "tabFill"
                x: 1
                y: 1
                width: parent.width - 2
                height: parent.height - 1 - (control.checked ? 0 : 1)
                color: control.checked ? control.palette.window : control.palette.midlight
            }
        }
    }
}
