pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Window
import desktop.gui
import corvane_common.gui as CrvCommonUi

// The root window: restores and stores its geometry through the bridge, F11 toggles full screen,
// and its one stack view starts with the application window area.
ApplicationWindow {
    id: root_window

    readonly property bool shouldSaveWindowProperties: QmlBridge.isEnabledSaveAppWindowProps()
    readonly property int narrowestWidth: Style.abonentCellWidth + 2 * Style.marginDefault

    flags: Qt.platform.os === "ios" ? (Qt.Window | Qt.MaximizeUsingFullscreenGeometryHint) : Qt.Window
    title: CrvCommonUi.Helper.ProductName() + " " + qsTr("Abonent")
    minimumWidth: Screen.width < narrowestWidth ? Screen.width : narrowestWidth
    minimumHeight: 600
    visible: true
    color: Style.backgroundColor

    function toggleFullscreen() {
        if (!shouldSaveWindowProperties)
            return
        visibility = visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
    }

    Shortcut {
        sequence: "F11"
        context: Qt.ApplicationShortcut
        onActivated: root_window.toggleFullscreen()
    }

    Component.onCompleted: {
        if (!shouldSaveWindowProperties)
            return
        x = QmlBridge.appWindowX
        y = QmlBridge.appWindowY
        width = QmlBridge.appWindowWidth
        height = QmlBridge.appWindowHeight
        // On X11 the window's size signals come only once the display server has placed the window,
        // after its first frames: read the stored size now, so the first frame is laid out at it.
        stack_view.width = Qt.binding(() => root_window.width)
        stack_view.height = Qt.binding(() => root_window.height - QmlBridge.topNotchHeight
                                             - QmlBridge.bottomBarHeight)
        visibility = QmlBridge.visibility
    }

    onClosing: {
        app_window_area.closeAllDialerWindows()
        if (!shouldSaveWindowProperties)
            return
        QmlBridge.visibility = visibility
        if (visibility === Window.FullScreen)
            return
        QmlBridge.appWindowX = x
        QmlBridge.appWindowY = y
        QmlBridge.appWindowWidth = width
        QmlBridge.appWindowHeight = height
    }

    StackView {
        id: stack_view
        x: 0
        y: QmlBridge.topNotchHeight
        width: root_window.width
        height: root_window.height - QmlBridge.topNotchHeight - QmlBridge.bottomBarHeight
        initialItem: ApplicationWindowArea {
            id: app_window_area
            stackView: stack_view
        }
    }
}
