pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import desktop.gui

// Turns one row of the settings row list (`QmlBridge.settings.rows`) into a caption and a value
// display or editor, chosen by its editor. Edits are written to the row's value role, which checks
// them; a refused value is reported back and shown again. Labels are the catalogue's source texts,
// looked up here so that a re-translation reaches rows already made. The live roles (value,
// enabled, visible, notice) are read through `model`, whose properties follow every change of them.
DelegateChooser {
    id: chooser

    property int itemWidth: 0
    // Every editor disabled and read-only (the settings are being reloaded).
    property bool allDisabled: false

    role: "editor"

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.Label

        Column {
            id: labelRow

            required property var model
            required property string key
            required property string label

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", labelRow.label)
            }
            Label {
                objectName: "value"
                text: labelRow.model.value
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

            required property var model
            required property string key
            required property string label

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
                text: areaRow.model.value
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

            required property var model
            required property string key
            required property string label
            readonly property bool editable: !chooser.allDisabled && model.enabled

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", stringRow.label)
                visible: stringRow.model.visible
            }
            CommonTextField {
                id: stringField
                objectName: "field"
                implicitWidth: chooser.itemWidth
                visible: stringRow.model.visible
                enabled: stringRow.editable
                readOnly: !stringRow.editable
                color: stringRow.editable ? Style.settingTextColor : Style.readOnlySettingTextColor
                text: stringRow.model.value

                // Deferred, so that several edits of one event give one write and the two
                // directions form no binding loop; a refused text comes back through the binding above.
                Binding {
                    target: stringRow.model
                    property: "value"
                    value: stringField.text
                    delayed: true
                    restoreMode: Binding.RestoreNone
                }
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.TextFieldInt

        ColumnLayout {
            id: intRow

            required property var model
            required property string key
            required property string label
            readonly property bool editable: !chooser.allDisabled && model.enabled
            readonly property string notice: model.notice

            width: chooser.itemWidth

            SettingLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", intRow.label)
                visible: intRow.model.visible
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
                visible: intRow.model.visible
                enabled: intRow.editable
                readOnly: !intRow.editable
                color: intRow.editable ? Style.settingTextColor : Style.readOnlySettingTextColor
                borderColor: intRow.notice !== "" ? Style.validationColor : Style.settingsMenuBackgroundColor
                validator: IntValidator {
                    bottom: 0
                }
                onTextChanged: {
                    const compact = text.replace(/\s+/g, "")
                    if (compact !== text)
                        text = compact
                }

                Binding on text {
                    value: String(intRow.model.value)
                    delayed: true
                    restoreMode: Binding.RestoreNone
                }
                // An emptied field writes nothing: the row keeps its number.
                Binding {
                    target: intRow.model
                    property: "value"
                    value: parseInt(intField.text, 10)
                    when: intField.text !== ""
                    delayed: true
                    restoreMode: Binding.RestoreNone
                }
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.CheckBox

        RowLayout {
            id: checkRow

            required property var model
            required property string key
            required property string label

            width: chooser.itemWidth
            spacing: 8

            CheckBox {
                id: box
                objectName: "checkBox"
                padding: 0
                visible: checkRow.model.visible
                enabled: !chooser.allDisabled && checkRow.model.enabled
                checked: checkRow.model.value
                palette.base: Qt.lighter(Style.cellRegularBackgroundColor, 1.5)
                palette.light: Qt.lighter(Style.cellRegularBackgroundColor, 1.5)
                palette.text: Style.settingTextColor
                palette.mid: Style.settingsMenuBackgroundColor
                // The palette above holds in every state, so a disabled box is told apart by its paleness.
                opacity: enabled ? 1 : 0.4

                Binding {
                    target: checkRow.model
                    property: "value"
                    value: box.checked
                    restoreMode: Binding.RestoreNone
                }
            }
            SettingLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", checkRow.label)
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.Spacer

        Item {
            id: spacer

            required property var model
            required property string key

            width: chooser.itemWidth
            height: 10
            visible: spacer.model.visible
        }
    }
}
