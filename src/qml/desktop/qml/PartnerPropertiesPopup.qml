pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui

// "Partner information" as a modal popup; only its Close button closes it.
Popup {
    id: root

    property alias model: area.model

    height: 500
    width: Style.popupWidth(parent ? parent.width : 0)
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose

    // Closes once the press is delivered: closing inside it leaves the press without a window.
    Timer {
        id: close_timer
        interval: 0
        onTriggered: root.close()
    }

    background: Rectangle {
        objectName: "popupBackground"
        color: Style.popupBackgroundColor
        border.width: 1
        border.color: Style.popupBorderColor
        radius: 2
    }

    // In the popup's own content item: ids inside an assigned content item would undo its deferral.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        CommonPopupHeader {
            objectName: "header"
            Layout.fillWidth: true
            text: qsTr("Partner information")
        }

        PartnerPropertiesArea {
            id: area
            objectName: "area"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        CommonButton {
            objectName: "closeButton"
            text: qsTr("Close")
            font.pixelSize: 20
            Layout.preferredWidth: 160
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignHCenter

            MouseArea {
                anchors.fill: parent
                onPressed: close_timer.start()
            }
        }
    }
}
