pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import desktop.gui

// The caption of a setting.
Label {
    font.pixelSize: Style.settingLabelPixelSize
    font.family: Fonts.circle.name
    color: Style.labelColor
}
