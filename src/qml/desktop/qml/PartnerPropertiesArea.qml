pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui

// The entries of the partner information in two columns; a wide entry takes a whole row.
Flickable {
    id: root

    property alias model: repeater.model

    clip: true
    contentWidth: width
    contentHeight: grid.height
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.vertical: ScrollBar {
        id: scroll_bar
        objectName: "scrollBar"
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    GridLayout {
        id: grid
        objectName: "grid"
        readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
        width: root.width - scroll_bar.width
        columns: 2
        rowSpacing: 10
        columnSpacing: 10

        Repeater {
            id: repeater

            delegate: ColumnLayout {
                required property string name
                required property string value
                required property bool wide

                objectName: "entry"
                spacing: 0
                Layout.columnSpan: wide ? 2 : 1
                Layout.preferredWidth: wide ? grid.width : grid.cellWidth
                Layout.maximumWidth: Layout.preferredWidth
                Layout.alignment: Qt.AlignTop

                SettingLabel {
                    objectName: "entryName"
                    text: qsTranslate("PartnerPropertiesController", parent.name)
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: parent.Layout.preferredWidth
                }

                Label {
                    objectName: "entryValue"
                    text: parent.value
                    // Values come from the server.
                    textFormat: Text.PlainText
                    color: Style.settingTextColor
                    font.pixelSize: Style.settingTextPixelSize
                    font.family: Fonts.circle.name
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: parent.Layout.preferredWidth
                }
            }
        }
    }
}
