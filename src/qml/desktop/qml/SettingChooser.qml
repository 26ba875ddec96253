pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import desktop.gui

// Turns one settings row element (label, enabled, visible, settingsObject, settingField, type and,
// for integer rows, settingValidationField) into a caption and a value display or editor. The row
// edits the named property of the live object; nothing is copied. Labels are the settings screen's
// untranslated texts, looked up here so that a re-translation reaches rows already made.
DelegateChooser {
    id: chooser

    property int itemWidth: 0
    // Every editor disabled and read-only (the settings are being reloaded).
    property bool allDisabled: false

    role: "type"

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.Label

        Column {
            id: labelRow

            required property var model

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", labelRow.model.label)
            }
            Label {
                objectName: "value"
                text: labelRow.model.settingsObject[labelRow.model.settingField]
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

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", areaRow.model.label)
            }
            TextArea {
                objectName: "value"
                width: chooser.itemWidth
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WordWrap
                padding: 0
                text: areaRow.model.settingsObject[areaRow.model.settingField]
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
            readonly property bool editable: !chooser.allDisabled && model.enabled

            SettingLabel {
                width: chooser.itemWidth
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", stringRow.model.label)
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
                text: stringRow.model.settingsObject[stringRow.model.settingField]

                // Deferred, so that several edits of one event give one write and the two
                // directions form no binding loop; a refused text comes back through the binding above.
                Binding {
                    target: stringRow.model.settingsObject
                    property: stringRow.model.settingField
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
            readonly property bool editable: !chooser.allDisabled && model.enabled
            readonly property string notice: model.settingValidationField
                                             ? model.settingsObject[model.settingValidationField] : ""

            width: chooser.itemWidth

            SettingLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTranslate("SettingsWindowArea", intRow.model.label)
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
                    value: String(intRow.model.settingsObject[intRow.model.settingField])
                    delayed: true
                    restoreMode: Binding.RestoreNone
                }
                // An emptied field writes nothing: the property keeps its number.
                Binding {
                    target: intRow.model.settingsObject
                    property: intRow.model.settingField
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

            width: chooser.itemWidth
            spacing: 8

            CheckBox {
                id: box
                objectName: "checkBox"
                padding: 0
                visible: checkRow.model.visible
                enabled: !chooser.allDisabled && checkRow.model.enabled
                checked: checkRow.model.settingsObject[checkRow.model.settingField]
                palette.base: Qt.lighter(Style.cellRegularBackgroundColor, 1.5)
                palette.light: Qt.lighter(Style.cellRegularBackgroundColor, 1.5)
                palette.text: Style.settingTextColor
                palette.mid: Style.settingsMenuBackgroundColor
                // The palette above holds in every state, so a disabled box is told apart by its paleness.
                opacity: enabled ? 1 : 0.4

                Binding {
                    target: checkRow.model.settingsObject
                    property: checkRow.model.settingField
                    value: box.checked
                    restoreMode: Binding.RestoreNone
                }
            }
            SettingLabel {
                objectName: "checkLabel"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: box.enabled ? Style.labelColor : Style.disabledLabelColor
                text: qsTranslate("SettingsWindowArea", checkRow.model.label)
            }
        }
    }

    DelegateChoice {
        roleValue: SettingsWindowArea.SettingType.Spacer

        Item {
            id: spacer

            required property var model

            width: chooser.itemWidth
            height: 10
            visible: spacer.model.visible
        }
    }
}
