pragma ComponentBehavior: Bound

import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The common gain slider (whole dB, wheel, a mark at 0 dB) in the desktop's fixed colours.
CrvCommonUi.CommonGainSlider {
    lightBackgroundColor: Style.settingsMenuBackgroundColor
    darkBackgroundColor: "black"
    textColor: Style.settingTextColor
}
