pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// One DECT controller of a DECT board: its type, the P key that switches it on and off, its identity
// and the keys 1 to 4 and R showing their LEDs. Device lists are written back whole.
Item {
    id: root

    required property var deviceObj
    required property int numOfBoard
    property int dectContrNum: 0
    readonly property var device: root.deviceObj
    readonly property bool isOn: root.entry(root.device ? root.device.dectCtrlState : undefined) === true
    readonly property string ctrlId: {
        const id = root.entry(root.device ? root.device.dectCtrlId : undefined)
        return id === undefined || id === null ? "" : String(id)
    }
    // The type shown by the selector (DECT_536 0, DECT_536N 1, DECT_536N2 2); 0 when it shows none.
    readonly property int ctrlType: {
        const entry = typeSelector.currentIndex >= 0 ? typeSelector.model[typeSelector.currentIndex] : undefined
        return entry && entry.number >= 0 && entry.number <= 2 ? entry.number : 0
    }
    // The keys follow the device's type: a value read at creation keeps the rows' layout settled.
    readonly property bool singleKey: {
        const type = root.entry(root.device ? root.device.dectCtrlType : undefined)
        return type === undefined || Number(type) === 0
    }
    readonly property int buttonRelease: 0
    readonly property int buttonPress: 1
    readonly property int unitAppear: 2
    readonly property int unitDisappear: 3

    function entry(list) {
        const row = list ? list[root.numOfBoard] : undefined
        return row ? row[root.dectContrNum] : undefined
    }

    function ledColour(led) {
        const leds = root.entry(root.device ? root.device.dectButtonLeds : undefined)
        return leds && leds[led] !== undefined ? leds[led] : "grey"
    }

    // A copy of a board x controller list with one entry replaced; missing entries become fill.
    function withEntry(list, value, fill) {
        const out = []
        const boards = Math.max(list ? list.length : 0, root.numOfBoard + 1)
        for (let b = 0; b < boards; ++b) {
            const src = list && list[b] ? list[b] : []
            const width = Math.max(src.length, b === root.numOfBoard ? root.dectContrNum + 1 : 0)
            const row = []
            for (let c = 0; c < width; ++c)
                row.push(c < src.length && src[c] !== undefined ? src[c] : fill)
            out.push(row)
        }
        out[root.numOfBoard][root.dectContrNum] = value
        return out
    }

    function syncSelector() {
        const type = root.entry(root.device ? root.device.dectCtrlType : undefined)
        if (type === undefined)
            return
        const index = typeSelector.indexOfValue(Number(type))
        if (index >= 0)
            typeSelector.currentIndex = index
    }

    function chooseType(number) {
        root.device.dectCtrlType = root.withEntry(root.device.dectCtrlType, number, 0)
        root.device.dectTypeModify(root.numOfBoard, root.dectContrNum, number)
    }

    function togglePower() {
        const on = !root.isOn
        const type = root.ctrlType
        root.device.dectCtrlState = root.withEntry(root.device.dectCtrlState, on, false)
        root.device.dectCtrlStateModify(root.numOfBoard, root.dectContrNum, on)
        const id = root.ctrlId
        if (on) {
            root.device.screenDect536NCtrlAction(root.unitAppear, root.numOfBoard, root.dectContrNum, type, id)
            root.device.dectIdModify(root.numOfBoard, root.dectContrNum, id)
        } else {
            root.device.screenDect536NCtrlAction(root.unitDisappear, root.numOfBoard, root.dectContrNum, type, id)
        }
    }

    function sendKey(code, keyNumber) {
        root.device.screenDect536NCtrlAction(code, root.numOfBoard, root.dectContrNum, keyNumber, root.ctrlId)
    }

    function storeId(text) {
        root.device.dectCtrlId = root.withEntry(root.device.dectCtrlId, text, "")
    }

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Component.onCompleted: root.syncSelector()

    Connections {
        target: root.device
        ignoreUnknownSignals: true

        function onDectCtrlTypeChanged() {
            root.syncSelector()
        }
    }

    component DectKey: ToolButton {
        id: key

        required property int keyNumber
        required property int led

        implicitWidth: 20
        implicitHeight: 30
        Layout.preferredWidth: 20
        Layout.preferredHeight: 30
        padding: 0

        background: Rectangle {
            objectName: "background"
            radius: 2
            color: root.ledColour(key.led)
        }

        onPressed: root.sendKey(root.buttonPress, key.keyNumber)
        onReleased: root.sendKey(root.buttonRelease, key.keyNumber)
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 1
            Layout.margins: 5

            CommonLabel {
                objectName: "number"
                Layout.preferredHeight: 30
                verticalAlignment: Text.AlignVCenter
                text: String(root.dectContrNum + 1)
            }

            SettingComboBox {
                id: typeSelector
                objectName: "typeSelector"
                Layout.alignment: Qt.AlignTop
                Layout.minimumWidth: 80
                Layout.fillWidth: true
                font.pixelSize: 10
                model: CrvCommonUi.EnumConvert.getAllDectCtrlTypes()
                textRole: "string"
                valueRole: "number"
                displayText: typeSelector.currentText.substring(2)
                enabled: !(root.device && root.device.deviceStarted)

                onActivated: index => root.chooseType(typeSelector.model[index].number)
            }

            ToolButton {
                objectName: "powerKey"
                implicitWidth: 20
                implicitHeight: 30
                Layout.preferredWidth: 20
                Layout.preferredHeight: 30
                padding: 0
                text: "P"

                background: Rectangle {
                    objectName: "background"
                    radius: 2
                    color: root.isOn ? "white" : "grey"
                }

                onClicked: root.togglePower()
            }

            DectKey {
                objectName: "key1"
                keyNumber: 0
                led: 0
                text: root.singleKey ? "G" : "1"
            }

            Item {
                Layout.fillWidth: true
            }

            DectKey {
                objectName: "key2"
                Layout.alignment: Qt.AlignRight
                keyNumber: 1
                led: 1
                text: "2"
                opacity: root.singleKey ? 0 : 1
                enabled: !root.singleKey
            }

            DectKey {
                objectName: "keyR"
                Layout.alignment: Qt.AlignRight
                keyNumber: 4
                led: 1
                text: "R"
                opacity: root.singleKey ? 0 : 1
                enabled: !root.singleKey
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 1
            Layout.topMargin: 0
            Layout.bottomMargin: 5
            Layout.leftMargin: 5
            Layout.rightMargin: 5

            SettingTextField {
                id: idField
                objectName: "idField"
                Layout.minimumWidth: 118
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                maximumLength: 10
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9A-Fa-f]+/
                }
                readOnly: root.isOn
                text: root.ctrlId

                onEditingFinished: {
                    if (idField.acceptableInput && idField.text !== root.ctrlId)
                        root.storeId(idField.text)
                }
            }

            DectKey {
                objectName: "key3"
                keyNumber: 2
                led: 2
                text: "3"
                visible: !root.singleKey
            }

            DectKey {
                objectName: "key4"
                keyNumber: 3
                led: 3
                text: "4"
                visible: !root.singleKey
            }
        }
    }
}
