import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: window_component

        Window {
            readonly property Item area: area_item
            readonly property StackView stack: stack_view
            function alert(msec) {}
            width: 1000
            height: 700
            visible: true

            StackView {
                id: stack_view
                anchors.fill: parent
                initialItem: DesktopUi.ApplicationWindowArea {
                    id: area_item
                    stackView: stack_view
                }
            }
        }
    }

    CrvTestCase {
        name: "AuthorisationEndToEnd"

        property int nextMsgId: 500

        function sendAuth(fields) {
            const m = {msg: "user-authorization", msg_id: nextMsgId++}
            for (const key in fields)
                m[key] = fields[key]
            verify(server.send(JSON.stringify(m)))
        }

        function received(name) {
            return server.received(name).map(text => JSON.parse(text))
        }

        function field(w, name) { return findChild(w.area, name) }
        function popup(w) { return findChild(w.area, "pasword_change_dialog") }

        function type(w, name, text) {
            const f = field(w, name)
            f.forceActiveFocus()
            TestKit.typeText(f, text)
        }

        // One run in order: the server demands the login before its first list, which flags a SIP row.
        function test_login_before_the_first_list_then_dialers_and_password_change() {
            tryVerify(() => server.loggedIn(), 20000, "logged in")
            // The server answers the login with "connect": only then can it check a password.
            verify(server.send(JSON.stringify({msg: "connect", msg_id: nextMsgId++, "rtp-port": 6800,
                                               "redund-role": 0, "sampling-rate": 16000})))
            tryCompare(TestKit.bridge, "connectedToServer", true, 5000)
            TestKit.bridge.settings.rows.setValue("abonentCellWidth", 300)
            TestKit.bridge.settings.rows.setValue("abonentCellHeight", 150)
            const w = createTemporaryObject(window_component, null)
            tryCompare(w, "visible", true)
            server.mark()

            // The policy reaches the dialog before it opens.
            sendAuth({NeedAuthorize: true, ShowLastLiteral: true, HideLiterals: false})
            tryCompare(w.area, "passwordProtection", true, 5000)
            const dialog = findChild(w.area, "loginDialog")
            compare(dialog.passwordPolicyShowLastLiteral, true)
            compare(dialog.passwordPolicyHideLiterals, false)
            tryCompare(popup(w), "opened", true)

            // The first list flags the one SIP row; no window while the login is pending.
            verify(cells.listSipCell("conn-s", "sip-abo", 0))
            tryVerify(() => TestKit.rows.rowCount() > 0)
            wait(100)
            compare(w.area.dialer_windows.length, 0)

            type(w, "login_field", "operator")
            type(w, "old_pass_field", "pw-secret-1")
            mouseClick(field(w, "applyButton"))
            tryVerify(() => received("user-authorization").length === 1, 5000)
            const sent = received("user-authorization")[0]
            compare(sent.Login, "operator")
            compare(sent.Password, "pw-secret-1")
            compare(sent.NeedAuthorize, true)

            sendAuth({AuthorizationalResult: false, Error: "Wrong login or password"})
            tryCompare(dialog, "exceptionDetail", "Wrong login or password", 5000)
            verify(popup(w).visible)
            compare(w.area.dialer_windows.length, 0)

            server.mark()
            sendAuth({AuthorizationalResult: true, Login: "operator"})
            tryCompare(popup(w), "visible", false, 5000)
            tryVerify(() => w.area.dialer_windows.length === 1, 5000, "the flagged row's dialer")
            const dialer = w.area.dialer_windows[0]
            compare(dialer.width, 400)
            compare(dialer.height, 510)
            compare(dialer.abonent.sipAbonentId, "sip-abo")
            tryVerify(() => received("req-abonent-sip-session-info").length >= 2, 5000, "polling")

            // The expired password: the change goes with the old one.
            server.mark()
            sendAuth({NeedChangePassword: true})
            tryCompare(popup(w), "opened", true, 5000)
            compare(dialog.needAuthorization, false)
            // The dialer window took the focus: typing goes to the main window again.
            w.requestActivate()
            tryCompare(w, "active", true)
            type(w, "old_pass_field", "pw-secret-1")
            type(w, "new_pass_field", "pw-secret-2")
            type(w, "confirm_pass_field", "pw-secret-2")
            verify(field(w, "applyButton").enabled)
            mouseClick(field(w, "applyButton"))
            tryVerify(() => received("user-authorization").length === 1, 5000)
            const change = received("user-authorization")[0]
            compare(change.Login, TestKit.bridge.getUserLogin())
            compare(change.Password, "pw-secret-1")
            compare(change.NewPassword, "pw-secret-2")
            compare(change.NeedChangePassword, true)
            sendAuth({AuthorizationalResult: true, Login: "operator"})
            tryCompare(popup(w), "visible", false, 5000)

            // Closing the main window closes every dialer; each hangs up and the list stays.
            const second = w.area.openDialerWindow(dialer.abonent)
            compare(w.area.dialer_windows.length, 2)
            server.mark()
            w.area.closeAllDialerWindows()
            verify(!dialer.visible)
            verify(!second.visible)
            compare(w.area.dialer_windows.length, 2)
            tryVerify(() => received("req-hangup-sip-calls").length >= 2, 5000, "hang-ups")
        }
    }
}
