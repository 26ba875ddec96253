pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import corvane_common.gui as CrvCommonUi

// A text field in the look of the settings pages.
TextField {
    id: control

    selectByMouse: true
    font.pixelSize: CrvCommonUi.Style.settingTextPixelSize
    color: control.enabled ? CrvCommonUi.Style.settingTextColor : CrvCommonUi.Style.settingDisabledTextColor
    selectionColor: Qt.lighter(CrvCommonUi.Style.settingTextColor, 1.5)

    background: Rectangle {
        objectName: "background"
        color: CrvCommonUi.Style.backgroundColor
        radius: 1
        border.color: control.enabled ? CrvCommonUi.Style.settingTextBorderColor
                                      : CrvCommonUi.Style.settingDisabledTextBorderColor
    }
}
