import QtQuick

// The visible root of a QML test: controls created inside it receive mouse and key events (a bare
// TestCase is invisible, so clicks on its children go nowhere).
Item {
    width: 800
    height: 600
}
