pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import corvane_common.gui as CrvCommonUi
import desktop.gui

// Turns one row of the settings row list (a group of `QmlBridge.settings.rows`) into a caption and
// a value display or editor, chosen by its editor. Each delegate takes the roles it shows as typed
// required properties, which follow the list. Edits go to the list by key, which checks them; a
// refused one leaves the editor showing the row's value again. Labels are the catalogue's source
// texts, looked up here so that a re-translation reaches rows already made.
DelegateChooser {
    id: chooser

    required property SettingsListModel rows
    property int itemWidth: 0
    property int chooserWidth: itemWidth
    // Between a chooser's caption and its list.
    property int chooserSpacing: 0
    // Every editor disabled and read-only (the settings are being reloaded).
    property bool allDisabled: false

    role: "editor"

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.Label

        Column {
            id: labelRow

            required property string key
            required property string label
            required property string value

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", labelRow.label)
            }
            Label {
                objectName: "value"
                text: labelRow.value
                font.pixelSize: Style.settingTextPixelSize
                font.family: Fonts.circle.name
                color: Style.settingTextColor
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.TextAreaReadOnly

        Column {
            id: areaRow

            required property string key
            required property string label
            required property string value

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", areaRow.label)
            }
            TextArea {
                objectName: "value"
                width: chooser.itemWidth
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WordWrap
                padding: 0
                text: areaRow.value
                font.pixelSize: Style.settingTextPixelSize
                font.family: Fonts.circle.name
                color: Style.settingTextColor
                selectionColor: Qt.lighter(Style.settingTextColor)
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.TextFieldString

        Column {
            id: stringRow

            required property string key
            required property string label
            required property string value
            required property bool rowEnabled
            required property bool rowVisible
            readonly property bool editable: !chooser.allDisabled && rowEnabled

            // A refused or reshaped text is replaced by the row's value.
            function write() {
                if (!chooser.rows.setValue(key, stringField.text) || stringField.text !== value)
                    stringField.text = value
            }

            onValueChanged: if (stringField.text !== value) stringField.text = value

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", stringRow.label)
                visible: stringRow.rowVisible
            }
            CommonTextField {
                id: stringField
                objectName: "field"
                implicitWidth: chooser.itemWidth
                visible: stringRow.rowVisible
                enabled: stringRow.editable
                readOnly: !stringRow.editable
                color: stringRow.editable ? Style.settingTextColor : Style.readOnlySettingTextColor
                Component.onCompleted: text = stringRow.value
                onTextChanged: if (text !== stringRow.value) stringRow.write()
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.TextFieldInt

        ColumnLayout {
            id: intRow

            required property string key
            required property string label
            required property int value
            required property bool rowEnabled
            required property bool rowVisible
            required property string notice
            readonly property bool editable: !chooser.allDisabled && rowEnabled

            // An emptied field writes nothing: the row keeps its number.
            function write() {
                if (intField.text === "")
                    return
                if (!chooser.rows.setValue(key, parseInt(intField.text, 10)) || intField.text !== String(value))
                    intField.text = String(value)
            }

            onValueChanged: if (intField.text !== String(value)) intField.text = String(value)

            width: chooser.itemWidth

            SettingLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", intRow.label)
                visible: intRow.rowVisible
            }
            SettingLabel {
                objectName: "notice"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Style.validationColor
                text: intRow.notice
                visible: text !== ""
            }
            CommonTextField {
                id: intField
                objectName: "field"
                implicitWidth: chooser.itemWidth
                visible: intRow.rowVisible
                enabled: intRow.editable
                readOnly: !intRow.editable
                color: intRow.editable ? Style.settingTextColor : Style.readOnlySettingTextColor
                borderColor: intRow.notice !== "" ? Style.validationColor : Style.settingsMenuBackgroundColor
                validator: IntValidator {
                    bottom: 0
                }
                Component.onCompleted: text = String(intRow.value)
                onTextChanged: {
                    const compact = text.replace(/\s+/g, "")
                    if (compact !== text)
                        text = compact
                    else if (text !== "" && text !== String(intRow.value))
                        intRow.write()
                }
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.CheckBox

        RowLayout {
            id: checkRow

            required property string key
            required property string label
            required property bool value
            required property bool rowEnabled
            required property bool rowVisible

            width: chooser.itemWidth
            spacing: 8

            CheckBox {
                id: box
                objectName: "checkBox"
                padding: 0
                visible: checkRow.rowVisible
                enabled: !chooser.allDisabled && checkRow.rowEnabled
                checked: checkRow.value
                palette.base: Qt.lighter(Style.cellRegularBackgroundColor, 1.5)
                palette.light: Qt.lighter(Style.cellRegularBackgroundColor, 1.5)
                palette.text: Style.settingTextColor
                palette.mid: Style.settingsMenuBackgroundColor
                // The palette above holds in every state, so a disabled box is told apart by its paleness.
                opacity: enabled ? 1 : 0.4
                onCheckedChanged: if (checked !== checkRow.value) chooser.rows.setValue(checkRow.key, checked)
            }
            SettingLabel {
                objectName: "checkLabel"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: box.enabled ? Style.labelColor : Style.disabledLabelColor
                text: qsTranslate("SettingsWindowArea", checkRow.label)
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.Spacer

        Item {
            id: spacer

            required property string key
            required property bool rowVisible

            width: chooser.itemWidth
            height: 10
            visible: spacer.rowVisible
        }
    }

    // A drop-down list over one of the screen's lists, named by the row's choices: the entries'
    // shown text and value keys, and the entry taken when several have the row's value. The language
    // and the dialer window's behaviour are read as the list is made and on a choice: a change while
    // shown is not followed.
    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.Chooser

        Column {
            id: chooserRow

            required property string key
            required property string label
            required property var value
            required property bool rowVisible
            required property string choices
            readonly property bool devices: choices === "inputDevices" || choices === "outputDevices"
            readonly property bool readOnce: choices === "languages" || choices === "windowBehaviors"
            readonly property string valueKey: devices ? "name" : "number"

            // Index of the first (or, for devices and languages, last) entry with the row's value; 0 when
            // none has it.
            function entryIndex(entries, value) {
                let found = -1
                for (let i = 0; i < entries.length; ++i) {
                    if (entries[i][valueKey] === value) {
                        found = i
                        if (!devices && choices !== "languages")
                            break
                    }
                }
                return found < 0 ? 0 : found
            }

            objectName: choices === "noiseReductionLevels" ? "noiseReductionColumn" : ""
            visible: rowVisible
            spacing: chooser.chooserSpacing

            SettingLabel {
                text: qsTranslate("SettingsWindowArea", chooserRow.label)
            }
            SettingComboBox {
                objectName: ({
                    languages: "languageChooser",
                    windowBehaviors: "dialerWindowBehaviorChooser",
                    inputDevices: "captureDeviceChooser",
                    outputDevices: "playbackDeviceChooser",
                    noiseReductionLevels: "noiseReductionChooser",
                    streamingProtocols: "streamingProtocolChooser"
                })[chooserRow.choices] ?? ""
                width: chooser.chooserWidth
                textRole: chooserRow.devices ? "name" : "string"
                model: {
                    switch (chooserRow.choices) {
                    case "languages":
                        return CrvCommonUi.EnumConvert.allLanguages
                    case "windowBehaviors":
                        return CrvCommonUi.EnumConvert.allWindowBehaviors
                    case "inputDevices":
                        return QmlBridge.getInputAudioDevices()
                    case "outputDevices":
                        return QmlBridge.getOutputAudioDevices()
                    case "noiseReductionLevels":
                        return CrvCommonUi.EnumConvert.allNoiseReductionLevels
                    case "streamingProtocols":
                        return CrvCommonUi.EnumConvert.allStreamingProtocols
                    }
                    return []
                }
                shownValue: chooserRow.value
                currentIndex: chooserRow.entryIndex(model, shownValue)
                onActivated: index => {
                    const value = model[index][chooserRow.valueKey]
                    if (chooserRow.readOnce)
                        shownValue = value
                    chooser.rows.setValue(chooserRow.key, value)
                }
                // Ends the binding above where the value is read once.
                Component.onCompleted: if (chooserRow.readOnce) shownValue = chooserRow.value
            }
        }
    }
}
