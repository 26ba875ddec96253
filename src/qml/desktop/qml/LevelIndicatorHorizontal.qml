import QtQuick
import corvane_common.gui as CrvCommonUi

// The common horizontal level bar in the desktop's fixed colours, with 6 px side margins.
CrvCommonUi.HorizontalLevelIndicator {
    sideMargin: 6
    backgroundVolumeColor: "black"
    volumeColor: "#3ab500"
    volumeMidColor: "#f4dc00"
    volumeHighColor: "#ff5d5d"
    borderColor: "black"
}
