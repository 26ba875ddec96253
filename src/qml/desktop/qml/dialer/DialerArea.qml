pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui

// The dialer panel of one abonent cell: slot name, the Dialer and Recent tabs, the SIP status line.
// The keypad only composes the number in hand; the panel's one SIP call controller does all SIP work.
Item {
    id: root

    enum Category {
        Dialer,
        Recent
    }

    property var abonent
    property string currentNumber: ""
    property var sipController: sip_call_controller
    property bool visibleRecordsButton: true
    property int currentCategory: DialerArea.Dialer
    readonly property int degaultMargin: 8
    // Keyboard key code to the character it adds; "*" and "#" are deliberately absent.
    property var keysToStr: ({})

    // The records button: the host opens the folder of the abonent's audio logs.
    signal audioLogsFolderRequested()

    Component.onCompleted: {
        const map = {}
        for (let digit = 0; digit <= 9; ++digit)
            map[Qt.Key_0 + digit] = String(digit)
        map[Qt.Key_Plus] = "+"
        keysToStr = map
    }

    component TabLabel: Rectangle {
        id: tab

        required property string title
        property int category: DialerArea.Dialer
        property bool current: false

        signal chosen()

        height: 30
        color: "transparent"

        Text {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            text: tab.title
            // A long translation shrinks rather than running into the other tab.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: tab.current ? Style.selectedLabelColor : Style.labelColor
            font.family: Fonts.circleLight.name
            font.pixelSize: Style.leftSetingsCategoryPixelSize
        }

        Rectangle {
            objectName: "underline"
            visible: tab.current
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: tab.width - 20
            height: 2
            color: Style.selectedLabelColor
        }

        TapHandler {
            onTapped: {
                tab.forceActiveFocus()
                tab.chosen()
            }
        }
    }

    component DialerButton: CommonButton {
        id: key

        required property string title
        required property string desc
        required property bool onlyTitle
        required property int buttonId

        height: 42
        focusPolicy: Qt.ClickFocus

        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 2

                Item {
                    width: 20
                    height: 32

                    Text {
                        objectName: "keyTitle"
                        anchors.fill: parent
                        text: key.title
                        color: Style.highlightedTextColor
                        font.family: Fonts.circle.name
                        font.pixelSize: 24
                        fontSizeMode: Text.Fit
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                Item {
                    visible: !key.onlyTitle
                    width: 40
                    height: 30

                    Text {
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        text: key.desc
                        color: Style.textColor
                        font.family: Fonts.circle.name
                        font.pixelSize: 14
                    }
                }
            }
        }
    }

    SipCallController {
        id: sip_call_controller
        abonent: root.abonent
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            objectName: "slotName"
            Layout.fillWidth: true
            text: root.abonent?.slotName ?? ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            color: Style.highlightedTextColor
            font.family: Fonts.circle.name
            font.pixelSize: 20
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            TabLabel {
                objectName: "dialerTab"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: qsTr("Dialer")
                category: DialerArea.Dialer
                current: root.currentCategory === category
                onChosen: root.currentCategory = category
            }

            TabLabel {
                objectName: "recentTab"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                // The third letter is the Cyrillic es (U+0441): the catalogue's key.
                title: qsTr("Reсent")
                category: DialerArea.Recent
                current: root.currentCategory === category
                onChosen: root.currentCategory = category
            }
        }

        BoundLoader {
            id: content
            objectName: "content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.currentCategory === DialerArea.Dialer ? keypad_view : recent_view
        }

        Text {
            id: status_text
            objectName: "statusText"
            Layout.fillWidth: true
            text: sip_call_controller.statusStr
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: Style.textColor
            font.family: Fonts.circle.name
            font.pixelSize: 16
        }
    }

    // Made on first use: most dialers never ask it, and it is a good part of a dialer's opening cost.
    QtObject {
        id: call_resent_number_dialog

        property AlertDialog dialog: null

        function open() {
            const self = call_resent_number_dialog
            if (!self.dialog)
                self.dialog = call_question.createObject(root) as AlertDialog
            self.dialog.open()
        }
    }

    Component {
        id: call_question

        AlertDialog {
            objectName: "callQuestion"
            minWidth: root.width
            title: qsTr("Call number?")
            message: qsTr("Call") + " " + root.currentNumber
            messageTextFormat: Text.PlainText
            standardButtons: Dialog.Yes | Dialog.No
            onAccepted: {
                root.currentCategory = DialerArea.Dialer
                sip_call_controller.call(root.currentNumber)
            }
        }
    }

    Component {
        id: keypad_view

        FocusScope {
            id: keypad
            objectName: "keypad"

            readonly property int recordsButtonWidth: 80
            readonly property int callButtonSize: 48
            readonly property bool callPossible: sip_call_controller.callButtonEnabled && root.currentNumber !== ""
            readonly property var buttonData: [
                { title: "1", desc: "", id: 0x01, onlyTitle: false },
                { title: "2", desc: "ABC", id: 0x02, onlyTitle: false },
                { title: "3", desc: "DEF", id: 0x03, onlyTitle: false },
                { title: "4", desc: "GHI", id: 0x04, onlyTitle: false },
                { title: "5", desc: "JKL", id: 0x05, onlyTitle: false },
                { title: "6", desc: "MNO", id: 0x06, onlyTitle: false },
                { title: "7", desc: "PQRS", id: 0x07, onlyTitle: false },
                { title: "8", desc: "TUV", id: 0x08, onlyTitle: false },
                { title: "9", desc: "WXZY", id: 0x09, onlyTitle: false },
                { title: "*", desc: "", id: 0x10, onlyTitle: false },
                { title: "0", desc: "", id: 0x00, onlyTitle: false },
                { title: "#", desc: "", id: 0x11, onlyTitle: false },
                { title: sip_addr_field.text.length > 0 ? "<" : "R", desc: "", id: 0x12, onlyTitle: true },
                { title: "+", desc: "", id: 0x13, onlyTitle: true },
                { title: "C", desc: "", id: 0x14, onlyTitle: true }
            ]

            function eraseLast() {
                if (sip_addr_field.text.length > 0)
                    sip_addr_field.text = sip_addr_field.text.slice(0, -1)
            }

            function buttonPressed(code) {
                if (code === 0x12) {
                    if (sip_addr_field.text.length > 0) {
                        eraseLast()
                        return
                    }
                    // Redial: the number is in hand and called, the field stays empty.
                    const last = QmlBridge.getLastCalledNumber()
                    if (last === "")
                        return
                    root.currentNumber = last
                    sip_call_controller.call(last)
                } else if (code === 0x14) {
                    sip_addr_field.text = ""
                } else {
                    const entry = buttonData.find(e => e.id === code)
                    if (entry)
                        sip_addr_field.text += entry.title
                }
            }

            focus: true
            Component.onCompleted: {
                sip_addr_field.text = root.currentNumber
                forceActiveFocus()
            }

            Keys.onPressed: event => {
                if (sip_addr_field.activeFocus)
                    return
                if (event.key === Qt.Key_Backspace) {
                    eraseLast()
                    event.accepted = true
                } else if (root.keysToStr[event.key] !== undefined) {
                    sip_addr_field.text += root.keysToStr[event.key]
                    event.accepted = true
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: root.degaultMargin

                CommonTextField {
                    id: sip_addr_field
                    objectName: "numberField"
                    Layout.fillWidth: true
                    color: Style.highlightedTextColor
                    font.family: Fonts.circle.name
                    font.pixelSize: 22
                    // Only digits and "+" survive an edit in the field itself.
                    onTextEdited: {
                        const filtered = text.replace(/[^0-9+]/g, "")
                        if (filtered !== text)
                            text = filtered
                    }
                    onTextChanged: root.currentNumber = text
                }

                GridLayout {
                    objectName: "keyGrid"
                    Layout.fillWidth: true
                    columns: 3
                    rowSpacing: root.degaultMargin
                    columnSpacing: root.degaultMargin

                    Repeater {
                        model: keypad.buttonData.length

                        DialerButton {
                            required property int index
                            readonly property var entry: keypad.buttonData[index]
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            title: entry.title
                            desc: entry.desc
                            onlyTitle: entry.onlyTitle
                            buttonId: entry.id
                            onTapped: keypad.buttonPressed(buttonId)
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    CommonButton {
                        objectName: "recordsButton"
                        visible: root.visibleRecordsButton
                        Layout.preferredWidth: keypad.recordsButtonWidth
                        Layout.preferredHeight: keypad.callButtonSize
                        text: qsTr("Records")
                        enabled: QmlBridge.audioLogsShareEnable
                        onClicked: root.audioLogsFolderRequested()
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }

                    Item {
                        objectName: "callGroup"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: keypad.callButtonSize

                        SipCallButton {
                            objectName: "callSquare"
                            visible: !sip_call_controller.hangupButtonEnabled
                            call: true
                            active: keypad.callPossible
                            onPressed: sip_call_controller.call(root.currentNumber)
                        }

                        SipCallButton {
                            objectName: "hangupSquare"
                            visible: sip_call_controller.hangupButtonEnabled
                            call: false
                            active: true
                            onPressed: sip_call_controller.hangup()
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }

                    Item {
                        visible: root.visibleRecordsButton
                        Layout.preferredWidth: keypad.recordsButtonWidth
                    }
                }

                Item {
                    Layout.fillHeight: true
                }
            }
        }
    }

    Component {
        id: recent_view

        Rectangle {
            objectName: "recentList"
            color: Style.backgroundColor
            border.width: 1
            border.color: Style.settingsMenuBackgroundColor

            ListView {
                id: list
                objectName: "recentListView"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: QmlBridge.sipNumbers

                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                }

                delegate: Rectangle {
                    id: row

                    required property var modelData
                    readonly property string number: modelData.number ?? ""

                    width: ListView.view.width
                    height: 44
                    color: rowArea.pressed ? Qt.darker(Style.backgroundColor) : Style.backgroundColor

                    MouseArea {
                        id: rowArea
                        objectName: "rowArea"
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: mouse => {
                            if (mouse.button === Qt.RightButton) {
                                menu.show()
                                return
                            }
                            root.currentNumber = row.number
                            call_resent_number_dialog.open()
                        }
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: root.degaultMargin
                        spacing: 0

                        Text {
                            objectName: "number"
                            Layout.maximumWidth: row.width / 2
                            Layout.fillHeight: true
                            text: row.number
                            textFormat: Text.PlainText
                            color: Style.highlightedTextColor
                            font.pixelSize: 14
                            fontSizeMode: Text.Fit
                            verticalAlignment: Text.AlignVCenter
                        }

                        TextField {
                            objectName: "comment"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            padding: 0
                            text: row.modelData.comment ?? ""
                            color: Style.textColor
                            selectionColor: Qt.lighter(Style.settingTextColor)
                            selectByMouse: true
                            placeholderText: qsTr("Comment")
                            placeholderTextColor: Qt.darker(Style.textColor)
                            background: Rectangle {
                                color: row.color
                            }
                            onEditingFinished: QmlBridge.changeSipNumberComment(row.number, text)
                        }
                    }

                    AbonentSettingsMenu {
                        id: menu
                        objectName: "rowMenu"
                        itemWidth: 200
                        itemHeight: 30
                        showFromCenter: true

                        Action {
                            text: qsTr("Remove")
                            onTriggered: QmlBridge.removeSipNumber(row.number)
                        }
                    }
                }
            }
        }
    }
}
