import QtQuick
import corvane_common.gui

// A horizontal level meter: the bar of one-dB cells over its scale, coloured from the module's Style.
Item {
    id: root

    property int inLevel: -100
    property int topLimit: 12
    property int bottomLimit: -80
    property bool showIndicatorTickmarks: false
    property bool showTopScaleTickmarks: false
    property bool showBottomScaleTickmarks: false

    Column {
        anchors.fill: parent
        spacing: 0

        HorizontalLevelIndicator {
            objectName: "indicator"
            width: root.width
            audioLevel: root.inLevel
            topLimit: root.topLimit
            bottomLimit: root.bottomLimit
            showTickmarks: root.showIndicatorTickmarks
        }

        HorizontalLevelScale {
            objectName: "scale"
            width: root.width
            topLimit: root.topLimit
            bottomLimit: root.bottomLimit
            showTopTickmarks: root.showTopScaleTickmarks
            showBottomTickmarks: root.showBottomScaleTickmarks
        }
    }
}
