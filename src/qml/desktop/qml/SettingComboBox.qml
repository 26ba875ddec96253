pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import desktop.gui

// The settings' drop-down list over a list of maps; textRole names the shown key. It is bound to
// no setting: users select the entry on completion and write the choice in onActivated.
ComboBox {
    id: control

    // For a user that binds currentIndex to it: the value of the entry shown, taken on completion and on
    // a choice, so a list remade in another language shows the same entry again.
    property var shownValue

    readonly property color fillColor: Qt.lighter(Style.cellRegularBackgroundColor, 1.5)

    width: Style.abonentCellWidth
    font.family: Fonts.circle.name
    font.pixelSize: Style.settingTextPixelSize

    delegate: ItemDelegate {
        id: entry

        required property var modelData
        required property int index

        width: control.width
        highlighted: control.highlightedIndex === index
        font: control.font
        contentItem: Text {
            text: entry.modelData[control.textRole]
            font: control.font
            color: entry.highlighted ? Style.backgroundColor : Style.settingTextColor
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    contentItem: Text {
        leftPadding: 10
        text: control.displayText
        font: control.font
        color: Style.settingTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: 40
        radius: 2
        color: control.fillColor
        border.color: Style.settingsMenuBackgroundColor
        border.width: control.visualFocus ? 2 : 1
    }

    popup: Popup {
        y: control.height - 1
        width: control.width
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            // The entries exist only while the list is open.
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex

            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Rectangle {
            radius: 2
            color: control.fillColor
            border.color: Style.settingsMenuBackgroundColor
        }
    }
}
