import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The common vertical dB scale in the desktop's colours, with the compact set of labels.
CrvCommonUi.VerticalLevelScale {
    tickmarksColor: String(Style.settingsMenuBackgroundColor)
    textColor: String(Style.highlightedTextColor)
    type: CrvCommonUi.VolumeLevelsControlVerticalBase.ScaleType.Compact
}
