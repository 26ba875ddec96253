pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import desktop.gui

// The desktop's pop-up menu: one entry per placed action; entries whose action is disabled take no
// room, so users declare every entry and let the enabling rules pick what shows.
Menu {
    id: settingsMenu

    property int itemWidth: 300
    property int itemHeight: 40
    property bool showFromCenter: false
    property color backgroundColor: Style.popupBackgroundColor
    property color borderColor: Style.popupBorderColor
    property color itemTextColor: Style.menuTextColor
    property color highlitedItemTextColor: Qt.rgba(1, 1, 1, 1)
    property color itemCheckColor: Qt.rgba(1, 1, 1, 1)
    property color highlitedItemColor: Qt.rgba(102 / 255, 102 / 255, 102 / 255, 1)

    // Opens the menu centred under its parent (or from the parent's middle).
    function show() {
        open()
        x = (parent.width - width) * 0.5
        y = showFromCenter ? parent.height / 2 : parent.height
    }

    function hide() {
        close()
    }

    background: Rectangle {
        implicitWidth: settingsMenu.itemWidth
        implicitHeight: settingsMenu.itemHeight
        color: settingsMenu.backgroundColor
        border.color: settingsMenu.borderColor
        radius: 2
    }

    delegate: MenuItem {
        id: menuItem

        width: settingsMenu.itemWidth
        height: enabled ? settingsMenu.itemHeight : 0
        implicitWidth: settingsMenu.itemWidth
        implicitHeight: enabled ? settingsMenu.itemHeight : 0
        visible: enabled
        padding: 0
        hoverEnabled: true

        indicator: Item {
            y: (menuItem.height - height) / 2
            implicitWidth: 40
            implicitHeight: 40

            Rectangle {
                objectName: "checkBox"
                anchors.centerIn: parent
                width: 26
                height: 26
                radius: 3
                border.color: Style.commonButtonBorderColor
                color: Style.commonButtonColor
                visible: menuItem.checkable

                Rectangle {
                    objectName: "checkMark"
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    radius: 2
                    color: settingsMenu.itemCheckColor
                    visible: menuItem.checked
                }
            }
        }

        contentItem: Text {
            leftPadding: 40
            rightPadding: 20
            text: menuItem.text
            font.pixelSize: Style.settingLabelPixelSize
            font.capitalization: Font.AllUppercase
            font.family: Fonts.circle.name
            fontSizeMode: Text.Fit
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            color: menuItem.highlighted ? settingsMenu.highlitedItemTextColor : settingsMenu.itemTextColor
        }

        background: Rectangle {
            x: 1
            y: 1
            width: menuItem.width - 2
            height: menuItem.height - 2
            color: menuItem.highlighted ? settingsMenu.highlitedItemColor : "transparent"
        }
    }
}
