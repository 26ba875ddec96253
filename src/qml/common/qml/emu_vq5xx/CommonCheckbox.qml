pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import corvane_common.gui as CrvCommonUi

// A check box with a square indicator that can carry a short text; starts checked.
CheckBox {
    id: control

    property int indicatorRadius: 4
    property int size: 26
    property int borderWidth: 2
    property string boxedText: ""
    property color fontColor: CrvCommonUi.Style.commonCheckboxFontColor
    property color pressedColor: CrvCommonUi.Style.commonCheckboxClickColor
    property color checkedColor: CrvCommonUi.Style.commonCheckboxColor

    function isPressed() {
        return control.checkable && control.pressed
    }

    checked: true
    anchors.leftMargin: 1

    indicator: Rectangle {
        objectName: "indicator"
        implicitWidth: control.size
        implicitHeight: control.size
        x: control.leftPadding
        y: control.height / 2 - height / 2
        radius: control.indicatorRadius
        border.color: CrvCommonUi.Style.commonCheckboxBackgroundColor
        border.width: control.borderWidth
        color: control.checked ? (control.isPressed() ? control.pressedColor : control.checkedColor) : "transparent"

        Text {
            anchors.centerIn: parent
            text: control.boxedText
            font.pixelSize: CrvCommonUi.Style.indicatorPixelSize
            color: control.fontColor
        }
    }

    contentItem: Text {
        objectName: "label"
        text: control.text
        font: control.font
        color: control.fontColor
        opacity: control.enabled ? 1.0 : 0.3
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }
}
