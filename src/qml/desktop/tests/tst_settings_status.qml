import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi

TestHost {
    id: host

    width: 1024
    height: 768

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
    }

    // The main window area's login dialog, which takes the screen's requests as the main window area does.
    QtObject {
        id: pasword_change_dialog
        property var calls: []
        function changePassword(login, title) {
            calls.push([login, title])
        }
    }

    Component {
        id: screenComponent
        DesktopUi.SettingsWindowArea {
            onChangePasswordRequested: title => pasword_change_dialog.changePassword(TestKit.bridge.getUserLogin(), title)
        }
    }

    CrvTestCase {
        name: "SettingsStatus"

        readonly property var settings: TestKit.bridge.settings

        function setUp() {
            tryCompare(stack, "busy", false, 5000)
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            host.width = 1024
            host.height = 768
            const s = settings
            s.setEnabled(true)
            s.rows.setValue("rtpRecvDelaySize", 50)
            s.rows.setValue("rtpRecvDelayMaxSize", 100)
            s.rows.setValue("rtpAudioDataLength", 20)
            s.rows.setValue("uiLanguage", 0)
            s.rows.setValue("dialerWindowBehavior", 0)
            s.rows.setValue("layoutColumns", 4)
            s.setConfigModified(false)
            s.setConnectionStateModified(false)
            s.setUserPreferencesModified(false)
            TestKit.bridge.set("connectionState", "Disconnected")
            TestKit.bridge.finishSettingsCheck(true, "")
            TestKit.bridge.setResult("getUserLogin", "operator")
            TestKit.bridge.setResult("qtVersionDetails", "compiled against: 6.4.2, run-time: 6.4.2")
            TestKit.bridge.setResult("thirdPartyLicenseLgplV3", "<pre>GNU LESSER GENERAL PUBLIC LICENSE\nVersion 3</pre>")
            TestKit.bridge.clearCalls()
            TestKit.clearOpenedUrls()
            pasword_change_dialog.calls = []
        }

        function cleanup() {
            TestKit.setLanguage("en_US")
        }

        function openScreen(protection) {
            const screen = stack.push(screenComponent, { stackView: stack, passwordProtection: !!protection },
                                      StackView.Immediate)
            waitForRendering(screen)
            return screen
        }
        function category(screen, which) {
            screen.currentCategory = which
            const loader = findChild(screen, "categoryLoader")
            tryVerify(() => loader.item !== null)
            waitForRendering(loader.item)
            return loader.item
        }
        function row(container, field) {
            for (let i = 0; i < container.children.length; ++i) {
                const child = container.children[i]
                if (child.key === field)
                    return child
                if (child.model !== undefined && child.model !== null && child.model.settingField === field)
                    return child
            }
            return null
        }
        function choose(combo, index) {
            const flick = findChild(stack.currentItem, "categoryFlickable")
            const top = combo.mapToItem(flick.contentItem, 0, 0).y
            if (top < flick.contentY || top + combo.height > flick.contentY + flick.height) {
                flick.contentY = Math.max(0, Math.min(top - 10, flick.contentHeight - flick.height))
                waitForRendering(flick)
            }
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            while (combo.highlightedIndex < index)
                keyClick(Qt.Key_Down)
            while (combo.highlightedIndex > index)
                keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryCompare(combo.popup, "visible", false)
        }
        function sameColor(actual, r, g, b) {
            fuzzyCompare(actual.r * 255, r, 0.6)
            fuzzyCompare(actual.g * 255, g, 0.6)
            fuzzyCompare(actual.b * 255, b, 0.6)
        }

        function test_status_rows_follow_the_bridge() {
            const screen = openScreen()
            const status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const connection = findChild(row(status, "connectionState"), "value")
            const devices = findChild(row(status, "audioDevicesState"), "value")
            compare(connection.text, "Disconnected")
            TestKit.bridge.set("connectionState", "Connected, active")
            compare(connection.text, "Connected, active")
            TestKit.bridge.set("audioDevicesState", "Capture: OK\nPlayback: error: busy")
            compare(devices.text, "Capture: OK\nPlayback: error: busy")
            verify(devices.readOnly)
            TestKit.bridge.set("rtpStreamState", "OK")
            compare(findChild(row(status, "rtpStreamState"), "value").text, "OK")
            TestKit.bridge.set("voiceAddress", "10.1.2.5 (automatic)")
            compare(findChild(row(status, "voiceAddress"), "value").text, "10.1.2.5 (automatic)")
            compare(findChild(row(status, "clientUniq"), "value").text, settings.rows.value("clientUniq"))
        }

        function test_language_choice_is_stored_only_by_apply() {
            let screen = openScreen()
            let status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const language = findChild(status, "languageChooser")
            compare(language.currentIndex, 0)
            choose(language, 1)
            compare(settings.rows.value("uiLanguage"), 1)
            verify(settings.modified)
            // Back and No discard the choice.
            mouseClick(findChild(screen, "backControl"))
            tryVerify(() => findChild(screen, "applyUnsavedDialog") !== null)
            const dialog = findChild(screen, "applyUnsavedDialog")
            tryCompare(dialog, "opened", true)
            waitForRendering(dialog.contentItem)
            const footer = findChild(dialog.contentItem, "footer")
            let no = null
            tryVerify(() => {
                for (let i = 0; i < footer.children.length; ++i)
                    if (footer.children[i].text === "No" && footer.children[i].x > 0)
                        no = footer.children[i]
                return no !== null
            })
            mouseClick(no)
            tryCompare(stack, "depth", 1)
            compare(TestKit.bridge.callCount("resetSettingsFromStorage"), 1)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 0)
            // Apply stores it.
            tryCompare(stack, "busy", false)
            screen = openScreen()
            status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            compare(findChild(status, "languageChooser").currentIndex, 1)
            mouseClick(findChild(screen, "applyControl"))
            tryCompare(stack, "depth", 1)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 1)
        }

        function test_category_switch_rereads_the_choosers() {
            const screen = openScreen()
            let status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            choose(findChild(status, "dialerWindowBehaviorChooser"), 2)
            compare(settings.rows.value("dialerWindowBehavior"), 2)
            settings.rows.setValue("uiLanguage", 1)
            // Not followed while shown.
            compare(findChild(status, "languageChooser").currentIndex, 0)
            category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            compare(findChild(status, "languageChooser").currentIndex, 1)
            compare(findChild(status, "languageChooser").displayText, "Russian")
            compare(findChild(status, "dialerWindowBehaviorChooser").currentIndex, 2)
        }

        function test_change_password() {
            let screen = openScreen(false)
            let status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const hidden = findChild(status, "changePasswordButton")
            verify(!hidden.visible)
            const logsBottom = findChild(status, "logsLink").y + findChild(status, "logsLink").height
            compare(status.height, logsBottom)
            stack.pop(null, StackView.Immediate)
            screen = openScreen(true)
            status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const button = findChild(status, "changePasswordButton")
            verify(button.visible)
            compare(button.height, 40)
            const flick = findChild(screen, "categoryFlickable")
            flick.contentY = flick.contentHeight - flick.height
            waitForRendering(flick)
            mouseClick(button)
            compare(pasword_change_dialog.calls.length, 1)
            compare(pasword_change_dialog.calls[0], ["operator", "Change password"])
            compare(stack.depth, 2)
        }

        function test_reloading_greys_fields_not_choosers() {
            const screen = openScreen()
            const status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            settings.setEnabled(false)
            const columns = findChild(row(status, "layoutColumns"), "field")
            verify(columns.readOnly)
            sameColor(columns.color, 150, 150, 150)
            verify(findChild(row(status, "clientName"), "field").readOnly)
            verify(!findChild(row(status, "useAboCellAsButton"), "checkBox").enabled)
            verify(findChild(status, "languageChooser").enabled)
            verify(findChild(status, "dialerWindowBehaviorChooser").enabled)
        }

        // ---- licences popup

        function openLicenses(screen) {
            const status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const link = findChild(status, "licensesLink")
            const flick = findChild(screen, "categoryFlickable")
            flick.contentY = Math.max(0, Math.min(link.y - 10, flick.contentHeight - flick.height))
            waitForRendering(flick)
            mouseClick(link)
            const popup = findChild(screen, "licensesPopup")
            tryCompare(popup, "opened", true)
            waitForRendering(popup.contentItem)
            return popup
        }

        function test_popup_sizes_data() {
            return [
                { tag: "narrow", width: 600, height: 800, popupWidth: 560 },
                { tag: "wide", width: 1024, height: 768, popupWidth: 660 }
            ]
        }
        function test_popup_sizes(data) {
            host.width = data.width
            host.height = data.height
            const screen = openScreen()
            const popup = openLicenses(screen)
            compare(popup.width, data.popupWidth)
            compare(popup.height, data.height - 40)
            const logs = findChild(screen, "logsPopup")
            compare(logs.width, data.popupWidth)
            compare(logs.height, data.height - 40)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
        }

        function test_licenses_popup_closes_three_ways() {
            const screen = openScreen()
            let popup = openLicenses(screen)
            const close = findChild(popup.contentItem, "closeButton")
            const at = close.mapToItem(host, close.width / 2, close.height / 2)
            // Closed on the press already.
            mousePress(host, at.x, at.y)
            tryCompare(popup, "visible", false)
            mouseRelease(host, at.x, at.y)
            popup = openLicenses(screen)
            mouseClick(host, 2, 2)
            tryCompare(popup, "visible", false)
            popup = openLicenses(screen)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
            compare(stack.depth, 2)
            compare(screen.currentCategory, DesktopUi.SettingsWindowArea.Category.Status)
        }

        function test_license_entry() {
            const screen = openScreen()
            const popup = openLicenses(screen)
            const entry = findChild(popup.contentItem, "licenseEntry")
            compare(findChild(entry, "title").text, "Qt (compiled against: 6.4.2, run-time: 6.4.2)")
            compare(String(entry.color), "#f8f8ff")
            compare(String(entry.border.color), "#d3d3d3")
            const toggle = findChild(entry, "licenseToggle")
            const text = findChild(entry, "license_text")
            // Clicks far apart, so that no two make a double click.
            let left = true
            function flip() {
                mouseClick(toggle, left ? 3 : toggle.width - 3, toggle.height / 2)
                left = !left
                waitForRendering(popup.contentItem)
            }
            compare(toggle.text, "License: LGPLv3 <show>")
            verify(!text.visible)
            flip()
            verify(text.visible)
            compare(toggle.text, "License: LGPLv3 <hide>")
            verify(text.text.indexOf("LESSER GENERAL PUBLIC LICENSE") >= 0)
            flip()
            verify(!text.visible)
            compare(toggle.text, "License: LGPLv3 <show>")
            // Shown again, the state survives closing and reopening.
            flip()
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
            openLicenses(screen)
            verify(text.visible)

            const link = findChild(entry, "sourceLink")
            mouseClick(link, 5, link.height / 2)
            compare(TestKit.openedUrls.length, 1)
            verify(TestKit.openedUrls[0].indexOf("qt.io") >= 0)
            verify(popup.visible)
        }

        function test_logs_popup_holds_the_log_view() {
            const screen = openScreen()
            const status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const link = findChild(status, "logsLink")
            const flick = findChild(screen, "categoryFlickable")
            flick.contentY = Math.max(0, Math.min(link.y - 10, flick.contentHeight - flick.height))
            waitForRendering(flick)
            mouseClick(link)
            const popup = findChild(screen, "logsPopup")
            tryCompare(popup, "opened", true)
            const view = findChild(popup.contentItem, "debugLogArea")
            verify(view.debugLogger === TestKit.bridge.debugLogger)
            waitForRendering(popup.contentItem)
            mouseClick(findChild(view, "closeButton"))
            tryCompare(popup, "visible", false)
            compare(stack.depth, 2)
        }

        // ---- pictures

        function test_screenshots_data() {
            return [{ tag: "en_US", language: "en_US" }, { tag: "ru_RU", language: "ru_RU" }]
        }
        function test_screenshots(data) {
            TestKit.setLanguage(data.language)
            const screen = openScreen(true)
            category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            if (data.language === "ru_RU")
                compare(findChild(findChild(screen, "categoryLoader").item, "licensesLink").text.indexOf("Third"), -1)
            saveScreenshot(screen, "settings_status_" + data.language)
            const popup = openLicenses(screen)
            mouseClick(findChild(popup.contentItem, "licenseToggle"))
            waitForRendering(popup.contentItem)
            // The popup lives in the window's overlay: the picture is the window's.
            verify(TestKit.saveWindowScreenshot(host.Window.window, "settings_licenses_popup_" + data.language) !== "")
        }
    }
}
