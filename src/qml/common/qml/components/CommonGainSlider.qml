pragma ComponentBehavior: Bound

import QtQuick
import corvane_common.gui

// A slider for gains in whole dB, with wheel input and a mark at 0 dB across the strip.
CommonSlider {
    id: control

    property int zeroWidth: from > 0 ? 0 : to < 0 ? availableWidth
                                                  : availableWidth * Math.abs(from) / (Math.abs(from) + to)
    property int zeroHeight: from > 0 ? availableHeight : to < 0 ? 0
                                                        : availableHeight * to / (Math.abs(from) + to) - stripWidth / 2

    wheelEnabled: true
    stepSize: 1
    implicitWidth: handle ? handle.implicitWidth : 0
    implicitHeight: handle ? handle.implicitHeight : 0

    // On the strip, in its coordinates.
    Rectangle {
        objectName: "zeroMark"
        parent: control.background
        x: control.horizontal ? control.zeroWidth : -control.stripWidth
        y: control.horizontal ? -control.stripWidth : control.zeroHeight
        width: control.horizontal ? 1 : 3 * control.stripWidth
        height: control.horizontal ? 3 * control.stripWidth : 1
        color: control.lightBackgroundColor
    }
}
