import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi
import desktop.gui as DesktopUi

TestHost {
    id: host

    Instantiator {
        id: cellObjects
        model: TestKit.rows
        delegate: QtObject {
            required property var model
        }
    }

    Component {
        id: windowComponent
        DesktopUi.DialerWindow {}
    }

    Component {
        id: footerComponent
        DesktopUi.DialerFooter {
            width: 300
            height: 56
        }
    }

    CrvTestCase {
        name: "DialerEndToEnd"

        // Pixels of the item in the meters' lit green.
        function greenPixels(item) {
            const img = grabImage(item)
            let lit = 0
            for (let y = 0; y < img.height; ++y)
                for (let x = 0; x < img.width; ++x)
                    if (Qt.colorEqual(img.pixel(x, y), DesktopUi.Style.lampGreen))
                        ++lit
            return lit
        }

        // Before any audio block was measured the meters stand at the bottom of their scale, in the
        // dialer window and in the dialer's footer, while the bridge refreshes them as the program does.
        function test_meters_show_no_level_before_audio() {
            tryVerify(() => server.loggedIn(), 10000, "logged in")
            TestKit.bridge.updateVolumeIndicators()
            wait(300)
            verify(TestKit.bridge.captureLevel <= -80, "capture " + TestKit.bridge.captureLevel)
            verify(TestKit.bridge.playbackLevel <= -80, "playback " + TestKit.bridge.playbackLevel)
            const w = createTemporaryObject(windowComponent, host, {
                abonent: null, flags: Qt.Window | Qt.WindowCloseButtonHint | Qt.WindowTitleHint
            })
            w.show()
            waitForRendering(w.contentItem)
            const footer = createTemporaryObject(footerComponent, host, { x: 10, y: 10 })
            waitForRendering(footer)
            for (const [view, name] of [[w.contentItem, "playbackMeter"], [w.contentItem, "captureMeter"],
                                        [footer, "playbackMeter"], [footer, "captureMeter"]]) {
                const meter = findChild(view, name)
                verify(meter.audioLevel <= -80, name + " " + meter.audioLevel)
                compare(greenPixels(meter), 0, name)
            }
            verify(TestKit.saveWindowScreenshot(w, "dialer_meters_before_audio") !== "")
            saveScreenshot(footer, "dialer_footer_meters_before_audio")
            w.close()
        }

        function key(w, code) {
            const grid = findChild(w.contentItem, "keyGrid")
            for (let i = 0; i < grid.children.length; ++i) {
                if (grid.children[i].buttonId === code)
                    return grid.children[i]
            }
            return null
        }

        function test_dialer_talks_to_the_server() {
            tryVerify(() => server.loggedIn(), 10000, "logged in")
            verify(cells.listSipCell("conn-s", "sip-abo", 0))
            tryVerify(() => cellObjects.count > 0 && cellObjects.objectAt(0).model.sipAbonentId === "sip-abo", 5000)
            const cell = cellObjects.objectAt(0).model
            compare(cell.sipStatus, CrvCommonUi.Enums.SipStatus.Online)

            server.mark()
            const w = createTemporaryObject(windowComponent, host, {
                abonent: cell,
                flags: Qt.Window | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint | Qt.WindowTitleHint
            })
            const opened = Date.now()
            w.openPrepare()
            w.show()
            // The first request at once, then one each second.
            tryVerify(() => server.received("req-abonent-sip-session-info").length >= 1, 5000)
            tryVerify(() => server.received("req-abonent-sip-session-info").length >= 3, 10000)
            verify(Date.now() - opened >= 1900, "three requests in " + (Date.now() - opened) + " ms")
            for (const text of server.received("req-abonent-sip-session-info"))
                verify(text.indexOf("sip-abo") >= 0, text)

            mouseClick(key(w, 0x01))
            mouseClick(key(w, 0x02))
            compare(w.title, "12")
            const square = findChild(w.contentItem, "callSquare")
            mousePress(square)
            mouseRelease(square)
            tryVerify(() => server.received("req-make-sip-call").length === 1, 5000)
            const call = JSON.parse(server.received("req-make-sip-call")[0])
            compare(call.DestSipAddr, "12")
            compare(call.ConnectionId, "conn-s")
            compare(TestKit.bridge.sipNumbers[0].number, "12")
            compare(TestKit.bridge.getLastCalledNumber(), "12")

            w.close()
            verify(!w.visible)
            tryVerify(() => server.received("req-hangup-sip-calls").length === 1, 5000)
            verify(server.received("req-hangup-sip-calls")[0].indexOf("sip-abo") >= 0)
            const polls = server.received("req-abonent-sip-session-info").length
            wait(1500)
            compare(server.received("req-hangup-sip-calls").length, 1)
            compare(server.received("req-abonent-sip-session-info").length, polls)
        }
    }
}
