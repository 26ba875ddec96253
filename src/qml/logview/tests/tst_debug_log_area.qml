import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import qt_common_gui 1.0 as QtCommonUi

TestHost {
    id: host

    width: 700
    height: 500

    // The host asks nothing of the view but its closeRequested signal.
    Popup {
        id: viewPopup
        width: 660
        height: 460
        modal: true

        QtCommonUi.DebugLogArea {
            id: area
            anchors.fill: parent
            debugLogger: logModel
            onCloseRequested: viewPopup.close()
        }
    }

    Component {
        id: areaComponent
        QtCommonUi.DebugLogArea {
            width: 660
            height: 460
            debugLogger: logModel
        }
    }

    CrvTestCase {
        name: "DebugLogArea"

        function setUp() {
            viewPopup.open()
            tryCompare(viewPopup, "opened", true)
            findChild(area, "logTab").checked = true
            findChild(area, "filterField").text = ""
            logModel.clearDebugLogRecords()
            logProbe.clearClipboard()
        }

        // The copied rows (the model's rows end with their record's line end).
        function lines(text) {
            return text.split(/\r?\n/).filter(l => l !== "")
        }

        function rows() {
            const list = findChild(area, "logList")
            return list.count
        }
        function writeRecords(texts) {
            const list = findChild(area, "logList")
            const before = logModel.debugLogFilterModel.rowCount()
            for (const t of texts)
                logProbe.write(t)
            tryVerify(() => logModel.debugLogFilterModel.rowCount() >= before + texts.length, 5000)
        }
        function copyVia(name) {
            const button = findChild(area, "copyButton")
            mouseClick(button)
            const menu = findChild(area, "copyMenu")
            tryCompare(menu, "opened", true)
            const entry = findChild(menu, name) || menu.itemAt(name === "copyAll" ? 0 : 1)
            mouseClick(entry)
            tryCompare(menu, "visible", false)
        }

        function test_filter_copy_clear() {
            writeRecords(["Alpha one", "beta two", "ALPHA three"])
            const list = findChild(area, "logList")
            tryCompare(list, "count", 3)
            const toggle = findChild(area, "searchToggle")
            const field = findChild(area, "filterField")
            verify(!field.visible)
            mouseClick(toggle)
            verify(field.visible)
            waitForRendering(area)
            mouseClick(field)
            verify(field.activeFocus)
            keyClick("a")
            keyClick("l")
            keyClick("p")
            compare(logModel.debugLogFilterString, "alp")
            tryCompare(list, "count", 2)
            verify(!toggle.enabled)
            // Copy visible under a filter: exactly the rows shown.
            copyVia("copyVisible")
            const visible = lines(logProbe.clipboardText())
            compare(visible.length, 2)
            verify(visible[0].endsWith("Alpha one"))
            verify(visible[1].endsWith("ALPHA three"))
            field.text = ""
            tryCompare(list, "count", 3)
            verify(toggle.enabled)
            verify(field.visible)
            // Toggled off with the field empty: the field hides.
            mouseClick(toggle)
            verify(!toggle.checked)
            verify(!field.visible)
            copyVia("copyAll")
            const all = lines(logProbe.clipboardText())
            compare(all.length, 3)
            verify(all[1].endsWith("beta two"))
            // Every row as the model holds it (with its own line end), joined by "\n".
            const model = logModel.debugLogFilterModel
            const rowTexts = []
            for (let i = 0; i < model.rowCount(); ++i)
                rowTexts.push(model.data(model.index(i, 0)))
            compare(logProbe.clipboardText(), rowTexts.join("\n"))
            // Rows are the plain record text without its line end.
            const text = findChild(list.itemAtIndex(0), "rowText")
            verify(text.readOnly)
            verify(text.text.endsWith("Alpha one"))
            mouseClick(findChild(area, "clearButton"))
            tryCompare(list, "count", 0)
            // With no row shown, nothing is copied.
            logProbe.clearClipboard()
            copyVia("copyVisible")
            compare(logProbe.clipboardText(), "")
        }

        function test_follows_the_end() {
            const texts = []
            for (let i = 0; i < 60; ++i)
                texts.push("record " + i)
            writeRecords(texts)
            const list = findChild(area, "logList")
            tryVerify(() => list.atYEnd)
            writeRecords(["newest"])
            tryVerify(() => list.atYEnd)
            // Scrolled up: the view stays.
            waitForRendering(list)
            list.contentY = 0
            tryVerify(() => !list.autoScrollToEnd)
            writeRecords(["another"])
            wait(50)
            compare(list.contentY, 0)
            list.positionViewAtEnd()
            tryVerify(() => list.autoScrollToEnd)
            writeRecords(["last"])
            tryVerify(() => list.atYEnd)
        }

        // The list at its end with more rows than fit.
        function fillToTheEnd(list) {
            const texts = []
            for (let i = 0; i < 60; ++i)
                texts.push("record " + i)
            writeRecords(texts)
            tryVerify(() => list.count === 60 && list.atYEnd)
            waitForRendering(list)
        }

        function test_one_row_up_it_stays() {
            const list = findChild(area, "logList")
            fillToTheEnd(list)
            const rowHeight = list.itemAtIndex(list.count - 1).height
            verify(rowHeight > 0)
            // Exactly one row up: the last row is just out of sight.
            list.contentY -= rowHeight
            const up = list.contentY
            tryVerify(() => !list.autoScrollToEnd)
            writeRecords(["one more", "and another"])
            tryCompare(list, "count", 62)
            wait(50)
            compare(list.contentY, up)
            // One row down again is the end: following resumes.
            list.contentY = list.contentHeight - list.height + list.originY
            tryVerify(() => list.autoScrollToEnd)
            writeRecords(["followed"])
            tryCompare(list, "count", 63)
            tryVerify(() => list.atYEnd && list.itemAtIndex(62) !== null)
            verify(findChild(list.itemAtIndex(62), "rowText").text.endsWith("followed"))
        }

        SignalSpy {
            id: contentYSpy
            signalName: "contentYChanged"
        }
        SignalSpy {
            id: insertSpy
            signalName: "rowsInserted"
        }

        function test_one_reposition_per_turn() {
            const list = findChild(area, "logList")
            fillToTheEnd(list)
            contentYSpy.target = list
            insertSpy.target = logModel.debugLogFilterModel
            contentYSpy.clear()
            insertSpy.clear()
            // Three records taken by the model one by one within this turn.
            verify(logProbe.writeNow("burst 1"))
            verify(logProbe.writeNow("burst 2"))
            verify(logProbe.writeNow("burst 3"))
            compare(insertSpy.count, 3)
            compare(contentYSpy.count, 0)
            tryCompare(list, "count", 63)
            tryVerify(() => list.atYEnd && list.itemAtIndex(62) !== null)
            wait(50)
            compare(contentYSpy.count, 1)
            verify(findChild(list.itemAtIndex(62), "rowText").text.endsWith("burst 3"))
            contentYSpy.target = null
            insertSpy.target = null
        }

        // The log cleared while the view is still making the rows just out of sight (a jump, then
        // moves by a pixel that need no new row in sight) leaves the view empty and following, and
        // says nothing about rows it could not cancel.
        function test_clear_while_rows_are_made() {
            const list = findChild(area, "logList")
            fillToTheEnd(list)
            list.positionViewAtIndex(20, ListView.Beginning)
            for (let i = 0; i < 3; ++i)
                list.contentY += 1
            logModel.clearDebugLogRecords()
            compare(list.count, 0)
            writeRecords(["after the clear"])
            tryVerify(() => list.count === 1 && list.itemAtIndex(0) !== null)
            verify(findChild(list.itemAtIndex(0), "rowText").text.endsWith("after the clear"))
            tryVerify(() => list.autoScrollToEnd)
        }

        // A second view on its settings page, made now, with the popup (modal) closed.
        function newSettingsView() {
            viewPopup.close()
            tryCompare(viewPopup, "visible", false)
            const view = createTemporaryObject(areaComponent, host)
            mouseClick(findChild(view, "settingsTab"))
            waitForRendering(view)
            return view
        }

        // A click makes a row current and a second click clears it; only on a touch platform the
        // current row is highlighted and alone selectable.
        function test_row_selection_data() {
            return [{ tag: "desktop", mobile: false }, { tag: "touch", mobile: true }]
        }
        function test_row_selection(data) {
            writeRecords(["first row", "second row", "third row"])
            viewPopup.close()
            tryCompare(viewPopup, "visible", false)
            const view = createTemporaryObject(areaComponent, host, { isMobileOs: data.mobile })
            const list = findChild(view, "logList")
            tryVerify(() => list.count === 3 && list.itemAtIndex(2) !== null)
            waitForRendering(view)
            const row = list.itemAtIndex(1)
            compare(list.currentIndex, -1)
            // On the text itself on a touch platform, beside it on a desktop (where the text takes presses).
            const text = findChild(row, "rowText")
            mouseClick(row, data.mobile ? text.x + 20 : row.width - 5, row.height / 2)
            compare(list.currentIndex, 1)
            compare(row.highlighted, data.mobile)
            compare(findChild(row, "rowText").selectByMouse, true)
            compare(findChild(list.itemAtIndex(0), "rowText").selectByMouse, !data.mobile)
            // Beside the text, late enough to make no double click with the first.
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(row, row.width - 5, row.height / 2)
            compare(list.currentIndex, -1)
            verify(!row.highlighted)
        }

        function test_add_menu_offers_the_unlisted_ids() {
            const view = newSettingsView()
            const streams = findChild(view, "streamList")
            const saved = streams.count
            const listed = []
            for (let i = 0; i < saved - 1; ++i)
                listed.push(findChild(streams.itemAtIndex(i), "streamId").text)
            const add = findChild(view, "addButton")
            const menu = findChild(view, "addMenu")
            // Every known id is listed already: no menu.
            for (const id of listed)
                logProbe.query(id)
            compare(logModel.getAllDebugLogStreamIds().filter(id => listed.indexOf(id) < 0).length, 0)
            mouseClick(add)
            wait(50)
            verify(!menu.visible)
            logProbe.query("zeta")
            logProbe.query("gamma")
            mouseClick(add)
            tryCompare(menu, "opened", true)
            // In the order received (ascending), without the listed ones.
            compare(menu.count, 2)
            compare(menu.itemAt(0).text, "gamma")
            compare(menu.itemAt(1).text, "zeta")
            waitForRendering(menu.contentItem)
            mouseClick(menu.itemAt(1))
            tryCompare(menu, "visible", false)
            compare(streams.count, saved + 1)
            waitForRendering(streams)
            const added = streams.itemAtIndex(saved - 1)
            compare(findChild(added, "streamId").text, "zeta")
            verify(findChild(added, "streamSwitch").checked)
            compare(findChild(streams.itemAtIndex(saved), "streamId").text, "")
            verify(findChild(view, "applyButton").enabled)
            mouseClick(add)
            tryCompare(menu, "opened", true)
            compare(menu.count, 1)
            compare(menu.itemAt(0).text, "gamma")
            waitForRendering(menu.contentItem)
            mouseClick(menu.itemAt(0))
            tryCompare(menu, "visible", false)
            compare(streams.count, saved + 2)
            mouseClick(add)
            wait(50)
            verify(!menu.visible)
            // Undo brings the saved list back.
            mouseClick(findChild(view, "undoButton"))
            compare(streams.count, saved)
        }

        function test_level_outside_the_list_selects_nothing() {
            const held = logModel.getDebugLogLevel()
            logModel.setDebugLogLevel(7)
            tryVerify(() => /"LoggingLevel"\s*:\s*7/.test(logProbe.settingsFile()))
            // The file holds a marker the model would drop on its next write.
            const marked = logProbe.settingsFile().replace(/}\s*$/, ",\"Marker\":1}")
            logProbe.overwriteSettingsFile(marked)
            const view = newSettingsView()
            const box = findChild(view, "levelBox")
            compare(box.currentIndex, -1)
            compare(box.displayText, "")
            wait(50)
            compare(logProbe.settingsFile(), marked)
            compare(logModel.getDebugLogLevel(), 7)
            // Picking an entry writes it; picking the held one again writes nothing.
            mouseClick(box)
            tryCompare(box.popup, "opened", true)
            mouseClick(box.popup.contentItem.itemAtIndex(3))
            tryCompare(box.popup, "visible", false)
            compare(logModel.getDebugLogLevel(), 3)
            tryVerify(() => /"LoggingLevel"\s*:\s*3/.test(logProbe.settingsFile()))
            const written = logProbe.settingsFile().replace(/}\s*$/, ",\"Marker\":2}")
            logProbe.overwriteSettingsFile(written)
            mouseClick(box)
            tryCompare(box.popup, "opened", true)
            mouseClick(box.popup.contentItem.itemAtIndex(3))
            tryCompare(box.popup, "visible", false)
            compare(box.currentIndex, 3)
            wait(50)
            compare(logProbe.settingsFile(), written)
            logModel.setDebugLogLevel(held)
        }

        function test_level_and_streams() {
            mouseClick(findChild(area, "settingsTab"))
            const level = findChild(area, "levelBox")
            compare(level.currentValue, 2)
            level.currentIndex = 4
            tryVerify(() => /"LoggingLevel"\s*:\s*4/.test(logProbe.settingsFile()))
            compare(logModel.getDebugLogLevel(), 4)
            const streams = findChild(area, "streamList")
            compare(streams.count, 3)
            const apply = findChild(area, "applyButton")
            verify(!apply.enabled)
            // Typing into the trailing row adds a row and a new empty one.
            waitForRendering(area)
            const last = findChild(streams.itemAtIndex(2), "streamId")
            mouseClick(last)
            verify(last.activeFocus)
            keyClick("g")
            keyClick(Qt.Key_Tab)
            tryCompare(streams, "count", 4)
            verify(apply.enabled)
            verify(!findChild(streams.itemAtIndex(2), "streamSwitch").checked)
            mouseClick(findChild(area, "undoButton"))
            compare(streams.count, 3)
            waitForRendering(streams)
            verify(!apply.enabled)
            // Unticking alpha, then ticking it again.
            const alpha = findChild(streams.itemAtIndex(0), "streamSwitch")
            verify(alpha.checked)
            mouseClick(alpha)
            verify(apply.enabled)
            mouseClick(alpha)
            verify(!apply.enabled)
            // An erased id is dropped by Apply.
            const beta = findChild(streams.itemAtIndex(1), "streamId")
            beta.text = ""
            beta.editingFinished()
            verify(apply.enabled)
            mouseClick(apply)
            tryVerify(() => logProbe.settingsFile().indexOf("beta") < 0)
            verify(/"LogStates"\s*:\s*\[\s*\{\s*"alpha"\s*:\s*true\s*\}\s*\]/.test(logProbe.settingsFile()),
                   logProbe.settingsFile())
            compare(streams.count, 2)
            // A model made at the next start reads the written list.
            const states = logProbe.statesReadAtStart()
            compare(states.length, 1)
            compare(states[0].id, "alpha")
            compare(states[0].enabled, true)
            mouseClick(findChild(area, "logTab"))
        }

        // The ten icons are the module's resources, 24 x 24.
        function test_icons_are_resources() {
            const names = ["description", "settings", "search", "content_copy", "delete_sweep", "done", "undo",
                           "close", "add", "delete"]
            for (const name of names) {
                const image = createTemporaryQmlObject(
                    "import QtQuick\nImage { source: 'qrc:/qt/qml/qt_common_gui/qml/resources/images/outline_" +
                    name + "_black_24.png' }", host, name)
                compare(image.status, Image.Ready, name)
                compare(image.sourceSize, Qt.size(24, 24), name)
            }
        }

        SignalSpy {
            id: closeSpy
            target: area
            signalName: "closeRequested"
        }

        function test_close_button_asks_the_host() {
            closeSpy.clear()
            const close = findChild(area, "closeButton")
            verify(close.visible)
            mouseClick(close)
            compare(closeSpy.count, 1)
            tryCompare(viewPopup, "visible", false)
        }

        // Records of several lines (the log's continuation lines) and records long enough to wrap stand
        // one below the other as they arrive, and again after the view's width changed.
        function test_rows_stand_apart() {
            const list = findChild(area, "logList")
            const more = "\r\n" + " ".repeat(37)
            const longText = "a record long enough to wrap over several lines of the view; ".repeat(6)
            const texts = ["short one", longText + "A",
                           "STATISTICS: RtpAudioClient: IoStat: Sockets=0" + more
                           + "STATISTICS: RtpAudioClient: Total (mks): steps=3 max=98 at 22:54:58 avg=39 min=5"
                           + " ratio=0.000020" + more + "STATISTICS: RtpAudioClient: Wait (mks): steps=2 max=3000644",
                           "short two", longText + longText + "B"]
            // Arriving one by one while the view follows the end.
            for (let round = 0; round < 4; ++round) {
                for (const text of texts) {
                    writeRecords([text])
                    wait(10)
                }
            }
            tryCompare(list, "count", 4 * texts.length)
            tryVerify(() => list.atYEnd)
            waitForRendering(list)
            for (let i = list.indexAt(1, list.contentY); i < list.count - 1; ++i) {
                const row = list.itemAtIndex(i), below = list.itemAtIndex(i + 1)
                verify(row !== null && below !== null, "rows " + i + " and " + (i + 1) + " at the end")
                verify(below.y >= row.y + row.height, "row " + (i + 1) + " at " + below.y + " below row " + i
                       + " ending at " + (row.y + row.height))
            }
            for (const width of [660, 380, 660]) {
                viewPopup.width = width
                list.positionViewAtBeginning()
                waitForRendering(list)
                for (let i = 0; i < texts.length; ++i) {
                    const row = list.itemAtIndex(i)
                    verify(row !== null, "row " + i + " at " + width)
                    const text = findChild(row, "rowText")
                    if (i === 1 || i === 2 || i === 4)
                        verify(text.lineCount > 1, "row " + i + " on several lines at " + width)
                    verify(row.height >= text.contentHeight, "row " + i + " holds its text at " + width)
                    if (i > 0) {
                        const above = list.itemAtIndex(i - 1)
                        verify(row.y >= above.y + above.height,
                               "row " + i + " at " + row.y + " below row " + (i - 1) + " ending at "
                               + (above.y + above.height) + ", width " + width)
                    }
                }
            }
            verify(TestKit.saveWindowScreenshot(host.Window.window, "debug_log_rows") !== "")
        }

        // The icon square in the middle of a button against its ground (the square's corner): the share
        // of pixels that stand out from the ground, and how far the most distant one stands out (0 to 1).
        // A glyph is a small share; a tinted opaque picture nearly all of it.
        function iconInk(button) {
            const img = grabImage(button)
            const x0 = Math.round((img.width - 24) / 2), y0 = Math.round((img.height - 24) / 2)
            const ground = img.pixel(x0, y0)
            let ink = 0, contrast = 0
            for (let y = y0; y < y0 + 24; ++y) {
                for (let x = x0; x < x0 + 24; ++x) {
                    const c = img.pixel(x, y)
                    const d = Math.max(Math.abs(c.r - ground.r), Math.abs(c.g - ground.g), Math.abs(c.b - ground.b))
                    contrast = Math.max(contrast, d)
                    if (d > 0.3)
                        ++ink
                }
            }
            return { share: ink / (24 * 24), contrast: contrast }
        }

        // Every toolbar icon shows its glyph, on a selected and on an unselected tab too, and a disabled
        // button's glyph stands out less than an enabled one's.
        function test_icons_show_their_glyphs() {
            waitForRendering(area)
            const closeInk = iconInk(findChild(area, "closeButton"))
            for (const name of ["logTab", "settingsTab", "searchToggle", "copyButton", "clearButton", "closeButton"]) {
                const ink = iconInk(findChild(area, name))
                verify(ink.share > 0.02 && ink.share < 0.5, name + ": ink share " + ink.share)
                verify(ink.contrast > 0.6, name + ": contrast " + ink.contrast)
            }
            mouseClick(findChild(area, "settingsTab"))
            waitForRendering(area)
            const apply = findChild(area, "applyButton")
            verify(!apply.enabled)
            const applyInk = iconInk(apply)
            verify(applyInk.share < 0.5, "apply: ink share " + applyInk.share)
            verify(applyInk.contrast < closeInk.contrast - 0.2,
                   "disabled " + applyInk.contrast + " against enabled " + closeInk.contrast)
            verify(TestKit.saveWindowScreenshot(host.Window.window, "debug_log_icons") !== "")
            mouseClick(findChild(area, "logTab"))
        }

        // The tab of the page shown is the dark, emphasised one, as the style draws a checked button; the
        // other tab is light. Read on the screen at each tab's corner, beside its glyph.
        function test_shown_tab_is_the_emphasised_one_data() {
            return [{ tag: "log", shown: "logTab", other: "settingsTab", page: 0 },
                    { tag: "settings", shown: "settingsTab", other: "logTab", page: 1 }]
        }
        function test_shown_tab_is_the_emphasised_one(data) {
            mouseClick(findChild(area, data.shown))
            verify(findChild(area, data.shown).checked)
            verify(!findChild(area, data.other).checked)
            waitForRendering(area)
            const lightness = name => {
                const img = grabImage(findChild(area, name))
                const c = img.pixel(4, Math.round(img.height / 2))
                return (c.r + c.g + c.b) / 3
            }
            const shown = lightness(data.shown), other = lightness(data.other)
            verify(shown < other - 0.3, "shown tab " + shown + ", other tab " + other)
            // The tabs take the style's control palette; the area, a plain item, has the platform's.
            const shownTab = findChild(area, data.shown), otherTab = findChild(area, data.other)
            compare(findChild(shownTab, "tabBackground").color, shownTab.palette.dark)
            compare(findChild(otherTab, "tabBackground").color, otherTab.palette.button)
            verify(TestKit.saveWindowScreenshot(host.Window.window, "debug_log_tabs_" + data.tag) !== "")
            mouseClick(findChild(area, "logTab"))
        }

        // Opening the search field puts the keyboard into it.
        function test_search_opens_with_the_focus() {
            const toggle = findChild(area, "searchToggle")
            const field = findChild(area, "filterField")
            mouseClick(toggle)
            verify(field.visible)
            verify(field.activeFocus)
            keyClick("x")
            compare(field.text, "x")
            field.text = ""
            mouseClick(toggle)
            verify(!field.visible)
        }

        // Each button tells what it does when the pointer rests on it.
        function test_buttons_have_tooltips_data() {
            return [
                { tag: "logTab", page: 0 }, { tag: "settingsTab", page: 0 }, { tag: "searchToggle", page: 0 },
                { tag: "copyButton", page: 0 }, { tag: "clearButton", page: 0 }, { tag: "closeButton", page: 0 },
                { tag: "addButton", page: 1 }
            ]
        }
        function test_buttons_have_tooltips(data) {
            if (data.page === 1)
                mouseClick(findChild(area, "settingsTab"))
            const button = findChild(area, data.tag)
            verify(button.visible && button.enabled)
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.ToolTip.visible, 3000)
            verify(button.ToolTip.text !== "")
            mouseMove(area, 5, area.height - 5)
            tryVerify(() => !button.ToolTip.visible, 3000)
            mouseClick(findChild(area, "logTab"))
        }

        function cleanup() {
            TestKit.setLanguage("en_US")
        }

        // The log page with 30 rows under a filter and its copy menu open, then the settings page.
        function test_screenshot_data() {
            return [{ tag: "en_US" }, { tag: "ru_RU" }]
        }
        function test_screenshot(data) {
            const russian = data.tag === "ru_RU"
            if (russian)
                verify(TestKit.setLanguage(data.tag) > 0)
            const texts = []
            for (let i = 0; i < 30; ++i)
                texts.push((i % 3 === 0 ? "Connection " : "Stream ") + i)
            writeRecords(texts)
            findChild(area, "filterField").text = "stream"
            tryCompare(findChild(area, "logList"), "count", 20)
            mouseClick(findChild(area, "copyButton"))
            const menu = findChild(area, "copyMenu")
            tryCompare(menu, "opened", true)
            if (russian) {
                verify(menu.itemAt(0).text !== "Copy all", menu.itemAt(0).text)
                verify(menu.itemAt(1).text !== "Copy visible", menu.itemAt(1).text)
            } else {
                compare(menu.itemAt(0).text, "Copy all")
            }
            waitForRendering(menu.contentItem)
            verify(TestKit.saveWindowScreenshot(host.Window.window, "debug_log_popup_" + data.tag) !== "")
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            // The level names are the log's own words in every language.
            mouseClick(findChild(area, "settingsTab"))
            const level = findChild(area, "levelBox")
            const names = ["ErrorsOnly", "ObjsThreads", "ConnStatus", "Statistics", "ProcDetails", "Everything"]
            for (let i = 0; i < names.length; ++i)
                compare(level.textAt(i), names[i])
            waitForRendering(area)
            verify(TestKit.saveWindowScreenshot(host.Window.window, "debug_log_settings_" + data.tag) !== "")
            mouseClick(findChild(area, "logTab"))
        }
    }
}
