import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The desktop colouring of the common vertical meter pieces. qmllint 6.4 cannot resolve another
// module's inline components (the QML engine can, as the tests show).
// qmllint disable
Item {
    component AudioLevelIndicator: CrvCommonUi.VolumeLevelsControlVerticalBase.AudioLevelIndicator {
        backgroundColor: "black"
        volumeColor: Style.lampGreen
        volumeMidColor: Style.lampYellow
        volumeHighColor: Style.lampRed
        borderColor: Style.settingsMenuBackgroundColor
        checkZeroLevel: true
    }

    component AudioLevelScale: CrvCommonUi.VolumeLevelsControlVerticalBase.AudioLevelScale {
        tickmarksColor: Style.settingsMenuBackgroundColor
        textColor: Style.highlightedTextColor
        type: CrvCommonUi.VolumeLevelsControlVerticalBase.ScaleType.Compact
    }
}
