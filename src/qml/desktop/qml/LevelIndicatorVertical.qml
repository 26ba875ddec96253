import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The common vertical level bar in the desktop's colours (the bar takes colours as text), with the
// 0 dB line drawn.
CrvCommonUi.VerticalLevelIndicator {
    backgroundColor: "black"
    volumeColor: String(Style.lampGreen)
    volumeMidColor: String(Style.lampYellow)
    volumeHighColor: String(Style.lampRed)
    borderColor: String(Style.settingsMenuBackgroundColor)
    checkZeroLevel: true
}
