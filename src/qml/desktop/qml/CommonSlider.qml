pragma ComponentBehavior: Bound

import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The common slider in the desktop's fixed colours.
CrvCommonUi.CommonSlider {
    lightBackgroundColor: Style.settingsMenuBackgroundColor
    darkBackgroundColor: "black"
    textColor: Style.settingTextColor
}
