pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import corvane_common.gui

// Authorisation and password change: collects the input, checks it locally and emits it; the host
// answers with closeDialog() or showError(). The modal dialog sits centred on the window's overlay.
Item {
    id: root

    anchors.fill: parent

    property bool passwordPolicyShowLastLiteral: false
    property bool passwordPolicyHideLiterals: false
    property int passwordMaskDelay: 250
    property color popupBackgroundColor: Style.pageBackgroundColor
    property color popupBorderColor: Style.pageBorderColor
    property color textColor: Style.palette.text
    property color commonButtonColor: Style.palette.button
    property color commonButtonBorderColor: Style.palette.mid
    property color labelColor: Style.palette.windowText
    // The host's word that a server link is up: only a server can check the password.
    required property bool connectedToServer

    property bool needAuthorization: false
    property string userlogin: ""
    property string passwordCharacter: "*"
    property string exceptionDetail: ""
    // Apply found no server; the notice goes when a link comes up or the dialog closes.
    property bool noServerNotice: false
    readonly property bool authorizInputValid: login_field.is_not_empty && old_pass_field.is_not_empty
    readonly property bool inputValid: old_pass_field.is_not_empty && new_pass_field.is_not_empty
                                       && confirm_pass_field.is_not_empty

    signal sendLoginAndPassToServer(string login, string password)
    signal sendNewPasswordToServer(string login, string new_pass, string old_pass)
    signal userCloseDialog()

    onConnectedToServerChanged: {
        if (connectedToServer)
            noServerNotice = false
    }

    function needUserAuthorization(usr_login, title) {
        if (!passwordPolicyHideLiterals)
            login_field.text = usr_login
        needAuthorization = true
        focusFirstEmptyField()
        pasword_change_dialog.open()
    }

    function changePassword(usr_login, title) {
        clearInput()
        needAuthorization = false
        userlogin = usr_login
        focusFirstEmptyField()
        pasword_change_dialog.open()
    }

    // A pre-filled login leaves the password to be typed. The field is chosen before the popup opens,
    // so keys typed at once reach it; after the open it takes the active focus as well.
    function focusFirstEmptyField() {
        const first = needAuthorization && !login_field.is_not_empty ? login_field : old_pass_field
        first.focus = true
        if (pasword_change_dialog.opened)
            first.forceActiveFocus()
    }

    function showError(error_msg) {
        exceptionDetail = error_msg
    }

    // The dialog's closed handler emits userCloseDialog and empties the input.
    function closeDialog() {
        if (pasword_change_dialog.visible)
            pasword_change_dialog.close()
        else
            clearInput()
    }

    function clearInput() {
        login_field.clear()
        old_pass_field.clear()
        new_pass_field.clear()
        confirm_pass_field.clear()
        exceptionDetail = ""
        noServerNotice = false
    }

    // The two comparisons concern password change only: in authorisation mode the change fields are
    // hidden and may still hold an earlier attempt. Without a server nothing is sent: the error line
    // keeps what it says and the notice tells why.
    function apply() {
        if (!apply_button.enabled)
            return
        if (!needAuthorization) {
            if (old_pass_field.text === new_pass_field.text) {
                exceptionDetail = qsTr("The new password is the same as the old one!")
                return
            }
            if (new_pass_field.text !== confirm_pass_field.text) {
                exceptionDetail = qsTr("Passwords do not match!")
                return
            }
        }
        if (!connectedToServer) {
            noServerNotice = true
            return
        }
        if (needAuthorization)
            sendLoginAndPassToServer(login_field.text, old_pass_field.text)
        else
            sendNewPasswordToServer(userlogin, new_pass_field.text, old_pass_field.text)
    }

    // The parts below take the dialog explicitly: an inline component does not see this file's ids.
    component DialogLabel: Label {
        required property var dialog
        color: dialog.textColor
        font.pixelSize: Style.pageLabelPixelSize
    }

    component DialogField: TextField {
        id: dialog_field
        required property var dialog
        readonly property bool is_not_empty: length > 0
        Layout.fillWidth: true
        selectByMouse: true
        font.pixelSize: Style.pageLabelPixelSize
        background: Rectangle {
            implicitWidth: 150
            implicitHeight: 30
            color: dialog_field.dialog.commonButtonColor
            border.color: dialog_field.dialog.commonButtonBorderColor
            radius: 2
            opacity: dialog_field.enabled ? 1 : 0.3
        }
    }

    component PasswordField: DialogField {
        color: dialog.textColor
        passwordCharacter: dialog.passwordCharacter
        echoMode: dialog.passwordPolicyHideLiterals ? TextInput.NoEcho : TextInput.Password
        passwordMaskDelay: dialog.passwordPolicyShowLastLiteral && !dialog.passwordPolicyHideLiterals
                           ? dialog.passwordMaskDelay : 0
    }

    component DialogButton: Button {
        id: dialog_button
        required property var dialog
        Layout.fillWidth: true
        contentItem: Text {
            text: dialog_button.text
            color: dialog_button.dialog.textColor
            opacity: dialog_button.enabled ? 1 : 0.3
            font.pixelSize: Style.pageLabelPixelSize
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            implicitWidth: 100
            implicitHeight: 30
            color: dialog_button.dialog.commonButtonColor
            border.color: dialog_button.dialog.commonButtonBorderColor
            radius: 2
            opacity: dialog_button.enabled ? 1 : 0.3
        }
    }

    Popup {
        id: pasword_change_dialog
        objectName: "pasword_change_dialog"

        anchors.centerIn: Overlay.overlay
        width: root.needAuthorization ? 260 : 360
        height: (root.needAuthorization ? 200 : 220) + (root.passwordPolicyHideLiterals ? 20 : 0)
        modal: true
        dim: true
        focus: true
        closePolicy: Popup.CloseOnEscape
                     | (login_field.is_not_empty || old_pass_field.is_not_empty || new_pass_field.is_not_empty
                        ? Popup.NoAutoClose : Popup.CloseOnPressOutside)

        background: Rectangle {
            objectName: "dialogBackground"
            color: root.popupBackgroundColor
            border.width: 1
            border.color: root.popupBorderColor
            radius: 2
        }

        onOpened: root.focusFirstEmptyField()
        onClosed: {
            root.userCloseDialog()
            root.clearInput()
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 6
            Keys.onReturnPressed: root.apply()
            Keys.onEnterPressed: root.apply()

            DialogLabel {
                dialog: root
                objectName: "hideLiteralsNotice"
                Layout.alignment: Qt.AlignHCenter
                visible: root.passwordPolicyHideLiterals
                text: qsTr("Literal hiding mode is enabled!")
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                rowSpacing: 5
                columnSpacing: 8

                DialogLabel {
                    dialog: root
                    visible: root.needAuthorization
                    text: qsTr("Login")
                }
                DialogField {
                    id: login_field
                    dialog: root
                    objectName: "login_field"
                    visible: root.needAuthorization
                    color: root.labelColor
                }
                DialogLabel {
                    dialog: root
                    objectName: "oldPassLabel"
                    text: root.needAuthorization ? qsTr("Password") : qsTr("Old password")
                }
                PasswordField {
                    id: old_pass_field
                    dialog: root
                    objectName: "old_pass_field"
                }
                DialogLabel {
                    dialog: root
                    visible: !root.needAuthorization
                    text: qsTr("New password")
                }
                PasswordField {
                    id: new_pass_field
                    dialog: root
                    objectName: "new_pass_field"
                    visible: !root.needAuthorization
                }
                DialogLabel {
                    dialog: root
                    visible: !root.needAuthorization
                    text: qsTr("Confirm new pasword")
                }
                PasswordField {
                    id: confirm_pass_field
                    dialog: root
                    objectName: "confirm_pass_field"
                    visible: !root.needAuthorization
                }
            }

            DialogLabel {
                dialog: root
                objectName: "noServerNotice"
                Layout.fillWidth: true
                visible: root.noServerNotice
                text: qsTr("The password cannot be checked while no server is connected.")
                color: "red"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            // The server's text is shown as plain text: no markup, no image fetched.
            Label {
                id: error_line
                objectName: "errorLine"
                Layout.fillWidth: true
                text: root.exceptionDetail
                textFormat: Text.PlainText
                color: "red"
                font.pixelSize: Style.pageLabelPixelSize
                elide: Text.ElideRight
                maximumLineCount: 1
                wrapMode: Text.NoWrap

                HoverHandler {
                    id: error_hover
                }
                ToolTip {
                    id: error_tip
                    objectName: "errorToolTip"
                    visible: error_hover.hovered && root.exceptionDetail.length > 0
                    text: root.exceptionDetail
                    contentItem: Text {
                        text: error_tip.text
                        textFormat: Text.PlainText
                        color: error_tip.palette.toolTipText
                        font: error_tip.font
                        wrapMode: Text.Wrap
                    }
                }
            }

            Item {
                Layout.fillHeight: true
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                DialogButton {
                    id: apply_button
                    dialog: root
                    objectName: "applyButton"
                    text: qsTr("Apply")
                    enabled: root.needAuthorization ? root.authorizInputValid : root.inputValid
                    onClicked: root.apply()
                }
                DialogButton {
                    dialog: root
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    onClicked: pasword_change_dialog.close()
                }
            }
        }
    }
}
