import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import qt_common_gui 1.0 as QtCommonUi

TestHost {
    id: host

    width: 700
    height: 500

    Popup {
        id: logs_popup
        width: 660
        height: 460
        modal: true

        QtCommonUi.DebugLogArea {
            id: area
            anchors.fill: parent
            debugLogger: logModel
        }
    }

    CrvTestCase {
        name: "DebugLogArea"

        function setUp() {
            logs_popup.open()
            tryCompare(logs_popup, "opened", true)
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
            copyVia("copyAll")
            const all = lines(logProbe.clipboardText())
            compare(all.length, 3)
            verify(all[1].endsWith("beta two"))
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
            mouseClick(findChild(area, "logTab"))
        }

        function test_close_button_closes_the_host() {
            const close = findChild(area, "closeButton")
            verify(close.visible)
            mouseClick(close)
            tryCompare(logs_popup, "visible", false)
        }

        function test_screenshot() {
            const texts = []
            for (let i = 0; i < 30; ++i)
                texts.push((i % 3 === 0 ? "Connection " : "Stream ") + i)
            writeRecords(texts)
            findChild(area, "filterField").text = "stream"
            waitForRendering(area)
            verify(TestKit.saveWindowScreenshot(host.Window.window, "debug_log_popup_en_US") !== "")
        }
    }
}
