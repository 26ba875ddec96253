import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The common horizontal meter in the desktop's fixed colours, with 6 px side margins.
// The linter of 6.4 cannot resolve another module's inline components (the QML engine can).
// qmllint disable
Column {
    id: meter

    property int inLevel: -100
    property int topLimit: 12
    property int bottomLimit: -80
    property bool showIndicatorTickmarks: false
    property bool showTopScaleTickmarks: false
    property bool showBottomScaleTickmarks: false

    spacing: 0

    component AudioLevelIndicator: CrvCommonUi.CommonVolumeControlHorizontal.AudioLevelIndicator {
        sideMargin: 6
        backgroundVolumeColor: "black"
        volumeColor: "#3ab500"
        volumeMidColor: "#f4dc00"
        volumeHighColor: "#ff5d5d"
        borderColor: "black"
    }

    component AudioLevelScale: CrvCommonUi.CommonVolumeControlHorizontal.AudioLevelScale {
        tickmarksColor: "#bdbebf"
    }

    AudioLevelIndicator {
        objectName: "indicator"
        width: meter.width
        audioLevel: meter.inLevel
        topLimit: meter.topLimit
        bottomLimit: meter.bottomLimit
        showTickmarks: meter.showIndicatorTickmarks
    }

    AudioLevelScale {
        objectName: "scale"
        width: meter.width
        topLimit: meter.topLimit
        bottomLimit: meter.bottomLimit
        showTopTickmarks: meter.showTopScaleTickmarks
        showBottomTickmarks: meter.showBottomScaleTickmarks
    }
}
