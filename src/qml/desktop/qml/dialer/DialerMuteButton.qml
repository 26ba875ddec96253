pragma ComponentBehavior: Bound

import QtQuick

// The speaker or microphone button of the dialer views: a picture chosen by the muted flag, its
// "Hover" variant under the pointer; a click reports toggled().
Image {
    id: button

    property bool muted: false
    // Picture names without ".png", under the module's resources/images.
    property string image
    property string mutedImage
    readonly property bool hovered: area.containsMouse

    signal toggled()

    source: "../resources/images/" + (muted ? mutedImage : image) + (hovered ? "Hover" : "") + ".png"

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.toggled()
    }
}
