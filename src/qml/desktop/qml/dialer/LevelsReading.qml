import QtQuick
import QtQuick.Window
import desktop.gui

// Placed in a meter: the bridge reads the audio levels only while some meter is seen, that is shown
// in a window that is neither hidden nor minimised.
Item {
    readonly property bool seen: visible && Window.window !== null && Window.visibility !== Window.Minimized
                                 && Window.visibility !== Window.Hidden

    onSeenChanged: QmlBridge.showLevels(this, seen)
    Component.onCompleted: QmlBridge.showLevels(this, seen)
}
