import QtQuick
import QtQuick.Controls
import desktop.gui

// The main window area: the bottom page of the root window's stack view. The abonent grid, its
// header and the screens it opens fill it.
Item {
    id: appWindowArea

    required property StackView stackView
}
