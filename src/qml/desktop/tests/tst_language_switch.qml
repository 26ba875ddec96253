import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi
import desktop.gui as DesktopUi

// The main window with the settings screen on its stack and a partner's properties shown, and two dialer
// windows open: Russian, then English again. Every text of every object in them is read each time.
TestHost {
    id: host

    readonly property var bridge: TestKit.bridge

    Instantiator {
        id: rowObjects
        model: TestKit.rows
        delegate: QtObject {
            required property var model
        }
    }

    Component {
        id: mainWindowComponent
        Window {
            readonly property alias stack: stack_view
            width: 1000
            height: 700
            visible: true
            StackView {
                id: stack_view
                anchors.fill: parent
                initialItem: DesktopUi.ApplicationWindowArea {
                    stackView: stack_view
                }
            }
        }
    }

    Component {
        id: settingsComponent
        DesktopUi.SettingsWindowArea {}
    }

    Component {
        id: dialerComponent
        DesktopUi.DialerWindow {}
    }

    CrvTestCase {
        name: "LanguageSwitch"

        function setUp() {
            TestKit.rows.setRows([
                { connectionId: "conn-1", slotName: "Gate 1", sipAbonentId: "sip-1",
                  sipStatus: CrvCommonUi.Enums.SipStatus.Online },
                { connectionId: "conn-2", slotName: "Gate 2", sipAbonentId: "sip-2",
                  sipStatus: CrvCommonUi.Enums.SipStatus.Online }])
            host.bridge.set("sipNumbers", [])
            host.bridge.clearCalls()
        }

        function cleanup() {
            TestKit.setLanguage("en_US")
        }

        // Every string "text", "title" and "displayText" under an object: its data (children and
        // resources), the content items of windows, popups and views, the items that loaders made. The
        // choices of the combo boxes and the partner's property values are among them: they follow too.
        function texts(object, out, seen) {
            if (!object || seen.has(object))
                return
            seen.add(object)
            for (const name of ["text", "title", "displayText"]) {
                if (typeof object[name] === "string" && object[name] !== "")
                    out.push(object[name])
            }
            for (const name of ["contentItem", "item"]) {
                if (object[name] && typeof object[name] === "object")
                    texts(object[name], out, seen)
            }
            const data = object.data !== undefined ? object.data : object.children
            if (data) {
                for (let i = 0; i < data.length; ++i)
                    texts(data[i], out, seen)
            }
        }

        function allTexts(windows) {
            const out = []
            const seen = new Set()
            for (const w of windows)
                texts(w, out, seen)
            return out
        }

        // Russian words: two Cyrillic letters in a row ("Re\u0441ent" has one, in an English word).
        function cyrillic(list) {
            return list.filter(t => /[\u0400-\u04FF]{2}/.test(t))
        }

        // Counts a window's frames from now on (waitForRendering would wait for a frame after a first one
        // that may already have come while another window was waited for).
        function countFrames(w) {
            const frames = { count: 0 }
            w.frameSwapped.connect(() => ++frames.count)
            return frames
        }

        function openViews() {
            const main = createTemporaryObject(mainWindowComponent, host)
            const frames = [countFrames(main)]
            tryCompare(main, "visible", true)
            const screen = main.stack.push(settingsComponent, { stackView: main.stack, passwordProtection: false },
                                           StackView.Immediate)
            verify(screen)
            main.stack.get(0).showPartnerProperties(rowObjects.objectAt(0).model)
            const dialers = []
            for (let i = 0; i < 2; ++i) {
                const w = createTemporaryObject(dialerComponent, host, { abonent: rowObjects.objectAt(i).model })
                frames.push(countFrames(w))
                w.openPrepare()
                w.show()
                dialers.push(w)
            }
            tryVerify(() => frames.every(f => f.count > 0), 5000, "a frame of every window")
            return [main].concat(dialers)
        }

        // Texts shown but not whole: elided or cut labels, fields narrower than their text. Each as
        // "objectName or type: text".
        function overflows(object, out, seen) {
            if (!object || seen.has(object))
                return
            seen.add(object)
            if (object.visible === false)
                return
            const text = object.text
            if (typeof text === "string" && text !== "" && object.width !== undefined) {
                let owner = object.parent
                while (owner && !owner.objectName)
                    owner = owner.parent
                const name = (object.objectName || String(object).replace(/\(.*$/, ""))
                             + (owner ? " in " + owner.objectName : "") + ": " + text
                if (object.truncated === true)
                    out.push(name + " (elided)")
                else if (object.truncated === false && object.wrapMode === Text.NoWrap
                         && object.contentWidth > object.width + 1)
                    out.push(name + " (" + object.contentWidth + " in " + object.width + ")")
                else if (object.cursorPosition !== undefined && object.truncated === undefined
                         && object.wrapMode === TextInput.NoWrap) {
                    const room = object.width - (object.leftPadding || 0) - (object.rightPadding || 0)
                    if (object.contentWidth > room + 1)
                        out.push(name + " (" + object.contentWidth + " in " + room + ")")
                }
            }
            for (const child of ["contentItem", "item", "background"]) {
                if (object[child] && typeof object[child] === "object")
                    overflows(object[child], out, seen)
            }
            const data = object.data !== undefined ? object.data : object.children
            if (data) {
                for (let i = 0; i < data.length; ++i)
                    overflows(data[i], out, seen)
            }
        }

        function allOverflows(windows) {
            const out = []
            const seen = new Set()
            for (const w of windows)
                overflows(w.contentItem, out, seen)
            return out
        }

        // Every text shown fits its place in both languages: the footer's cell-size editor open, the
        // settings screen's categories in turn, the partner's properties and two dialers.
        function test_texts_fit_in_both_languages_data() {
            return [{ tag: "en_US" }, { tag: "ru_RU" }]
        }
        function test_texts_fit_in_both_languages(data) {
            // A three-digit width to show (the fake rows' cells stay hidden at the height of 0).
            TestKit.bridge.settings.rows.setValue("abonentCellWidth", 350)
            TestKit.setLanguage(data.tag)
            const windows = openViews()
            const main = windows[0]
            main.width = 1200
            const screen = main.stack.currentItem
            for (const category of [0, 1, 2]) {
                screen.currentCategory = category
                const loader = findChild(screen, "categoryLoader")
                tryVerify(() => loader.item !== null)
                waitForRendering(main.contentItem)
                compare(allOverflows(windows), [], data.tag + ", category " + category)
            }
            main.stack.pop(null, StackView.Immediate)
            const area = main.stack.currentItem
            const partner = findChild(area, "partnerPropertiesPopup")
            partner.close()
            tryCompare(partner, "visible", false)
            tryVerify(() => findChild(area, "wideFooter") !== null)
            mouseClick(findChild(area, "resizeButton"))
            const editor = findChild(area, "cellSizeEditor")
            tryCompare(editor, "visible", true)
            waitForRendering(main.contentItem)
            compare(allOverflows(windows), [], data.tag + ", main window")
            verify(TestKit.saveWindowScreenshot(main, "main_window_footer_" + data.tag) !== "")
        }

        function test_russian_and_back_to_english() {
            const windows = openViews()
            const english = allTexts(windows)
            verify(english.length > 50, english.length)
            compare(cyrillic(english), [])

            verify(TestKit.setLanguage("ru_RU") === 3)
            const russian = allTexts(windows)
            compare(russian.length, english.length)
            const changed = russian.filter((t, i) => t !== english[i]).length
            verify(changed > 50, changed + " of " + english.length)
            for (const w of windows.slice(1))
                verify(/[\u0400-\u04FF]/.test(w.title), w.title)

            compare(TestKit.setLanguage("en_US"), 0)
            const back = allTexts(windows)
            compare(cyrillic(back), [])
            compare(back, english)
        }

        // Opened in Russian, as when the language is applied from the settings screen.
        function test_opened_in_russian_then_english() {
            verify(TestKit.setLanguage("ru_RU") === 3)
            const windows = openViews()
            verify(cyrillic(allTexts(windows)).length > 50)
            compare(TestKit.setLanguage("en_US"), 0)
            compare(cyrillic(allTexts(windows)), [])
        }
    }
}
