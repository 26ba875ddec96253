pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import corvane_common.gui as CrvCommonUi

// A label in the look of the settings pages; greyed while enabled is false.
Label {
    id: control

    font.pixelSize: CrvCommonUi.Style.commonLabelPixelSize
    color: control.enabled ? CrvCommonUi.Style.commonLabelColor : CrvCommonUi.Style.commonDisabledLabelColor
}
