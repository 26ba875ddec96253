import QtQuick
import corvane_common.gui as CrvCommonUi
import desktop.gui

// The common horizontal meter in the desktop's fixed colours: the bar over its scale.
Column {
    id: meter

    property int inLevel: -100
    property int topLimit: 12
    property int bottomLimit: -80
    property bool showIndicatorTickmarks: false
    property bool showTopScaleTickmarks: false
    property bool showBottomScaleTickmarks: false

    spacing: 0

    LevelIndicatorHorizontal {
        objectName: "indicator"
        width: meter.width
        audioLevel: meter.inLevel
        topLimit: meter.topLimit
        bottomLimit: meter.bottomLimit
        showTickmarks: meter.showIndicatorTickmarks
    }

    CrvCommonUi.HorizontalLevelScale {
        objectName: "scale"
        width: meter.width
        topLimit: meter.topLimit
        bottomLimit: meter.bottomLimit
        showTopTickmarks: meter.showTopScaleTickmarks
        showBottomTickmarks: meter.showBottomScaleTickmarks
        tickmarksColor: "#bdbebf"
    }
}
