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
        initialItem: Rectangle {
            objectName: "home"
            color: "black"
        }
    }

    Component {
        id: screenComponent
        DesktopUi.SettingsWindowArea {}
    }

    // The rows alone, for the cell rules of hidden rows.
    ListModel {
        id: looseRows
    }
    // The object the loose rows edit.
    QtObject {
        id: looseSettings
        property string clientName
        property string abonentName
        property bool useAboCellAsButton
    }
    Component {
        id: looseGrid
        Grid {
            id: grid
            property alias model: repeater.model
            columns: 2
            spacing: 16
            Repeater {
                id: repeater
                delegate: DesktopUi.SettingChooser {
                    itemWidth: 200
                }
            }
        }
    }

    ListModel {
        id: looseListRows
        dynamicRoles: true
    }
    Component {
        id: looseListGrid
        Grid {
            property alias model: listRepeater.model
            columns: 2
            spacing: 16
            Repeater {
                id: listRepeater
                delegate: DesktopUi.SettingRow {
                    rows: TestKit.bridge.settings.rows
                    itemWidth: 200
                }
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    CrvTestCase {
        id: test
        name: "SettingsWindow"

        readonly property var settings: TestKit.bridge.settings

        function setUp() {
            tryCompare(stack, "busy", false, 5000)
            host.width = 1024
            host.height = 768
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            const s = settings
            s.setEnabled(true)
            s.rows.setValue("rtpRecvDelaySize", 50)
            s.rows.setValue("rtpRecvDelayMaxSize", 100)
            s.rows.setValue("rtpAudioDataLength", 20)
            s.rows.setValue("autoSelfIpEnabled", false)
            for (const field of ["serverIpAddrA1", "serverIpAddrA2", "serverIpAddrB1", "serverIpAddrB2",
                                 "desktopIpAddr1", "desktopIpAddr2", "desktopIpMask1", "desktopIpMask2"])
                s.rows.setValue(field, "")
            s.rows.setValue("serverJsonPortA", 10000)
            s.rows.setValue("recordQueueSizeMs", 100)
            s.rows.setValue("noiseSuppressionEnabled", true)
            s.rows.setValue("noiseReductionLevel", 1)
            s.rows.setValue("stereoEnabled", false)
            s.rows.setValue("audioInputName", "")
            s.rows.setValue("layoutColumns", 4)
            s.setConfigModified(false)
            s.setConnectionStateModified(false)
            s.setUserPreferencesModified(false)
            TestKit.bridge.set("connectedToServer", true)
            TestKit.bridge.set("disableAutoGainControl", false)
            TestKit.bridge.set("settingsCheckPending", false)
            TestKit.bridge.finishSettingsCheck(true, "")
            TestKit.bridge.setResult("getInputAudioDevices", [])
            TestKit.bridge.setResult("getOutputAudioDevices", [])
            TestKit.bridge.clearCalls()
            verify(s.valid)
            verify(!s.modified)
        }

        function cleanup() {
            TestKit.setLanguage("en_US")
            TestKit.bridge.holdSettingsSaves(false)
        }

        function openScreen(extra) {
            const props = Object.assign({ stackView: stack, passwordProtection: false }, extra || {})
            const screen = stack.push(screenComponent, props, StackView.Immediate)
            verify(screen)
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

        // The row built for the element naming this property (a row of the row list by its key).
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
        // A setting's value, from the row list where it is one of its rows.
        function stored(field) {
            const value = settings.rows.value(field)
            return value !== undefined ? value : settings[field]
        }
        function fieldOf(container, field) {
            return findChild(row(container, field), "field")
        }

        // Scrolls the category area until the item shows, then clicks it.
        function click(item) {
            const flick = findChild(stack.currentItem, "categoryFlickable")
            const top = item.mapToItem(flick.contentItem, 0, 0).y
            if (top < flick.contentY || top + item.height > flick.contentY + flick.height) {
                flick.contentY = Math.max(0, Math.min(top - 10, flick.contentHeight - flick.height))
                waitForRendering(flick)
            }
            mouseClick(item)
        }

        function typeInto(field, text) {
            click(field)
            verify(field.activeFocus)
            for (const ch of text) {
                keyClick(ch === " " ? Qt.Key_Space : ch)
                wait(0)
            }
        }
        function retype(field, text) {
            click(field)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            typeInto(field, text)
        }

        function dialogButtons(dialog) {
            const footer = findChild(dialog.contentItem, "footer")
            const buttons = []
            for (let i = 0; i < footer.children.length; ++i)
                if (footer.children[i].hasOwnProperty("tapped"))
                    buttons.push(footer.children[i])
            buttons.sort((a, b) => a.x - b.x)
            return buttons
        }
        function press(dialog, text) {
            tryCompare(dialog, "opened", true)
            waitForRendering(dialog.contentItem)
            // The buttons are laid out once the dialog is polished.
            tryVerify(() => dialogButtons(dialog)[1].x > 0)
            const button = dialogButtons(dialog).find(b => b.text === text)
            verify(button, text)
            mouseClick(button)
            tryCompare(dialog, "visible", false)
        }

        // Whether the screen's dialog of that name exists and shows (it is made on first use).
        function shown(screen, name) {
            const dialog = findChild(screen, name)
            return dialog !== null && dialog.visible
        }
        function dialogOf(screen, name) {
            tryVerify(() => findChild(screen, name) !== null)
            return findChild(screen, name)
        }

        function sameColor(actual, r, g, b) {
            fuzzyCompare(actual.r * 255, r, 0.6)
            fuzzyCompare(actual.g * 255, g, 0.6)
            fuzzyCompare(actual.b * 255, b, 0.6)
        }

        // ---- rows

        function test_int_row_takes_only_digits() {
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            const port = fieldOf(grid, "serverJsonPortA")
            compare(port.text, "10000")
            retype(port, "1 2")
            compare(port.text, "12")
            typeInto(port, "-a")
            compare(port.text, "12")
            tryVerify(() => stored("serverJsonPortA") === 12)
        }

        function test_bounds_of_number_fields_data() {
            return [
                { tag: "port 65535", category: DesktopUi.SettingsWindowArea.Category.Network,
                  field: "serverJsonPortA", typed: "65535", shown: "65535", stored: 65535 },
                { tag: "port 65536", category: DesktopUi.SettingsWindowArea.Category.Network,
                  field: "serverJsonPortA", typed: "65536", shown: "6553", stored: 6553 },
                { tag: "queue 9999", category: DesktopUi.SettingsWindowArea.Category.Audio,
                  field: "recordQueueSizeMs", typed: "9999", shown: "9999", stored: 9999 },
                { tag: "queue 10000", category: DesktopUi.SettingsWindowArea.Category.Audio,
                  field: "recordQueueSizeMs", typed: "10000", shown: "1000", stored: 1000 },
                { tag: "queue 0", category: DesktopUi.SettingsWindowArea.Category.Audio,
                  field: "recordQueueSizeMs", typed: "0", shown: "100", stored: 100 },
                { tag: "columns 1000", category: DesktopUi.SettingsWindowArea.Category.Status,
                  field: "layoutColumns", typed: "1000", shown: "100", stored: 100 },
                { tag: "columns 0", category: DesktopUi.SettingsWindowArea.Category.Status,
                  field: "layoutColumns", typed: "0", shown: "4", stored: 4 }
            ]
        }
        function test_bounds_of_number_fields(data) {
            const screen = openScreen()
            const container = category(screen, data.category)
            const field = fieldOf(container, data.field)
            retype(field, data.typed)
            tryVerify(() => stored(data.field) === data.stored)
            tryCompare(field, "text", data.shown)
        }

        function test_emptied_int_field_keeps_the_value() {
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            const port = fieldOf(grid, "serverJsonPortA")
            mouseClick(port)
            port.selectAll()
            keyClick(Qt.Key_Delete)
            compare(port.text, "")
            wait(20)
            compare(stored("serverJsonPortA"), 10000)
            settings.rows.setValue("serverJsonPortA", 2000)
            tryCompare(port, "text", "2000")
        }

        function test_rtp_notices_data() {
            return [
                { tag: "delay 5", field: "rtpRecvDelaySize", typed: "5", notice: "Must be in interval between 10 and 9999" },
                { tag: "length 30", field: "rtpAudioDataLength", typed: "30", notice: "Must be in interval between 10 and 20" },
                { tag: "length 18 under delay 15", length: 10, delay: 15, field: "rtpAudioDataLength", typed: "18",
                  notice: "Must be in interval between 10 and 15" }
            ]
        }
        function test_rtp_notices(data) {
            if (data.length)
                settings.rows.setValue("rtpAudioDataLength", data.length)
            if (data.delay)
                settings.rows.setValue("rtpRecvDelaySize", data.delay)
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            const r = row(grid, data.field)
            const notice = findChild(r, "notice")
            const field = findChild(r, "field")
            verify(!notice.visible)
            sameColor(field.borderColor, 108, 108, 108)
            retype(field, data.typed)
            tryCompare(notice, "text", data.notice)
            verify(notice.visible)
            sameColor(notice.color, 255, 81, 81)
            sameColor(field.borderColor, 255, 81, 81)
            verify(notice.y < field.y)
            verify(!settings.valid)
            // A row without a notice property never shows one.
            const plain = findChild(row(grid, "serverJsonPortA"), "notice")
            verify(!plain.visible)
            sameColor(findChild(row(grid, "serverJsonPortA"), "field").borderColor, 108, 108, 108)
        }

        function test_address_typing() {
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            const address = fieldOf(grid, "serverIpAddrA1")
            typeInto(address, "192.168.")
            tryVerify(() => stored("serverIpAddrA1") === "192.168.")
            compare(address.text, "192.168.")
            typeInto(address, "1.25")
            tryVerify(() => stored("serverIpAddrA1") === "192.168.1.25")
            typeInto(address, "6")
            tryCompare(address, "text", "192.168.1.25")
            compare(stored("serverIpAddrA1"), "192.168.1.25")
            typeInto(address, ".")
            tryCompare(address, "text", "192.168.1.25")
            compare(stored("serverIpAddrA1"), "192.168.1.25")
        }

        function test_all_disabled_while_reloading() {
            const screen = openScreen()
            settings.setEnabled(false)
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            const address = fieldOf(grid, "serverIpAddrA1")
            const port = fieldOf(grid, "serverJsonPortA")
            for (const f of [address, port]) {
                verify(f.readOnly)
                sameColor(f.color, 150, 150, 150)
            }
            verify(!findChild(row(grid, "autoSelfIpEnabled"), "checkBox").enabled)
            // A disabled box's caption is pale too, not the enabled caption's colour.
            sameColor(findChild(row(grid, "autoSelfIpEnabled"), "checkLabel").color, 100, 100, 100)
            const protocol = findChild(grid, "streamingProtocolChooser")
            verify(protocol.enabled)
            const audio = category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            verify(!findChild(row(audio, "stereoEnabled"), "checkBox").enabled)
            sameColor(findChild(row(audio, "stereoEnabled"), "checkLabel").color, 100, 100, 100)
            for (const name of ["captureDeviceChooser", "playbackDeviceChooser", "noiseReductionChooser"])
                verify(findChild(audio, name).enabled, name)
            // The network page's rows went with its page: the audio page's box shows both states.
            const stereo = row(audio, "stereoEnabled")
            waitForRendering(stereo)
            saveScreenshot(stereo, "settings_check_box_disabled")
            settings.setEnabled(true)
            sameColor(findChild(stereo, "checkLabel").color, 173, 173, 173)
            waitForRendering(stereo)
            saveScreenshot(stereo, "settings_check_box_enabled")
            verify(!findChild(row(audio, "stereoEnabled"), "checkBox").enabled === false)
            verify(!fieldOf(audio, "recordQueueSizeMs").readOnly)
            sameColor(fieldOf(audio, "recordQueueSizeMs").color, 228, 228, 228)
        }

        // The same rows as elements of a row model and as rows of the row list.
        function test_hidden_rows_take_no_cell_data() {
            return [{ tag: "row model", list: false }, { tag: "row list", list: true }]
        }
        function test_hidden_rows_take_no_cell(data) {
            const S = DesktopUi.SettingsWindowArea.SettingType
            const rows = [
                { type: S.Spacer, visible: false, field: "" },
                { label: "Name", visible: true, field: "clientName", type: S.TextFieldString, value: "" },
                { label: "Hidden", visible: false, field: "abonentName", type: S.TextFieldString, value: "" },
                { label: "Switch", visible: false, field: "useAboCellAsButton", type: S.CheckBox, value: false },
                { type: S.Spacer, visible: true, field: "" }
            ]
            const model = data.list ? looseListRows : looseRows
            model.clear()
            for (const r of rows) {
                if (data.list)
                    model.append({ key: r.field, label: r.label || "", editor: r.type, value: r.value,
                                   rowEnabled: true, rowVisible: r.visible, notice: "", choices: "" })
                else if (r.type === S.Spacer)
                    model.append({ type: S.Spacer, visible: r.visible, settingField: "" })
                else
                    model.append({ label: r.label, enabled: true, visible: r.visible, settingsObject: looseSettings,
                                   settingField: r.field, type: r.type, settingValidationField: "" })
            }
            const grid = createTemporaryObject(data.list ? looseListGrid : looseGrid, host, { model: model })
            waitForRendering(grid)
            const name = row(grid, "clientName")
            const stereo = row(grid, "useAboCellAsButton")
            compare(name.x, 0)
            compare(name.y, 0)
            // The hidden text row takes no cell either: the check-box row stands beside the name.
            compare(stereo.x, 216)
            compare(stereo.y, 0)
            verify(!findChild(stereo, "checkBox").visible)
            verify(stereo.height > 0)
            const spacers = []
            for (let i = 0; i < grid.children.length; ++i)
                if (data.list ? grid.children[i].rowVisible !== undefined && grid.children[i].label === undefined
                              : grid.children[i].model && grid.children[i].model.type === S.Spacer)
                    spacers.push(grid.children[i])
            const shown = spacers.find(s => s.visible)
            compare(shown.width, 200)
            compare(shown.height, 10)
            compare(shown.x, 0)
            verify(shown.y > 0)
        }

        // ---- frame

        function test_wide_and_narrow() {
            const screen = openScreen()
            host.width = 700
            host.height = 700
            tryCompare(screen, "orientation", DesktopUi.SettingsWindowArea.Orientation.Vertical)
            const narrowPanel = findChild(screen, "categoryPanel").item
            compare(narrowPanel.objectName, "topPanel")
            compare(findChild(findChild(narrowPanel, "categoryStatus"), "icon").sourceSize.width, 32)
            host.width = 701
            tryCompare(screen, "orientation", DesktopUi.SettingsWindowArea.Orientation.Horizontal)
            compare(findChild(screen, "categoryPanel").item.objectName, "leftPanel")
        }

        function test_reopening_starts_on_status() {
            let screen = openScreen()
            category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            mouseClick(findChild(screen, "backControl"))
            tryCompare(stack, "depth", 1)
            tryCompare(stack, "busy", false)
            screen = openScreen()
            compare(screen.currentCategory, DesktopUi.SettingsWindowArea.Category.Status)
            compare(findChild(screen, "categoryLoader").item.objectName, "statusCategory")
            const status = findChild(findChild(screen, "categoryPanel").item, "categoryStatus")
            sameColor(findChild(status, "label").color, 255, 81, 81)
            mouseClick(findChild(findChild(screen, "categoryPanel").item, "categoryNetwork"))
            compare(screen.currentCategory, DesktopUi.SettingsWindowArea.Category.Network)
            sameColor(findChild(status, "label").color, 173, 173, 173)
        }

        // The choice lists follow a language switch at once, each keeping the chosen value.
        function test_choice_lists_follow_the_language() {
            settings.rows.setValue("noiseReductionLevel", 2)
            const screen = openScreen()
            const status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const language = findChild(status, "languageChooser")
            const behaviour = findChild(status, "dialerWindowBehaviorChooser")
            const before = [language.displayText, behaviour.displayText, language.currentIndex, behaviour.currentIndex]
            verify(TestKit.setLanguage("ru_RU") === 3)
            verify(/[\u0400-\u04FF]{2}/.test(language.displayText), language.displayText)
            verify(/[\u0400-\u04FF]{2}/.test(behaviour.displayText), behaviour.displayText)
            verify(language.displayText !== before[0])
            compare(language.currentIndex, before[2])
            compare(behaviour.currentIndex, before[3])
            const audio = category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            const noise = findChild(audio, "noiseReductionChooser")
            compare(noise.model[noise.currentIndex].number, 2)
            const russianNoise = noise.displayText
            verify(/[\u0400-\u04FF]{2}/.test(russianNoise), russianNoise)
            TestKit.setLanguage("en_US")
            compare(noise.displayText, "High")
            compare(noise.model[noise.currentIndex].number, 2)
            const back = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            compare(findChild(back, "languageChooser").displayText, before[0])
        }

        // A category opens at its top whatever the one before was scrolled to.
        function test_each_category_opens_at_its_top() {
            host.height = 560
            const screen = openScreen()
            const flick = findChild(screen, "categoryFlickable")
            const panel = findChild(screen, "categoryPanel").item
            category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            for (const next of ["categoryNetwork", "categoryAudio", "categoryStatus"]) {
                verify(flick.contentHeight > flick.height, "a category higher than the area")
                flick.contentY = flick.contentHeight - flick.height
                waitForRendering(flick)
                mouseClick(findChild(panel, next))
                const loader = findChild(screen, "categoryLoader")
                tryVerify(() => loader.item !== null)
                waitForRendering(flick)
                compare(flick.contentY, 0, next)
            }
        }

        function test_back_unchanged_leaves() {
            const screen = openScreen()
            mouseClick(findChild(screen, "backControl"))
            tryCompare(stack, "depth", 1)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 0)
            compare(TestKit.bridge.callCount("resetSettingsFromStorage"), 0)
        }

        function test_apply_unchanged_stores_and_leaves() {
            const screen = openScreen()
            mouseClick(findChild(screen, "applyControl"))
            tryCompare(stack, "depth", 1)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 1)
        }

        function test_back_with_changes_data() {
            return [
                { tag: "Cancel", button: "Cancel", depth: 2, writes: 0, resets: 0 },
                { tag: "No", button: "No", depth: 1, writes: 0, resets: 1 },
                { tag: "Yes", button: "Yes", depth: 1, writes: 1, resets: 0 }
            ]
        }
        function test_back_with_changes(data) {
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            retype(fieldOf(grid, "serverJsonPortA"), "2000")
            tryVerify(() => settings.modified)
            mouseClick(findChild(screen, "backControl"))
            const question = dialogOf(screen, "applyUnsavedDialog")
            compare(question.message, "Apply unsaved changes?")
            verify(!shown(screen, "invalidChangesDialog"))
            press(question, data.button)
            tryCompare(stack, "depth", data.depth)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), data.writes)
            compare(TestKit.bridge.callCount("resetSettingsFromStorage"), data.resets)
            compare(stored("serverJsonPortA"), 2000)
        }

        function test_invalid_settings_data() {
            return [
                { tag: "Back, Yes", control: "backControl", button: "Yes", depth: 1, resets: 1 },
                { tag: "Apply, Cancel", control: "applyControl", button: "Cancel", depth: 2, resets: 0 }
            ]
        }
        function test_invalid_settings(data) {
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            retype(fieldOf(grid, "rtpRecvDelaySize"), "5")
            tryVerify(() => !settings.valid)
            verify(settings.modified)
            const rec = createTemporaryObject(recorder, host)
            mouseClick(findChild(screen, data.control))
            compare(rec.messages, [""])  // the check's error text, empty from the fake bridge
            const question = dialogOf(screen, "invalidChangesDialog")
            compare(question.defaultMessage, "There are invalid changes, would you like to reset all changes?")
            // The question, then the field at fault with its notice.
            verify(settings.rows.notice("rtpRecvDelaySize") !== "")
            compare(question.message, question.defaultMessage + "\n\nRTP delay size (ms): "
                    + settings.rows.notice("rtpRecvDelaySize"))
            verify(!shown(screen, "applyUnsavedDialog"))
            press(question, data.button)
            tryCompare(stack, "depth", data.depth)
            compare(TestKit.bridge.callCount("resetSettingsFromStorage"), data.resets)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 0)
        }

        function test_incomplete_address_is_invalid() {
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            typeInto(fieldOf(grid, "serverIpAddrB1"), "192.168.1")
            tryVerify(() => stored("serverIpAddrB1") === "192.168.1")
            const rec = createTemporaryObject(recorder, host)
            mouseClick(findChild(screen, "applyControl"))
            compare(rec.messages, [""])
            const question = dialogOf(screen, "invalidChangesDialog")
            // Server B's port is still 0, which a server with an address cannot use.
            compare(question.message, question.defaultMessage
                    + "\n\nServer B IP (Net 1)\nServer B JSON port: Must be in interval between 1 and 65535")
            press(question, "Cancel")
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 0)
        }

        function test_grid_check_fails_without_a_notice() {
            const screen = openScreen()
            const status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            settings.rows.setValue("layoutColumns", 1)
            TestKit.bridge.set("settingsCheckPending", true)
            mouseClick(findChild(screen, "backControl"))
            // Pending: nothing happens, further presses are ignored.
            mouseClick(findChild(screen, "applyControl"))
            verify(!shown(screen, "invalidChangesDialog"))
            const first = "Connection c1 on slot 3 will exceed new table size. Requested column: 3, last column: 0"
            const error = first + "\n    Connection c2 on slot 7 will exceed new table size. Requested column: 3, last column: 0"
            const rec = createTemporaryObject(recorder, host)
            TestKit.bridge.finishSettingsCheck(false, error, ["layoutColumns"])
            compare(rec.messages, [error])  // the screen writes the failed check's text to the console
            const invalid = dialogOf(screen, "invalidChangesDialog")
            tryCompare(invalid, "opened", true)
            // The field at fault and the first connection it would hide.
            compare(invalid.message, invalid.defaultMessage + "\n\nLayout columns\n" + first)
            verify(!shown(screen, "applyUnsavedDialog"))
            compare(settings.rows.notice("rtpRecvDelaySize"), "")
            press(invalid, "Cancel")
            compare(stack.depth, 2)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 0)
        }

        function test_pending_check_then_back_asks() {
            const screen = openScreen()
            settings.rows.setValue("clientName", "renamed")
            TestKit.bridge.set("settingsCheckPending", true)
            mouseClick(findChild(screen, "backControl"))
            mouseClick(findChild(screen, "backControl"))
            verify(!shown(screen, "applyUnsavedDialog"))
            TestKit.bridge.finishSettingsCheck(true, "")
            const question = dialogOf(screen, "applyUnsavedDialog")
            press(question, "Yes")
            tryCompare(stack, "depth", 1)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 1)
        }

        // A save whose check kept other values: the screen waits for it, then stays, says what was not
        // stored in the window's language and shows what is; nothing is left unsaved, so Back leaves.
        function test_a_save_that_kept_other_values_data() {
            return [
                { tag: "en_US", language: "en_US", ok: "OK",
                  text: "Not every value was stored as entered. The settings show what is stored.\n\n"
                        + "Layout columns: 7 not stored, 4 kept\nStereo: on not stored, off kept" },
                { tag: "ru_RU", language: "ru_RU", ok: "ОК",
                  text: "Не все значения сохранены как введены. Настройки показывают сохранённые.\n\n"
                        + "Столбцы раскладки: 7 не сохранено, оставлено 4\n"
                        + "Стерео: вкл. не сохранено, оставлено выкл." }
            ]
        }
        function test_a_save_that_kept_other_values(data) {
            TestKit.setLanguage(data.language)
            TestKit.bridge.holdSettingsSaves(true)
            const screen = openScreen()
            const status = category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            const columns = fieldOf(status, "layoutColumns")
            retype(columns, "7")
            tryVerify(() => stored("layoutColumns") === 7)
            settings.rows.setValue("stereoEnabled", true)
            mouseClick(findChild(screen, "applyControl"))
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 1)
            // Until the save is back, presses do nothing.
            mouseClick(findChild(screen, "applyControl"))
            mouseClick(findChild(screen, "backControl"))
            wait(20)
            compare(stack.depth, 2)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 1)
            verify(!shown(screen, "applyUnsavedDialog"))
            // The stored record reaches the settings, then the save ends.
            settings.rows.setValue("layoutColumns", 4)
            settings.rows.setValue("stereoEnabled", false)
            settings.setConfigModified(false)
            TestKit.bridge.finishSettingsSave([{ key: "layoutColumns", sent: 7, kept: 4 },
                                               { key: "stereoEnabled", sent: true, kept: false }])
            const notice = dialogOf(screen, "notStoredDialog")
            tryCompare(notice, "opened", true)
            compare(notice.message, data.text)
            compare(columns.text, "4")
            compare(stack.depth, 2)
            waitForRendering(notice.contentItem)
            const picture = "settings_not_stored_" + data.language
            verify(TestKit.saveWindowScreenshot(host.Window.window, picture) !== "")
            tryVerify(() => dialogButtons(notice).length === 1 && dialogButtons(notice)[0].width > 0)
            compare(dialogButtons(notice)[0].text, data.ok)
            mouseClick(dialogButtons(notice)[0])
            tryCompare(notice, "visible", false)
            compare(stack.depth, 2)
            mouseClick(findChild(screen, "backControl"))
            tryCompare(stack, "depth", 1)
            compare(TestKit.bridge.callCount("writeSettingsToStorage"), 1)
        }

        // ---- network

        function test_auto_self_ip() {
            settings.rows.setValue("serverIpAddrA1", "127.0.0.5")
            settings.rows.setValue("serverIpAddrA2", "127.0.0.9")
            settings.rows.setValue("desktopIpAddr1", "10.0.0.7")
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            const mask1 = row(grid, "desktopIpMask1")
            verify(mask1.height === 0)
            const desktop1 = fieldOf(grid, "desktopIpAddr1")
            verify(!desktop1.readOnly)
            click(findChild(row(grid, "autoSelfIpEnabled"), "checkBox"))
            tryVerify(() => stored("autoSelfIpEnabled") === true)
            for (const field of ["desktopIpAddr1", "desktopIpAddr2"]) {
                verify(fieldOf(grid, field).readOnly, field)
                verify(!fieldOf(grid, field).enabled, field)
            }
            for (const field of ["desktopIpMask1", "desktopIpMask2"]) {
                verify(fieldOf(grid, field).visible, field)
                verify(fieldOf(grid, field).readOnly, field)
                tryCompare(fieldOf(grid, field), "text", "255.0.0.0")
            }
            compare(desktop1.text, "127.0.0.1")
            compare(fieldOf(grid, "desktopIpAddr2").text, "127.0.0.1")
            // The masks take the cells right of the addresses.
            tryCompare(row(grid, "desktopIpMask1"), "y", row(grid, "desktopIpAddr1").y)
            verify(row(grid, "desktopIpMask1").x > row(grid, "desktopIpAddr1").x)

            click(findChild(row(grid, "autoSelfIpEnabled"), "checkBox"))
            tryVerify(() => stored("autoSelfIpEnabled") === false)
            verify(!desktop1.readOnly)
            verify(!fieldOf(grid, "desktopIpMask1").visible)
            compare(desktop1.text, "127.0.0.1")
            compare(stored("desktopIpMask1"), "255.0.0.0")
            tryCompare(row(grid, "desktopIpAddr2"), "y", row(grid, "desktopIpAddr1").y)
        }

        function test_reload_flips_auto_self_ip_under_another_category() {
            const screen = openScreen()
            category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            settings.rows.setValue("autoSelfIpEnabled", true)
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            verify(fieldOf(grid, "desktopIpMask2").visible)
            verify(fieldOf(grid, "desktopIpAddr2").readOnly)
            verify(findChild(row(grid, "autoSelfIpEnabled"), "checkBox").checked)
        }

        function test_rtp_rows_stay_disabled_when_opened_disconnected() {
            TestKit.bridge.set("connectedToServer", false)
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            TestKit.bridge.set("connectedToServer", true)
            verify(!findChild(row(grid, "useOwnRtpQueueParams"), "checkBox").enabled)
            for (const field of ["rtpRecvDelaySize", "rtpRecvDelayMaxSize", "rtpAudioDataLength"])
                verify(fieldOf(grid, field).readOnly, field)
            verify(!fieldOf(grid, "desktopRtpPort").readOnly)
        }

        function test_streaming_protocol_chooser() {
            settings.rows.setValue("streamingProtocol", 1)
            const screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            const chooser = findChild(grid, "streamingProtocolChooser")
            compare(chooser.currentIndex, 1)
            compare(chooser.displayText, "TCP")
            // The last cell, right of the audio data length.
            const length = row(grid, "rtpAudioDataLength")
            verify(chooser.parent.x > length.x)
            click(chooser)
            tryCompare(chooser.popup, "opened", true)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryVerify(() => stored("streamingProtocol") === 0)
            settings.rows.setValue("streamingProtocol", 0)
        }

        // ---- audio

        function test_device_choosers() {
            TestKit.bridge.setResult("getInputAudioDevices", [{ name: "Mic" }, { name: "Headset" }, { name: "Mic" }])
            TestKit.bridge.setResult("getOutputAudioDevices", [{ name: "Speakers" }, { name: "Headset" }])
            settings.rows.setValue("audioInputName", "Mic")
            settings.rows.setValue("audioOutputName", "Gone")
            const screen = openScreen()
            const audio = category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            const capture = findChild(audio, "captureDeviceChooser")
            const playback = findChild(audio, "playbackDeviceChooser")
            compare(capture.currentIndex, 2)
            compare(playback.currentIndex, 0)
            compare(playback.displayText, "Speakers")
            compare(stored("audioOutputName"), "Gone")
            click(playback)
            tryCompare(playback.popup, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => stored("audioOutputName") === "Headset")
            // The lists are asked again when the category is shown again.
            const asked = TestKit.bridge.callCount("getInputAudioDevices")
            category(screen, DesktopUi.SettingsWindowArea.Category.Status)
            category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            compare(TestKit.bridge.callCount("getInputAudioDevices"), asked + 1)
        }

        function test_noise_suppression_shows_the_level() {
            settings.rows.setValue("noiseReductionLevel", 2)
            const screen = openScreen()
            const audio = category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            const column = findChild(audio, "noiseReductionColumn")
            const level = findChild(audio, "noiseReductionChooser")
            verify(column.visible)
            compare(level.currentIndex, 2)
            compare(level.displayText, "High")
            click(findChild(row(audio, "noiseSuppressionEnabled"), "checkBox"))
            compare(stored("noiseSuppressionEnabled"), false)
            verify(!column.visible)
            click(findChild(row(audio, "noiseSuppressionEnabled"), "checkBox"))
            verify(column.visible)
        }

        // The brightest pixel of an item's picture, as the sum of its channels (0 to 3).
        function brightest(item) {
            const img = grabImage(item)
            let most = 0
            for (let y = 0; y < img.height; ++y)
                for (let x = 0; x < img.width; ++x) {
                    const c = img.pixel(x, y)
                    most = Math.max(most, c.r + c.g + c.b)
                }
            return most
        }

        function test_gain_control_lock() {
            settings.rows.setValue("gainControllerEnabled", true)
            settings.rows.setValue("stereoEnabled", true)
            TestKit.bridge.set("disableAutoGainControl", true)
            const screen = openScreen()
            const audio = category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            const gain = findChild(row(audio, "gainControllerEnabled"), "checkBox")
            const stereo = findChild(row(audio, "stereoEnabled"), "checkBox")
            verify(!gain.enabled)
            verify(gain.checked)
            verify(stereo.enabled)
            verify(stereo.checked)
            // Both ticked, the locked one visibly paler.
            waitForRendering(audio)
            verify(!grabImage(gain).equals(grabImage(stereo)), "the disabled box looks like the enabled one")
            verify(brightest(gain) < brightest(stereo) - 0.3,
                   "tick " + brightest(gain) + " against " + brightest(stereo))
            saveScreenshot(audio, "settings_audio_locked_gain_control")
        }

        // ---- pictures

        function test_screenshots_data() {
            return [{ tag: "en_US", language: "en_US" }, { tag: "ru_RU", language: "ru_RU" }]
        }
        function test_screenshots(data) {
            verify(TestKit.setLanguage(data.language) >= (data.language === "en_US" ? 0 : 1))
            settings.rows.setValue("serverIpAddrA1", "127.0.0.5")
            settings.rows.setValue("autoSelfIpEnabled", true)
            settings.rows.setValue("rtpRecvDelaySize", 5)
            host.width = 1024
            host.height = 768
            let screen = openScreen()
            const grid = category(screen, DesktopUi.SettingsWindowArea.Category.Network)
            verify(findChild(row(grid, "rtpRecvDelaySize"), "notice").visible)
            const area = findChild(screen, "categoryArea")
            sameColor(area.color, 68, 68, 68)
            const network = findChild(findChild(screen, "categoryPanel").item, "categoryNetwork")
            sameColor(findChild(network, "label").color, 255, 81, 81)
            if (data.language === "ru_RU")
                verify(findChild(network, "label").text !== "Network")
            // The picture shows the automatic addresses and the notice.
            const flick = findChild(screen, "categoryFlickable")
            flick.contentY = row(grid, "autoSelfIpEnabled").y
            waitForRendering(screen)
            saveScreenshot(screen, "settings_network_wide_" + data.language)

            stack.pop(null, StackView.Immediate)
            host.width = 600
            host.height = 800
            TestKit.bridge.setResult("getInputAudioDevices", [{ name: "Built-in microphone" }])
            TestKit.bridge.setResult("getOutputAudioDevices", [{ name: "Built-in speakers" }])
            screen = openScreen()
            category(screen, DesktopUi.SettingsWindowArea.Category.Audio)
            compare(findChild(screen, "categoryPanel").item.objectName, "topPanel")
            saveScreenshot(screen, "settings_audio_narrow_" + data.language)
        }
    }

    Component {
        id: recorder
        MessageRecorder {}
    }
}
