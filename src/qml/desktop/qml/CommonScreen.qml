pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui

// The frame of a full-window screen on the stack view: heading, content panel and a Back control
// that pops one page.
Item {
    id: root

    property StackView stackView: null
    default property alias contents: placeholder.data
    readonly property real placeholderWidth: placeholder.width
    readonly property real placeholderHeight: placeholder.height
    property alias headerText: heading.text

    Rectangle {
        anchors.fill: parent
        color: Style.backgroundColor

        ColumnLayout {
            anchors.fill: parent

            Label {
                id: heading
                objectName: "heading"
                Layout.fillWidth: true
                Layout.topMargin: 20
                text: qsTr("Title")
                color: Style.labelColor
                font.pixelSize: Style.titleLabelPixelSize
                font.family: Fonts.circleLight.name
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Rectangle {
                objectName: "contentPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Style.popupBackgroundColor

                Item {
                    id: placeholder
                    anchors.fill: parent
                }
            }

            Item {
                objectName: "backControl"
                Layout.leftMargin: 15
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                implicitWidth: backRow.implicitWidth
                implicitHeight: backRow.implicitHeight

                RowLayout {
                    id: backRow
                    anchors.fill: parent

                    Image {
                        objectName: "backIcon"
                        source: "resources/images/Back32x32.png"
                        sourceSize.width: 32
                        sourceSize.height: 32
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        Layout.alignment: Qt.AlignVCenter
                    }

                    Label {
                        objectName: "backLabel"
                        text: qsTr("Back")
                        color: Style.settingTextColor
                        font.pixelSize: Style.settingTextPixelSize
                        font.family: Fonts.circle.name
                        Layout.alignment: Qt.AlignVCenter
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (root.stackView)
                            root.stackView.pop()
                    }
                }
            }
        }
    }
}
