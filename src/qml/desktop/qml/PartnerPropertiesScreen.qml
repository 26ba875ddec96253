pragma ComponentBehavior: Bound

import QtQuick
import desktop.gui

// "Partner information" as a full-window screen on the stack view.
CommonScreen {
    id: root

    property alias model: area.model

    headerText: qsTr("Partner information")

    Item {
        width: root.placeholderWidth
        height: root.placeholderHeight

        PartnerPropertiesArea {
            id: area
            objectName: "area"
            anchors.fill: parent
            anchors.margins: 20
        }
    }
}
