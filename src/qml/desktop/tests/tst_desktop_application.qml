import QtQuick
import QtQuick.Window
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi

TestHost {
    id: host

    Component {
        id: appWindow
        DesktopUi.DesktopApplication {}
    }

    // The root window at its first frame: its size, the grid's viewport, the footer, and a picture.
    Component {
        id: watchedWindow
        DesktopUi.DesktopApplication {
            id: watched
            property var atFirstFrame: null
            property var firstFrame: null
            function find(item, name) {
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = find(item.children[i], name)
                    if (found)
                        return found
                }
                return null
            }
            onFrameSwapped: {
                if (atFirstFrame !== null)
                    return
                const port = find(watched.contentItem, "gridViewport")
                atFirstFrame = { width: width, height: height, viewportWidth: port ? port.width : 0,
                                 footer: find(watched.contentItem, "wideFooter") !== null }
                firstFrame = TestKit.grabItem(watched.contentItem)
                TestKit.saveWindowScreenshot(watched, "desktop_root_window_first_frame")
            }
        }
    }

    CrvTestCase {
        name: "DesktopApplication"

        function setUp() {
            TestKit.bridge.appWindowX = 100
            TestKit.bridge.appWindowY = 100
            TestKit.bridge.appWindowWidth = 1200
            TestKit.bridge.appWindowHeight = 800
            TestKit.bridge.visibility = Window.AutomaticVisibility
            TestKit.bridge.setResult("isEnabledSaveAppWindowProps", true)
        }

        function test_first_start_window() {
            const w = createTemporaryObject(appWindow, null)
            verify(w)
            tryCompare(w, "visible", true)
            compare(w.title, "Corvane Abonent")
            compare(w.x, 100)
            compare(w.y, 100)
            compare(w.width, 1200)
            compare(w.height, 800)
            compare(w.color, Qt.rgba(51 / 255, 51 / 255, 51 / 255, 1))
            compare(w.minimumWidth, Math.min(Screen.width, 366))
            compare(w.minimumHeight, 600)
            compare(DesktopUi.Style.popupWidth(600), 500)
            compare(DesktopUi.Style.popupWidth(400), 384)
            compare(DesktopUi.Style.popupWidth(516), 500)
            compare(DesktopUi.Style.gridCellWidth, 366)
            waitForRendering(w.contentItem)
            verify(TestKit.saveWindowScreenshot(w, "desktop_root_window_first_start") !== "")
        }

        // The first frame is the finished window at its stored size: nothing (the lamp, say) comes a
        // frame later.
        function test_first_frame_is_the_finished_window() {
            const w = createTemporaryObject(watchedWindow, null)
            tryVerify(() => w.atFirstFrame !== null, 5000, "a first frame")
            compare(w.atFirstFrame.width, 1200)
            compare(w.atFirstFrame.height, 800)
            compare(w.atFirstFrame.viewportWidth, 1200 - 2 * DesktopUi.Style.marginDefault)
            verify(w.atFirstFrame.footer, "the wide footer in the first frame")
            // Whatever came late (a timer, a queued layout) has had half a second to show.
            wait(500)
            waitForRendering(w.contentItem)
            verify(TestKit.saveWindowScreenshot(w, "desktop_root_window_settled") !== "")
            verify(w.firstFrame.equals(TestKit.grabItem(w.contentItem)), "the first frame differs from the settled one")
        }

        function test_title_in_russian() {
            verify(TestKit.setLanguage("ru_RU") >= 1)
            const w = createTemporaryObject(appWindow, null)
            compare(w.title, "\u041a\u043e\u0440\u0432\u0435\u0439\u043d \u0410\u0431\u043e\u043d\u0435\u043d\u0442")
            TestKit.setLanguage("en_US")
            compare(w.title, "Corvane Abonent")
        }

        function test_closing_windowed_stores_the_geometry() {
            const w = createTemporaryObject(appWindow, null)
            tryCompare(w, "visible", true)
            w.x = 140
            w.width = 900
            w.close()
            compare(TestKit.bridge.visibility, Window.Windowed)
            compare(TestKit.bridge.appWindowX, 140)
            compare(TestKit.bridge.appWindowWidth, 900)
            compare(TestKit.bridge.appWindowHeight, 800)
        }

        function test_full_screen_toggles_and_stores_only_the_visibility() {
            const w = createTemporaryObject(appWindow, null)
            tryCompare(w, "visible", true)
            w.requestActivate()
            tryCompare(w, "active", true)
            keyClick(Qt.Key_F11)
            tryCompare(w, "visibility", Window.FullScreen)
            w.close()
            compare(TestKit.bridge.visibility, Window.FullScreen)
            compare(TestKit.bridge.appWindowX, 100)
            compare(TestKit.bridge.appWindowWidth, 1200)
        }

        function test_stored_full_screen_is_restored_and_f11_leaves_it() {
            TestKit.bridge.visibility = Window.FullScreen
            const w = createTemporaryObject(appWindow, null)
            tryCompare(w, "visibility", Window.FullScreen)
            w.toggleFullscreen()
            tryCompare(w, "visibility", Window.Windowed)
        }

        function test_without_the_switch_nothing_is_read_or_written() {
            TestKit.bridge.setResult("isEnabledSaveAppWindowProps", false)
            TestKit.bridge.appWindowX = 333
            const w = createTemporaryObject(appWindow, null)
            tryCompare(w, "visible", true)
            verify(w.x !== 333)
            w.toggleFullscreen()
            verify(w.visibility !== Window.FullScreen)
            w.close()
            compare(TestKit.bridge.appWindowX, 333)
        }
    }
}
