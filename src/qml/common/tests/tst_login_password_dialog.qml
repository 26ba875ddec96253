import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: dialogComponent
        CrvCommonUi.LoginPasswordDialogWindow {
            connectedToServer: true
        }
    }

    CrvTestCase {
        id: test
        name: "LoginPasswordDialog"

        property var dlg: null
        property var popup: null
        property var events: []

        function setUp() {
            dlg = createTemporaryObject(dialogComponent, host)
            popup = findChild(dlg, "pasword_change_dialog")
            events = []
            dlg.sendLoginAndPassToServer.connect((l, p) => events.push(["login", l, p]))
            dlg.sendNewPasswordToServer.connect((l, n, o) => events.push(["change", l, n, o]))
            // Records what the fields held when the close was announced.
            dlg.userCloseDialog.connect(() => events.push(["close", field("login_field").text,
                field("old_pass_field").text, field("confirm_pass_field").text, dlg.exceptionDetail]))
        }

        function cleanup() {
            TestKit.setLanguage("en_US")
        }

        function field(name) {
            return findChild(popup.contentItem, name)
        }

        function type(text) {
            for (const c of text)
                keyClick(c)
        }

        function openAuth(login) {
            dlg.needUserAuthorization(login, "Enter login and password")
            tryCompare(popup, "opened", true)
        }

        function openChange(login) {
            dlg.changePassword(login, "Change password")
            tryCompare(popup, "opened", true)
        }

        function fillChange(oldPass, newPass, confirm) {
            field("old_pass_field").forceActiveFocus()
            type(oldPass)
            keyClick(Qt.Key_Tab)
            type(newPass)
            keyClick(Qt.Key_Tab)
            type(confirm)
        }

        function test_size_and_focus_data() {
            return [
                { tag: "authorisation", auth: true, hide: false, w: 260, h: 200, focus: "old_pass_field" },
                { tag: "authorisation, no login", auth: true, hide: false, login: "", w: 260, h: 200,
                  focus: "login_field" },
                { tag: "authorisation, hide literals", auth: true, hide: true, w: 260, h: 220, focus: "login_field" },
                { tag: "password change", auth: false, hide: false, w: 360, h: 220, focus: "old_pass_field" },
                { tag: "password change, hide literals", auth: false, hide: true, w: 360, h: 240, focus: "old_pass_field" },
            ]
        }

        function test_size_and_focus(d) {
            dlg.passwordPolicyHideLiterals = d.hide
            if (d.auth)
                openAuth(d.login ?? "operator")
            else
                openChange("operator")
            compare(popup.width, d.w)
            compare(popup.height, d.h)
            tryVerify(() => field(d.focus).activeFocus)
            compare(field("login_field").visible, d.auth)
            compare(field("new_pass_field").visible, !d.auth)
            compare(field("confirm_pass_field").visible, !d.auth)
            compare(findChild(popup.contentItem, "hideLiteralsNotice").visible, d.hide)
            compare(findChild(popup.contentItem, "oldPassLabel").text, d.auth ? "Password" : "Old password")
            // Centred on the window's overlay.
            compare(popup.x + popup.width / 2, host.width / 2)
            compare(popup.y + popup.height / 2, host.height / 2)
        }

        function test_login_sent_by_click_and_by_enter_untrimmed() {
            openAuth("operator")
            compare(field("login_field").text, "operator")
            verify(field("old_pass_field").activeFocus)
            type(" se cret ")
            const apply = findChild(popup.contentItem, "applyButton")
            verify(apply.enabled)
            mouseClick(apply)
            compare(events, [["login", "operator", " se cret "]])
            // No answer yet: a second Apply sends again; the dialog stays open.
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(events.length, 3)
            compare(events[2], ["login", "operator", " se cret "])
            verify(popup.opened)
            dlg.closeDialog()
            compare(events[3][0], "close")
        }

        // Keys typed as soon as the dialog is asked for, without waiting for it to open, land in the
        // first field to fill: the password after a pre-filled login.
        function test_typed_at_once_data() {
            return [
                { tag: "login filled", auth: true, login: "operator", keys: ["pw1"],
                  sent: ["login", "operator", "pw1"] },
                { tag: "no login", auth: true, login: "", keys: ["op", Qt.Key_Tab, "pw2"],
                  sent: ["login", "op", "pw2"] },
                { tag: "password change", auth: false, login: "operator",
                  keys: ["old", Qt.Key_Tab, "new", Qt.Key_Tab, "new"], sent: ["change", "operator", "new", "old"] },
            ]
        }

        function test_typed_at_once(d) {
            if (d.auth)
                dlg.needUserAuthorization(d.login, "Enter login and password")
            else
                dlg.changePassword(d.login, "Change password")
            for (const k of d.keys) {
                if (typeof k === "string")
                    type(k)
                else
                    keyClick(k)
            }
            keyClick(Qt.Key_Return)
            compare(events, [d.sent])
            verify(popup.opened)
            if (d.auth && d.login !== "") {
                compare(field("login_field").text, d.login)
                waitForRendering(popup.contentItem)
                saveScreenshot(popup.background.parent, "login_dialog_password_typed_at_once")
            }
        }

        function test_apply_disabled_while_a_field_is_empty_data() {
            return [
                { tag: "authorisation, no login", auth: true, fill: ["", "pw"] },
                { tag: "authorisation, no password", auth: true, fill: ["op", ""] },
                { tag: "change, no confirmation", auth: false, fill: ["a", "b", ""] },
                { tag: "change, no old password", auth: false, fill: ["", "b", "b"] },
            ]
        }

        function test_apply_disabled_while_a_field_is_empty(d) {
            const apply = findChild(popup.contentItem, "applyButton")
            if (d.auth) {
                openAuth(d.fill[0])
                field("old_pass_field").forceActiveFocus()
                type(d.fill[1])
            } else {
                openChange("op")
                fillChange(d.fill[0], d.fill[1], d.fill[2])
            }
            verify(!apply.enabled)
            keyClick(Qt.Key_Return)
            mouseClick(apply)
            compare(events, [])
            compare(dlg.exceptionDetail, "")
        }

        function test_password_change_checks_data() {
            return [
                { tag: "same as old, confirmation differs", old: "abc", nw: "abc", confirm: "xyz",
                  error: "The new password is the same as the old one!" },
                { tag: "confirmation differs", old: "abc", nw: "new1", confirm: "new2",
                  error: "Passwords do not match!" },
                { tag: "spaces count", old: "abc", nw: "new ", confirm: "new",
                  error: "Passwords do not match!" },
                { tag: "valid", old: "abc", nw: " new ", confirm: " new ", error: "" },
            ]
        }

        function test_password_change_checks(d) {
            openChange("operator")
            fillChange(d.old, d.nw, d.confirm)
            keyClick(Qt.Key_Return)
            compare(dlg.exceptionDetail, d.error)
            compare(events, d.error === "" ? [["change", "operator", d.nw, d.old]] : [])
            verify(popup.opened)
        }

        // Authorisation ignores what the hidden change fields still hold.
        function test_authorisation_ignores_hidden_change_fields() {
            openChange("operator")
            fillChange("pw", "n1", "n2")
            dlg.needUserAuthorization("operator", "Enter login and password")
            compare(field("old_pass_field").text, "pw")
            mouseClick(findChild(popup.contentItem, "applyButton"))
            compare(events, [["login", "operator", "pw"]])
            compare(dlg.exceptionDetail, "")
        }

        function test_reopen_keeps_error_and_password_change_starts_empty() {
            openAuth("operator")
            field("old_pass_field").forceActiveFocus()
            type("pw")
            dlg.showError("Wrong login or password")
            dlg.needUserAuthorization("other", "Enter login and password")
            compare(field("login_field").text, "other")
            compare(field("old_pass_field").text, "pw")
            compare(dlg.exceptionDetail, "Wrong login or password")
            compare(findChild(popup.contentItem, "errorLine").text, "Wrong login or password")
            dlg.changePassword("other", "Change password")
            compare(dlg.userlogin, "other")
            compare(dlg.needAuthorization, false)
            compare(field("old_pass_field").text, "")
            compare(field("login_field").text, "")
            compare(dlg.exceptionDetail, "")
            compare(events, [])
        }

        function test_close_data() {
            return [
                { tag: "cancel", how: "cancel", auth: true, closes: true },
                { tag: "escape", how: "escape", auth: true, closes: true },
                { tag: "closeDialog", how: "host", auth: true, closes: true },
                { tag: "press outside, login filled", how: "outside", auth: true, closes: false },
                { tag: "press outside, only confirmation", how: "outside", auth: false, closes: true },
            ]
        }

        function test_close(d) {
            if (d.auth) {
                openAuth("operator")
                field("old_pass_field").forceActiveFocus()
                type("pw")
            } else {
                openChange("operator")
                field("confirm_pass_field").forceActiveFocus()
                type("c")
            }
            dlg.showError("failed")
            if (d.how === "cancel")
                mouseClick(findChild(popup.contentItem, "cancelButton"))
            else if (d.how === "escape")
                keyClick(Qt.Key_Escape)
            else if (d.how === "host")
                dlg.closeDialog()
            else
                mouseClick(host, 5, 5)
            if (!d.closes) {
                verify(popup.opened)
                compare(events, [])
                compare(field("login_field").text, "operator")
                return
            }
            tryCompare(popup, "visible", false)
            // Announced first, emptied afterwards.
            compare(events, [d.auth ? ["close", "operator", "pw", "", "failed"] : ["close", "", "", "c", "failed"]])
            for (const name of ["login_field", "old_pass_field", "new_pass_field", "confirm_pass_field"])
                compare(field(name).text, "", name)
            compare(dlg.exceptionDetail, "")
        }

        function test_masking_data() {
            return [
                { tag: "mask at once", last: false, hide: false, first: "**", login: "operator" },
                { tag: "show last literal", last: true, hide: false, first: "*b", login: "operator" },
                { tag: "hide literals", last: false, hide: true, first: "", login: "" },
                { tag: "both", last: true, hide: true, first: "", login: "" },
            ]
        }

        function test_masking(d) {
            dlg.passwordPolicyShowLastLiteral = d.last
            dlg.passwordPolicyHideLiterals = d.hide
            openAuth("operator")
            compare(field("login_field").text, d.login)
            const notice = findChild(popup.contentItem, "hideLiteralsNotice")
            compare(notice.visible, d.hide)
            compare(notice.text, "Literal hiding mode is enabled!")
            field("old_pass_field").forceActiveFocus()
            type("ab")
            compare(field("old_pass_field").text, "ab")
            compare(field("old_pass_field").displayText, d.first)
            tryCompare(field("old_pass_field"), "displayText", d.hide ? "" : "**", 3000)
            dlg.changePassword("operator", "Change password")
            for (const name of ["new_pass_field", "confirm_pass_field"]) {
                field(name).forceActiveFocus()
                type("cd")
                tryCompare(field(name), "displayText", d.hide ? "" : "**", 3000)
            }
        }

        function test_server_error_is_plain_text() {
            const markup = "<b>bad</b><img src=\"http://127.0.0.1:9/x.png\"> & <i>more</i>"
            openAuth("operator")
            dlg.showError(markup)
            const line = findChild(popup.contentItem, "errorLine")
            compare(line.text, markup)
            compare(line.textFormat, Text.PlainText)
            compare(line.lineCount, 1)
            const tip = findChild(popup, "errorToolTip")
            verify(!tip.visible)
            mouseMove(line, 2, line.height / 2)
            tryCompare(tip, "visible", true)
            compare(tip.contentItem.text, markup)
            compare(tip.contentItem.textFormat, Text.PlainText)
            mouseMove(host, 5, 5)
            tryCompare(tip, "visible", false)
        }

        // Without a server nothing is sent: the notice says why in the window's language, the dialog
        // stays open and the error line keeps what it said; a link coming up takes the notice away.
        function test_no_server_data() {
            const en = "The password cannot be checked while no server is connected."
            const ru = "Пароль нельзя проверить, пока нет подключения к серверу."
            return [
                { tag: "authorisation, en_US", lang: "en_US", auth: true, notice: en,
                  sent: ["login", "operator", "pw"] },
                { tag: "authorisation, ru_RU", lang: "ru_RU", auth: true, notice: ru,
                  sent: ["login", "operator", "pw"] },
                { tag: "password change, en_US", lang: "en_US", auth: false, notice: en,
                  sent: ["change", "operator", "new", "old"] },
                { tag: "password change, ru_RU", lang: "ru_RU", auth: false, notice: ru,
                  sent: ["change", "operator", "new", "old"] },
            ]
        }

        function test_no_server(d) {
            if (d.lang !== "en_US")
                compare(TestKit.setLanguage(d.lang) > 0, true)
            dlg.connectedToServer = false
            if (d.auth) {
                openAuth("operator")
                type("pw")
            } else {
                openChange("operator")
                fillChange("old", "new", "new")
            }
            dlg.showError("Wrong login or password")
            const notice = findChild(popup.contentItem, "noServerNotice")
            verify(!notice.visible)
            mouseClick(findChild(popup.contentItem, "applyButton"))
            keyClick(Qt.Key_Return)
            compare(events, [])
            verify(popup.opened)
            verify(notice.visible)
            compare(notice.text, d.notice)
            compare(dlg.exceptionDetail, "Wrong login or password")
            waitForRendering(popup.contentItem)
            saveScreenshot(popup.background.parent, "login_dialog_no_server_" + (d.auth ? "auth_" : "change_")
                           + d.lang)
            // The whole notice fits inside the dialog, above the error line.
            const errorLine = findChild(popup.contentItem, "errorLine")
            verify(notice.y + notice.height <= errorLine.y, "notice above the error line")
            verify(notice.contentWidth <= notice.width)

            dlg.connectedToServer = true
            verify(!notice.visible)
            compare(dlg.exceptionDetail, "Wrong login or password")
            mouseClick(findChild(popup.contentItem, "applyButton"))
            compare(events, [d.sent])
            verify(!notice.visible)

            // A close forgets the notice: the next opening starts without it.
            dlg.connectedToServer = false
            keyClick(Qt.Key_Return)
            verify(notice.visible)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
            verify(!notice.visible)
        }

        function test_light_palette_and_screenshots_data() {
            return [{ tag: "en_US", lang: "en_US", apply: "Apply", notice: "Literal hiding mode is enabled!" },
                    { tag: "ru_RU", lang: "ru_RU", apply: "Применить", notice: "Включён режим скрытия символов!" }]
        }

        function test_light_palette_and_screenshots(d) {
            if (d.lang !== "en_US")
                compare(TestKit.setLanguage(d.lang) > 0, true)
            const style = CrvCommonUi.Style
            openAuth("operator")
            const bg = popup.background
            compare(bg.color, Qt.color("#EEEEEE"))
            compare(bg.border.color, Qt.color("#B6B6B6"))
            compare(bg.border.width, 1)
            compare(field("login_field").background.color, style.palette.button)
            compare(field("old_pass_field").background.color, style.palette.button)
            const apply = findChild(popup.contentItem, "applyButton")
            compare(apply.background.color, style.palette.button)
            compare(apply.text, d.apply)
            dlg.showError("Wrong login or password")
            waitForRendering(popup.contentItem)
            saveScreenshot(bg.parent, "login_dialog_authorisation_error_" + d.lang)

            dlg.closeDialog()
            dlg.passwordPolicyHideLiterals = true
            openChange("operator")
            compare(findChild(popup.contentItem, "hideLiteralsNotice").text, d.notice)
            waitForRendering(popup.contentItem)
            saveScreenshot(bg.parent, "login_dialog_password_change_hidden_" + d.lang)
        }
    }
}
