pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import corvane_common.gui as CrvCommonUi

// A drop-down list in the look of the settings pages; entries are objects shown through textRole
// (an entry without that member shows empty).
ComboBox {
    id: control

    function entryText(entry) {
        const t = entry && control.textRole ? entry[control.textRole] : undefined
        return t === undefined || t === null ? "" : String(t)
    }

    width: CrvCommonUi.Style.abonentCellWidth
    font.pixelSize: CrvCommonUi.Style.settingTextPixelSize

    delegate: ItemDelegate {
        id: entry

        required property var model
        required property int index

        width: control.width
        highlighted: control.highlightedIndex === entry.index

        contentItem: Text {
            objectName: "entryText"
            text: control.entryText(entry.model.modelData !== undefined ? entry.model.modelData : entry.model)
            font: control.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: entry.highlighted ? CrvCommonUi.Style.backgroundColor : CrvCommonUi.Style.settingTextColor
        }
    }

    contentItem: Text {
        objectName: "displayText"
        leftPadding: 10
        text: control.displayText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? CrvCommonUi.Style.settingTextColor : CrvCommonUi.Style.settingDisabledTextColor
    }

    background: Rectangle {
        objectName: "background"
        implicitHeight: control.height
        radius: 2
        border.color: CrvCommonUi.Style.settingTextBorderColor
        border.width: control.visualFocus ? 2 : 1
        color: control.enabled ? Qt.lighter(CrvCommonUi.Style.commonRectColor, 1.5)
                               : Qt.darker(CrvCommonUi.Style.commonRectColor, 2.0)
    }
}
