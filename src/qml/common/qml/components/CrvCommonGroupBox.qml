pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts

// A collapsible group box in palette colours: a tap on the title row toggles expanded; collapsed,
// the box shrinks to its title row. No title, no title row.
GroupBox {
    id: control

    property bool expanded: false
    // 0: no outline; 1: outline around the box; 2: one line along the top.
    property int borderType: 1
    property bool alwaysExpanded: false
    property int bottomPaddingSize: 8
    readonly property bool contentShown: expanded || alwaysExpanded
    readonly property color shadowFill: Qt.rgba(palette.shadow.r, palette.shadow.g, palette.shadow.b, 0.02)

    padding: 0
    spacing: 0
    topPadding: label.visible ? label.implicitHeight : 0
    bottomPadding: contentShown ? bottomPaddingSize : 0
    contentHeight: contentShown && contentChildren.length > 0 ? contentChildren[0].implicitHeight : 0

    Binding {
        target: control.contentItem
        property: "visible"
        value: control.contentShown
    }

    // No id inside the label: an id would make the deferred label immediate. The size is its row's.
    label: Item {
        objectName: "titleRow"
        x: 0
        width: control.width
        visible: control.title.length > 0
        implicitWidth: visible && children.length > 0 ? children[0].implicitWidth : 0
        implicitHeight: visible && children.length > 0 ? children[0].implicitHeight : 0

        RowLayout {
            anchors.fill: parent

            Text {
                objectName: "title"
                text: control.title
                textFormat: Text.PlainText
                color: control.palette.windowText
                font: control.font
            }

            IconImage {
                objectName: "expandIcon"
                visible: !control.alwaysExpanded
                source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/"
                        + (control.expanded ? "collapse_11x11.png" : "expand_11x11.png")
                sourceSize.width: 16
                sourceSize.height: 16
                color: control.palette.windowText
            }

            Item {
                Layout.fillWidth: true
            }
        }

        TapHandler {
            onTapped: control.expanded = !control.expanded
        }
    }

    background: Rectangle {
        y: 0
        width: control.width
        height: control.height
        color: control.shadowFill
        radius: control.borderType === 1 ? 2 : 0
        border.width: control.borderType === 1 ? 1 : 0
        border.color: Qt.rgba(control.palette.shadow.r, control.palette.shadow.g, control.palette.shadow.b, 0.2)

        Rectangle {
            objectName: "topLine"
            visible: control.borderType === 2
            width: parent.width
            height: 1
            color: control.palette.midlight
        }
    }
}
