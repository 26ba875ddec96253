pragma ComponentBehavior: Bound

import QtQuick
import desktop.gui

// The call or hang-up square of the SIP views: colours and picture follow the active flag (the
// picture's "Disabled" variant while inactive); a press, not the release, reports pressed(), and only
// while active.
Rectangle {
    id: square

    // True: the call square; false: the hang-up square.
    property bool call: true
    property bool active: false
    property int size: 48

    signal pressed()

    width: size
    height: size
    radius: 2
    border.width: 1
    color: call ? (active ? Style.sipCallButtonEnabledColor : Style.sipCallButtonDisabledColor)
                : (active ? Style.sipHangupButtonEnabledColor : Style.sipHangupButtonDisabledColor)
    border.color: call ? (active ? Style.sipCallButtonEnabledBorderColor : Style.sipCallButtonDisabledBorderColor)
                       : (active ? Style.sipHangupButtonEnabledBorderColor : Style.sipHangupButtonDisabledBorderColor)

    Image {
        objectName: "image"
        anchors.centerIn: parent
        source: "resources/images/36x36" + (square.call ? "Call" : "Reject") + (square.active ? "" : "Disabled") + ".png"
    }

    MouseArea {
        objectName: "mouseArea"
        anchors.fill: parent
        enabled: square.active
        onPressed: square.pressed()
    }
}
