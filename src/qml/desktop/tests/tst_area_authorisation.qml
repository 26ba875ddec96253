import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi
import corvane_common.gui as CrvCommonUi

// The main window area's operator authorisation, settings entry and dialer windows on the fake bridge.
TestHost {
    id: host

    readonly property var bridge: TestKit.bridge
    readonly property var rows: TestKit.rows

    Instantiator {
        id: rowObjects
        model: TestKit.rows
        delegate: QtObject {
            required property var model
        }
    }

    Component {
        id: window_component

        Window {
            readonly property Item area: area_item
            readonly property StackView stack: stack_view
            function alert(msec) {}
            width: 700
            height: 600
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
        name: "AreaAuthorisation"

        readonly property int baseFlags: Qt.Window | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint
                                         | Qt.WindowTitleHint

        function setUp() {
            host.rows.setRows([{connectionId: "conn-1", slotName: "Gate 1", sipAbonentId: "sip-7",
                                sipStatus: CrvCommonUi.Enums.SipStatus.Online, openSipDialer: false}])
            host.bridge.passwordPolicyConfig = {}
            host.bridge.set("hasEverLoggedIn", true)
            host.bridge.set("connectedToServer", true)
            host.bridge.setResult("getUserLogin", "stored-op")
            host.bridge.setResult("getAudioLogShareFolderUrl", "")
            host.bridge.settings.rows.setValue("dialerWindowBehavior", CrvCommonUi.Enums.WindowBehavior.Ordinary)
            // No grid cells: the fake rows lack most cell roles (the grid is covered end to end).
            host.bridge.settings.rows.setValue("abonentCellWidth", 0)
            host.bridge.finishSettingsCheck(true, "")
            host.bridge.clearCalls()
            TestKit.clearOpenedUrls()
        }

        function cleanup() {
            TestKit.setLanguage("en_US")
        }

        function makeWindow(width) {
            const w = createTemporaryObject(window_component, null, {width: width || 700})
            tryCompare(w, "visible", true)
            waitForRendering(w.contentItem)
            return w
        }

        function dialogPopup(w) { return findChild(w.area, "pasword_change_dialog") }
        function field(w, name) { return findChild(w.area, name) }

        function clickSettings(w) {
            const button = findChild(findChild(w.area, "settingsPart"), "settingsButton")
            verify(button)
            mouseClick(button)
        }

        function submitLogin(w, password) {
            const pass = field(w, "old_pass_field")
            pass.forceActiveFocus()
            TestKit.typeText(pass, password)
            mouseClick(field(w, "applyButton"))
        }

        function test_demand_pops_the_settings_screen_and_takes_the_policy() {
            const w = makeWindow()
            clickSettings(w)
            tryCompare(w.stack, "depth", 2)
            verify(w.stack.currentItem instanceof DesktopUi.SettingsWindowArea)
            host.bridge.passwordPolicyConfig = {ShowLastLiteral: true, HideLiterals: false}
            host.bridge.needUserAuthorization("op-1")
            tryCompare(w.stack, "depth", 1)
            const dialog = findChild(w.area, "loginDialog")
            compare(dialog.passwordPolicyShowLastLiteral, true)
            compare(dialog.passwordPolicyHideLiterals, false)
            tryCompare(dialogPopup(w), "visible", true)
            compare(field(w, "login_field").text, "op-1")
            compare(w.area.passwordProtection, true)

            // A second demand hides the literals: the login field stays empty.
            host.bridge.passwordPolicyConfig = {HideLiterals: true}
            dialog.closeDialog()
            tryCompare(dialogPopup(w), "visible", false)
            host.bridge.needUserAuthorization("op-1")
            compare(dialog.passwordPolicyShowLastLiteral, false)
            compare(dialog.passwordPolicyHideLiterals, true)
            tryCompare(dialogPopup(w), "visible", true)
            compare(field(w, "login_field").text, "")
        }

        function test_login_error_then_success_reopens_dialers_once() {
            const w = makeWindow()
            const reopened = host.rows.reopenDialerWindowsCalls
            host.bridge.needUserAuthorization("op-1")
            tryCompare(dialogPopup(w), "visible", true)
            submitLogin(w, "secret-1")
            compare(host.bridge.lastCall("sendLoginAndPassToServer"), ["op-1", "secret-1"])
            host.bridge.userAuthorizationResult(false, "Wrong password")
            compare(findChild(w.area, "loginDialog").exceptionDetail, "Wrong password")
            verify(dialogPopup(w).visible)
            compare(w.stack.depth, 1)
            compare(host.rows.reopenDialerWindowsCalls, reopened)

            host.bridge.userAuthorizationResult(true, "")
            tryCompare(dialogPopup(w), "visible", false)
            compare(field(w, "old_pass_field").text, "")
            compare(w.area.passwordAuthorizedAtStartup, true)
            compare(host.rows.reopenDialerWindowsCalls, reopened + 1)
            compare(w.stack.depth, 1)

            // Later logins reopen nothing; the end of protection keeps the first authorisation.
            host.bridge.needUserAuthorization("op-1")
            host.bridge.userAuthorizationResult(true, "")
            compare(host.rows.reopenDialerWindowsCalls, reopened + 1)
            host.bridge.resetPasswordProtect()
            compare(w.area.passwordProtection, false)
            compare(w.area.passwordAuthorizedAtStartup, true)
        }

        function test_expired_password_sends_the_change() {
            const w = makeWindow()
            host.bridge.changePassword("op-2")
            tryCompare(dialogPopup(w), "visible", true)
            const dialog = findChild(w.area, "loginDialog")
            compare(dialog.needAuthorization, false)
            for (const [name, text] of [["old_pass_field", "old-pw"], ["new_pass_field", "new-pw"],
                                        ["confirm_pass_field", "new-pw"]]) {
                field(w, name).forceActiveFocus()
                TestKit.typeText(field(w, name), text)
            }
            mouseClick(field(w, "applyButton"))
            compare(host.bridge.lastCall("sendPasswordToServer"), ["op-2", "new-pw", "old-pw"])
        }

        function test_settings_entry_data() {
            return [
                {tag: "wide, stored login", width: 900, everLoggedIn: true, login: "stored-op"},
                {tag: "wide, no stored login", width: 900, everLoggedIn: false, login: ""},
                {tag: "compact, stored login", width: 500, everLoggedIn: true, login: "stored-op"},
                {tag: "compact, no stored login", width: 500, everLoggedIn: false, login: ""},
            ]
        }

        function test_settings_entry(data) {
            host.bridge.set("hasEverLoggedIn", data.everLoggedIn)
            const w = makeWindow(data.width)
            verify(findChild(w.area, data.width > 750 ? "wideFooter" : "compactFooter"))

            // Without protection the screen opens at once, and Back pops it.
            clickSettings(w)
            tryCompare(w.stack, "depth", 2)
            compare(w.stack.currentItem.passwordProtection, false)
            verify(w.stack.currentItem.stackView === w.stack)
            w.stack.currentItem.popFromStackView()
            tryCompare(w.stack, "depth", 1)
            tryCompare(w.stack, "busy", false)

            host.bridge.needUserAuthorization("op-1")
            host.bridge.userAuthorizationResult(true, "")
            tryCompare(dialogPopup(w), "visible", false)
            compare(w.stack.depth, 1)

            // Under protection: the click asks; cancelling leaves the main screen, the next click asks again.
            clickSettings(w)
            tryCompare(dialogPopup(w), "visible", true)
            compare(field(w, "login_field").text, data.login)
            compare(w.area.isSettingsButtonPressed, true)
            compare(w.stack.depth, 1)
            mouseClick(field(w, "cancelButton"))
            tryCompare(dialogPopup(w), "visible", false)
            compare(w.area.isSettingsButtonPressed, false)
            compare(w.stack.depth, 1)

            clickSettings(w)
            tryCompare(dialogPopup(w), "visible", true)
            host.bridge.userAuthorizationResult(false, "No")
            compare(w.stack.depth, 1)
            host.bridge.userAuthorizationResult(true, "")
            tryCompare(w.stack, "depth", 2)
            tryCompare(dialogPopup(w), "visible", false)
            compare(w.stack.currentItem.passwordProtection, true)
            compare(w.area.isSettingsButtonPressed, false)
            w.stack.currentItem.popFromStackView()
            tryCompare(w.stack, "depth", 1)
            tryCompare(w.stack, "busy", false)
        }

        // Under protection with the server gone the gear's dialog says why the password goes unchecked,
        // stays open and keeps Settings shut; once the link is back the login goes as before.
        function test_settings_entry_without_server_data() {
            return [
                {tag: "en_US", lang: "en_US", notice: "The password cannot be checked while no server is connected."},
                {tag: "ru_RU", lang: "ru_RU", notice: "Пароль нельзя проверить, пока нет подключения к серверу."},
            ]
        }

        function test_settings_entry_without_server(data) {
            if (data.lang !== "en_US")
                compare(TestKit.setLanguage(data.lang) > 0, true)
            const w = makeWindow(900)
            host.bridge.needUserAuthorization("op-1")
            host.bridge.userAuthorizationResult(true, "")
            tryCompare(dialogPopup(w), "visible", false)
            host.bridge.set("connectedToServer", false)
            host.bridge.clearCalls()

            clickSettings(w)
            tryCompare(dialogPopup(w), "opened", true)
            submitLogin(w, "secret-1")
            compare(host.bridge.callCount("sendLoginAndPassToServer"), 0)
            const notice = field(w, "noServerNotice")
            verify(notice && notice.visible, "the notice")
            compare(notice.text, data.notice)
            verify(dialogPopup(w).opened)
            compare(w.stack.depth, 1)
            compare(w.area.isSettingsButtonPressed, true)
            waitForRendering(w.contentItem)
            saveScreenshot(w.contentItem, "area_login_without_server_" + data.lang)

            // A wrong password keeps the server's text; the link coming up takes the notice away.
            host.bridge.set("connectedToServer", true)
            verify(!notice.visible)
            mouseClick(field(w, "applyButton"))
            compare(host.bridge.lastCall("sendLoginAndPassToServer"), ["stored-op", "secret-1"])
            host.bridge.userAuthorizationResult(false, "Wrong password")
            compare(findChild(w.area, "loginDialog").exceptionDetail, "Wrong password")
            verify(!notice.visible)
            compare(w.stack.depth, 1)
            mouseClick(field(w, "applyButton"))
            compare(host.bridge.callCount("sendLoginAndPassToServer"), 2)
            host.bridge.userAuthorizationResult(true, "")
            tryCompare(w.stack, "depth", 2)
            tryCompare(dialogPopup(w), "visible", false)
            w.stack.currentItem.popFromStackView()
            tryCompare(w.stack, "depth", 1)
            tryCompare(w.stack, "busy", false)
        }

        function openRowWindow(w) {
            return w.area.openDialerWindow(rowObjects.objectAt(0).model)
        }

        function test_dialer_windows_data() {
            const B = CrvCommonUi.Enums.WindowBehavior
            return [
                {tag: "ordinary", behavior: B.Ordinary, onTop: false},
                {tag: "modal", behavior: B.Modal, onTop: false},
                {tag: "stays on top", behavior: B.StaysOnTop, onTop: true},
            ]
        }

        function test_dialer_windows(data) {
            host.bridge.settings.rows.setValue("dialerWindowBehavior", data.behavior)
            const w = makeWindow()
            const first = openRowWindow(w)
            const second = openRowWindow(w)
            compare(w.area.dialer_windows.length, 2)
            for (const d of [first, second]) {
                tryCompare(d, "visible", true)
                compare(d.width, 400)
                compare(d.height, 510)
                compare(d.transientParent, null)
                compare(d.flags, baseFlags | (data.onTop ? Qt.WindowStaysOnTopHint : 0))
                compare(d.abonent.sipAbonentId, "sip-7")
            }
            // A later change of the behaviour leaves open windows alone.
            host.bridge.settings.rows.setValue("dialerWindowBehavior", CrvCommonUi.Enums.WindowBehavior.Ordinary)
            compare(first.flags, baseFlags | (data.onTop ? Qt.WindowStaysOnTopHint : 0))

            // Each polls once at once and then every second; the ticks are awaited at a tenth of that.
            compare(host.bridge.callCount("requestSipSessionInfo") >= 2, true)
            for (const d of [first, second]) {
                compare(d.dialerArea.sipController.pollInterval, 1000)
                d.dialerArea.sipController.pollInterval = 100
            }
            const n = host.bridge.callCount("requestSipSessionInfo")
            tryVerify(() => host.bridge.callCount("requestSipSessionInfo") >= n + 2, 3000)

            first.close()
            compare(w.area.dialer_windows.length, 1)
            verify(w.area.dialer_windows[0] === second)
            w.area.removeDialerWindow(first)
            compare(w.area.dialer_windows.length, 1)
            second.close()
            compare(w.area.dialer_windows.length, 0)
            compare(host.bridge.callCount("requestSipAbonentHangup"), 2)
        }

        property int dialersFreed: 0

        // Opens and closes a dialer, keeping no reference to it.
        function openAndCloseDialer(w) {
            const d = openRowWindow(w)
            d.Component.destruction.connect(() => ++dialersFreed)
            waitForRendering(d.contentItem)
            d.close()
        }

        // A closed dialer is forgotten and freed at once, quietly.
        function test_closed_dialers_freed() {
            const w = makeWindow()
            dialersFreed = 0
            for (let i = 0; i < 3; ++i)
                openAndCloseDialer(w)
            compare(w.area.dialer_windows.length, 0)
            tryCompare(this, "dialersFreed", 3)
            wait(50)
        }

        function test_closing_the_root_closes_every_dialer() {
            const w = makeWindow()
            const windows = [openRowWindow(w), openRowWindow(w), openRowWindow(w)]
            w.area.closeAllDialerWindows()
            for (const d of windows)
                verify(!d.visible)
            compare(host.bridge.callCount("requestSipAbonentHangup"), 3)
            compare(w.area.dialer_windows.length, 3)
        }

        function test_shared_folder_opens_only_a_given_url() {
            const w = makeWindow()
            w.area.openAudioLogsSharedFolder()
            compare(TestKit.openedUrls, [])
            host.bridge.setResult("getAudioLogShareFolderUrl", "file:///tmp/logs/abo")
            w.area.openAudioLogsSharedFolder()
            compare(TestKit.openedUrls, ["file:///tmp/logs/abo"])
        }
    }
}
