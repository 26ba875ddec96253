pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import qt_common_gui

// The debug-log view over the log model (QtCommon::UiDebugLogger): the log page shows, filters,
// copies and clears the records; the settings page edits the logging level and the stream switches
// of the log settings file, which take effect at the next start. Only the stream list is kept here.
// The close button asks the host to close the view (closeRequested); the view works in any host.
Item {
    id: root

    required property UiDebugLogger debugLogger
    property bool closeButtonVisible: true
    property bool isMobileOs: Qt.platform.os === "ios" || Qt.platform.os === "android"

    signal closeRequested()

    implicitWidth: mainColumn.implicitWidth
    implicitHeight: mainColumn.implicitHeight

    // The icons are glyphs on a transparent ground that the style tints with the control's text colour
    // for its state: light on the dark shown tab, pale on a disabled button.
    // The shown tab is the dark, emphasised one and the others are light, as the style draws a checked
    // button; the style's own tab does the reverse, which reads as the other page being shown.
    component MyTabButton: TabButton {
        id: tabButton
        property string tip
        icon.width: 24
        icon.height: 24
        icon.color: checked ? palette.brightText : palette.buttonText
        background: Rectangle {
            objectName: "tabBackground"
            implicitHeight: 40
            color: tabButton.down ? tabButton.palette.mid
                 : tabButton.checked ? tabButton.palette.dark : tabButton.palette.button
        }
        // Whatever the platform's hover default, the pointer resting on a button shows what it does.
        hoverEnabled: true
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        ToolTip.delay: 500
    }
    component MyButton: Button {
        property string tip
        icon.width: 24
        icon.height: 24
        // Whatever the platform's hover default, the pointer resting on a button shows what it does.
        hoverEnabled: true
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        ToolTip.delay: 500
    }
    component MyTextField: TextField {
        color: root.palette.windowText
    }

    // The editable stream list; its last row is always the empty row for a new id.
    ListModel {
        id: log_settings_model

        property var savedLogStates: []
        property bool modified: false

        function reset() {
            savedLogStates = root.debugLogger.getDebugLogStates()
            clear()
            for (const state of savedLogStates)
                append({ streamId: state.id, enabled: state.enabled === true })
            appendEmpty()
            modified = false
        }
        function apply() {
            const states = []
            for (let i = 0; i < count - 1; ++i) {
                const row = get(i)
                if (row.streamId !== "")
                    states.push({ id: row.streamId, enabled: row.enabled })
            }
            root.debugLogger.setDebugLogStates(states)
            reset()
        }
        function appendEmpty() {
            if (count > 0 && get(count - 1).streamId === "")
                return
            append({ streamId: "", enabled: false })
        }
        function getModified() {
            if (count - 1 !== savedLogStates.length)
                return true
            for (let i = 0; i < count - 1; ++i) {
                const saved = savedLogStates[i]
                if (get(i).streamId !== saved.id || get(i).enabled !== (saved.enabled === true))
                    return true
            }
            return false
        }
        function updateModified() {
            modified = getModified()
        }
        function editId(index, text) {
            if (get(index).streamId === text)
                return
            set(index, { streamId: text, enabled: get(index).enabled })
            if (text !== "")
                appendEmpty()
            updateModified()
        }
        function setEnabled(index, on) {
            if (get(index).enabled === on)
                return
            set(index, { streamId: get(index).streamId, enabled: on })
            updateModified()
        }
        function removeRow(index) {
            remove(index)
            updateModified()
        }
        function addId(id) {
            if (count === 0)
                appendEmpty()
            insert(count - 1, { streamId: id, enabled: true })
            updateModified()
        }
        // The model's stream ids not yet in the list.
        function missingIds() {
            const listed = {}
            for (let i = 0; i < count - 1; ++i)
                if (get(i).streamId !== "")
                    listed[get(i).streamId] = true
            return root.debugLogger.getAllDebugLogStreamIds().filter(id => !listed[id])
        }
    }

    Component.onCompleted: log_settings_model.reset()

    ColumnLayout {
        id: mainColumn
        anchors.fill: parent

        RowLayout {
            Layout.fillWidth: true

            TabBar {
                id: tabs
                Layout.fillWidth: true

                MyTabButton {
                    objectName: "logTab"
                    tip: qsTr("Log")
                    icon.source: "resources/images/outline_description_black_24.png"
                }
                MyTabButton {
                    objectName: "settingsTab"
                    tip: qsTr("Log settings")
                    icon.source: "resources/images/outline_settings_black_24.png"
                }
            }
            MyButton {
                id: searchToggle
                objectName: "searchToggle"
                visible: tabs.currentIndex === 0
                checkable: true
                // The field cannot be hidden while it holds a filter.
                enabled: filterField.text === ""
                tip: qsTr("Search")
                icon.source: "resources/images/outline_search_black_24.png"
                background: Item { implicitWidth: 0 }
                // Opened to be typed in.
                onToggled: if (checked) filterField.forceActiveFocus()
            }
            MyButton {
                objectName: "copyButton"
                visible: tabs.currentIndex === 0
                tip: qsTr("Copy")
                icon.source: "resources/images/outline_content_copy_black_24.png"
                background: Item { implicitWidth: 0 }
                onClicked: copyMenu.popup()

                Menu {
                    id: copyMenu
                    objectName: "copyMenu"

                    MenuItem {
                        objectName: "copyAll"
                        text: qsTr("Copy all")
                        onTriggered: root.debugLogger.copyDebugAllLogRecordsToClipboard()
                    }
                    MenuItem {
                        objectName: "copyVisible"
                        text: qsTr("Copy visible")
                        onTriggered: root.copyVisible()
                    }
                }
            }
            MyButton {
                objectName: "clearButton"
                visible: tabs.currentIndex === 0
                tip: qsTr("Clear the log")
                icon.source: "resources/images/outline_delete_sweep_black_24.png"
                background: Item { implicitWidth: 0 }
                onClicked: root.debugLogger.clearDebugLogRecords()
            }
            MyButton {
                objectName: "applyButton"
                visible: tabs.currentIndex === 1
                enabled: log_settings_model.modified
                tip: qsTr("Apply")
                icon.source: "resources/images/outline_done_black_24.png"
                background: Item { implicitWidth: 0 }
                onClicked: log_settings_model.apply()
            }
            MyButton {
                objectName: "undoButton"
                visible: tabs.currentIndex === 1
                enabled: log_settings_model.modified
                tip: qsTr("Undo the changes")
                icon.source: "resources/images/outline_undo_black_24.png"
                background: Item { implicitWidth: 0 }
                onClicked: log_settings_model.reset()
            }
            MyButton {
                objectName: "closeButton"
                Layout.alignment: Qt.AlignRight
                visible: root.closeButtonVisible
                tip: qsTr("Close")
                icon.source: "resources/images/outline_close_black_24.png"
                background: Item { implicitWidth: 0 }
                onPressed: root.closeRequested()
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            ColumnLayout {
                MyTextField {
                    id: filterField
                    objectName: "filterField"
                    Layout.fillWidth: true
                    visible: searchToggle.checked || text !== ""
                    onTextChanged: root.debugLogger.debugLogFilterString = text
                    Component.onCompleted: root.debugLogger.debugLogFilterString = text
                }

                ListView {
                    id: logList
                    objectName: "logList"

                    // The row at the last pixel line: a row just below the edge is out of sight.
                    property int bottomIndex: indexAt(width / 2, contentY + height - 1)
                    property bool autoScrollToEnd: true

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    rightMargin: logScrollBar.width + 3
                    // The view lets go of the model while it resets: a row out of sight that the view
                    // is still making is then cancelled while the model has it, not after the reset
                    // emptied it (Qt 6.4 warns "DelegateModel::cancel: index out range").
                    property bool modelResetting: false
                    model: modelResetting ? null : root.debugLogger.debugLogFilterModel
                    highlightFollowsCurrentItem: root.isMobileOs
                    currentIndex: -1

                    ScrollBar.vertical: ScrollBar {
                        id: logScrollBar
                        policy: logList.contentHeight > logList.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    }

                    Connections {
                        target: root.debugLogger.debugLogFilterModel
                        function onModelAboutToBeReset() { logList.modelResetting = true }
                        function onModelReset() { logList.modelResetting = false }
                    }

                    onBottomIndexChanged: autoScrollToEnd = bottomIndex < 0 || bottomIndex === count - 1
                    onCountChanged: if (autoScrollToEnd) toEnd.restart()

                    // Deferred: rows arriving together cause one repositioning.
                    Timer {
                        id: toEnd
                        interval: 0
                        onTriggered: logList.positionViewAtEnd()
                    }

                    delegate: ItemDelegate {
                        id: logRow

                        required property int index
                        required property var model

                        width: ListView.view.width - ListView.view.rightMargin
                        // The text wrapped at the row's width sets the height; the row's implicit size,
                        // which follows the text's size as the text follows the row's, is not used.
                        height: implicitContentHeight + topPadding + bottomPadding
                        highlighted: root.isMobileOs && ListView.isCurrentItem
                        onClicked: logList.currentIndex = logList.currentIndex === index ? -1 : index
                        contentItem: TextEdit {
                            objectName: "rowText"
                            // The record without its line end.
                            text: String(logRow.model.display).replace(/\r?\n$/, "")
                            readOnly: true
                            wrapMode: TextEdit.Wrap
                            color: root.palette.windowText
                            selectByMouse: !root.isMobileOs || logRow.ListView.isCurrentItem
                            // A text that cannot be selected leaves the tap to the row, which it fills.
                            enabled: selectByMouse
                        }
                    }
                }
            }

            ColumnLayout {
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Settings will be applied on next application startup")
                    color: "red"
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.fillWidth: true

                    Label {
                        text: qsTr("Level")
                    }
                    ComboBox {
                        id: levelBox
                        objectName: "levelBox"

                        property bool complete: false

                        Layout.fillWidth: true
                        textRole: "text"
                        valueRole: "value"
                        model: [
                            { value: 0, text: "ErrorsOnly" },
                            { value: 1, text: "ObjsThreads" },
                            { value: 2, text: "ConnStatus" },
                            { value: 3, text: "Statistics" },
                            { value: 4, text: "ProcDetails" },
                            { value: 5, text: "Everything" }
                        ]
                        Component.onCompleted: {
                            currentIndex = indexOfValue(root.debugLogger.getDebugLogLevel())
                            complete = true
                        }
                        onCurrentValueChanged: {
                            if (complete && currentIndex >= 0 && currentValue !== root.debugLogger.getDebugLogLevel())
                                root.debugLogger.setDebugLogLevel(currentValue)
                        }
                    }
                    MyButton {
                        objectName: "addButton"
                        tip: qsTr("Add a stream")
                        icon.source: "resources/images/outline_add_black_24.png"
                        onClicked: {
                            const ids = log_settings_model.missingIds()
                            addMenuIds.model = ids
                            if (ids.length > 0)
                                addMenu.popup()
                        }

                        Menu {
                            id: addMenu
                            objectName: "addMenu"

                            Repeater {
                                id: addMenuIds

                                MenuItem {
                                    required property string modelData
                                    text: modelData
                                    onTriggered: log_settings_model.addId(modelData)
                                }
                            }
                        }
                    }
                }
                ListView {
                    id: streamList
                    objectName: "streamList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: true
                    spacing: 3
                    rightMargin: streamScrollBar.width + 3
                    model: log_settings_model

                    ScrollBar.vertical: ScrollBar {
                        id: streamScrollBar
                        policy: streamList.contentHeight > streamList.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    }

                    delegate: RowLayout {
                        id: streamRow

                        required property int index
                        required property var model

                        width: ListView.view.width - ListView.view.rightMargin

                        MyTextField {
                            objectName: "streamId"
                            Layout.fillWidth: true
                            text: streamRow.model.streamId
                            onEditingFinished: log_settings_model.editId(streamRow.index, text)
                        }
                        CheckBox {
                            objectName: "streamSwitch"
                            checked: streamRow.model.enabled
                            onToggled: log_settings_model.setEnabled(streamRow.index, checked)
                        }
                        MyButton {
                            objectName: "streamDelete"
                            enabled: streamRow.index < log_settings_model.count - 1
                            tip: qsTr("Remove the stream")
                            icon.source: "resources/images/outline_delete_black_24.png"
                            background: Item { implicitWidth: 40 }
                            onClicked: log_settings_model.removeRow(streamRow.index)
                        }
                    }
                }
            }
        }
    }

    // From the row at the top edge to the last row shown; nothing when no row shows.
    function copyVisible() {
        const from = logList.indexAt(1, logList.contentY)
        let to = logList.indexAt(1, logList.contentY + logList.height - 1)
        if (to < 0 && from >= 0)
            to = logList.count - 1
        if (from < 0 || to < 0)
            return
        root.debugLogger.copyDebugLogRecordsToClipboard(from, to)
    }
}
