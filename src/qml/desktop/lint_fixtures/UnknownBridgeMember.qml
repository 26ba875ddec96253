import QtQuick
import desktop.gui

// A request the bridge does not have: rejected only when the lint knows the bridge's type.
Item {
    Component.onCompleted: QmlBridge.noSuchRequest()
}
