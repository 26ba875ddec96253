pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// A slider drawn as a thin strip with a bar handle, coloured from the palette: the stretch from
// `from` to the handle light, the rest dark. While hovered, a change shows the value bubble and
// (re)starts the apply timer; valueApplied comes once the adjustment has rested, so a value bound
// from the core and changed while the pointer is away is never sent back.
Slider {
    id: control

    readonly property int stripWidth: 4
    property bool showTooltip: true
    property bool visibleTooltip: false
    property color lightBackgroundColor: palette.midlight
    property color darkBackgroundColor: palette.base
    property color textColor: palette.text
    // The rest after the last hovered change before valueApplied, in ms.
    property int applyDelay: 1500

    signal valueApplied()

    function checkShowTooltip() {
        if (showTooltip && hovered) {
            visibleTooltip = true
            applyTimer.restart()
        }
    }

    hoverEnabled: true
    onValueChanged: checkShowTooltip()

    Timer {
        id: applyTimer
        interval: control.applyDelay
        onTriggered: {
            control.visibleTooltip = false
            control.valueApplied()
        }
    }

    background: Rectangle {
        x: control.horizontal ? control.leftPadding : control.leftPadding - control.stripWidth / 2
        y: control.horizontal ? control.topPadding + (control.availableHeight - height) / 2 : control.topPadding
        implicitWidth: control.horizontal ? 200 : control.stripWidth
        implicitHeight: control.horizontal ? control.stripWidth : 200
        width: control.horizontal ? control.availableWidth : control.stripWidth
        height: control.horizontal ? control.stripWidth : control.availableHeight
        color: control.horizontal ? control.darkBackgroundColor : control.lightBackgroundColor

        Rectangle {
            objectName: "fill"
            width: control.horizontal ? control.visualPosition * parent.width : parent.width
            height: control.horizontal ? parent.height : control.visualPosition * parent.height
            color: control.horizontal ? control.lightBackgroundColor : control.darkBackgroundColor
        }
    }

    handle: Rectangle {
        x: control.horizontal ? control.leftPadding + control.visualPosition * (control.availableWidth - width)
                              : control.leftPadding - 1.5 * control.stripWidth
        y: control.horizontal ? control.topPadding + (control.availableHeight - height) / 2
                              : control.topPadding + control.visualPosition * (control.availableHeight - height)
        implicitWidth: control.horizontal ? control.stripWidth : 3 * control.stripWidth
        implicitHeight: control.horizontal ? 3 * control.stripWidth : control.stripWidth
        color: control.lightBackgroundColor

        Rectangle {
            objectName: "bubble"
            width: 5 * control.stripWidth
            height: 5 * control.stripWidth
            radius: control.stripWidth
            x: (parent.width - width) / 2
            y: -height - 2
            color: control.lightBackgroundColor
            visible: control.visibleTooltip

            Text {
                anchors.centerIn: parent
                text: control.value
                textFormat: Text.PlainText
                color: control.textColor
            }
        }
    }
}
