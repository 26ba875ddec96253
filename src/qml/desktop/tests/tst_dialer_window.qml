import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi
import desktop.gui as DesktopUi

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
        id: windowComponent
        DesktopUi.DialerWindow {}
    }

    Component {
        id: screenComponent
        DesktopUi.DialerScreen {}
    }

    StackView {
        id: stack
        width: 420
        height: 600
        initialItem: Item {}
    }

    CrvTestCase {
        name: "DialerWindow"

        // Session requests counted right after the last openPrepare(), before any tick could come.
        property int requestsAtOpen: 0
        // The windows that told their host they closed, oldest first.
        property var closedWindows: []
        readonly property int baseFlags: Qt.Window | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint
                                         | Qt.WindowTitleHint

        function setUp() {
            host.rows.setRows([{ connectionId: "conn-1", slotName: "Gate 1", sipAbonentId: "sip-7",
                                 sipStatus: CrvCommonUi.Enums.SipStatus.Online }])
            host.bridge.set("sipNumbers", [])
            host.bridge.outputMuted = false
            host.bridge.inputMuted = false
            host.bridge.outputGain = 0
            host.bridge.inputGain = 0
            host.bridge.settings.rows.setValue("dialerWindowBehavior", CrvCommonUi.Enums.WindowBehavior.Ordinary)
            host.bridge.clearCalls()
            closedWindows = []
        }

        // What the main window area does: flags from the setting at this moment, openPrepare, show.
        function openWindow(pollInterval) {
            const onTop = host.bridge.settings.rows.value("dialerWindowBehavior") === CrvCommonUi.Enums.WindowBehavior.StaysOnTop
            const w = createTemporaryObject(windowComponent, host, {
                abonent: rowObjects.objectAt(0).model,
                flags: baseFlags | (onTop ? Qt.WindowStaysOnTopHint : 0)
            })
            w.dialerClosed.connect(() => closedWindows.push(w))
            if (pollInterval)
                w.dialerArea.sipController.pollInterval = pollInterval
            w.openPrepare()
            requestsAtOpen = sessionRequests()
            w.show()
            waitForRendering(w.contentItem)
            return w
        }

        function key(w, code) {
            const grid = findChild(w.contentItem, "keyGrid")
            for (let i = 0; i < grid.children.length; ++i) {
                if (grid.children[i].buttonId === code)
                    return grid.children[i]
            }
            return null
        }

        function sessionRequests() { return host.bridge.callCount("requestSipSessionInfo") }

        function test_size_and_title() {
            const w = openWindow()
            compare(w.width, 400)
            compare(w.height, 510)
            compare(w.minimumWidth, 400)
            compare(w.maximumWidth, 400)
            compare(w.minimumHeight, 510)
            compare(w.maximumHeight, 510)
            compare(w.color, Qt.rgba(51 / 255, 51 / 255, 51 / 255, 1))
            compare(w.title, "Dialer")
            mouseClick(key(w, 0x01))
            mouseClick(key(w, 0x02))
            compare(w.title, "12")
            mouseClick(key(w, 0x14))
            compare(w.title, "Dialer")
            w.close()
        }

        function test_open_polls_close_stops() {
            const w = openWindow(100)
            // One request at once, the next after the poll period.
            compare(requestsAtOpen, 1)
            compare(host.bridge.lastCall("requestSipSessionInfo"), ["sip-7"])
            tryVerify(() => sessionRequests() >= 3, 3000)
            w.close()
            verify(!w.visible)
            compare(host.bridge.callCount("requestSipAbonentHangup"), 1)
            compare(host.bridge.lastCall("requestSipAbonentHangup"), ["sip-7"])
            compare(w.dialerArea.sipController.abonent, undefined)
            compare(closedWindows.length, 1)
            verify(closedWindows[0] === w)
            const n = sessionRequests()
            wait(300)
            compare(sessionRequests(), n)
            // The order: hang-up before the window leaves the list.
            const names = host.bridge.calls.map(c => c.name)
            compare(names[names.length - 1], "requestSipAbonentHangup")
        }

        property int windowsFreed: 0

        // A parentless window, as the main window area makes them, closed with no reference kept.
        function openAndCloseParentless() {
            const w = windowComponent.createObject(null, { abonent: rowObjects.objectAt(0).model, flags: baseFlags })
            w.Component.destruction.connect(() => ++windowsFreed)
            w.openPrepare()
            w.show()
            waitForRendering(w.contentItem)
            w.close()
        }

        // The collector frees such a window by dropping its context without ending its bindings, so
        // they run while its items are torn down: none may read a gone object.
        function test_closed_window_collected_quietly() {
            windowsFreed = 0
            openAndCloseParentless()
            openAndCloseParentless()
            tryVerify(() => {
                gc()
                wait(10)
                return windowsFreed === 2
            }, 5000)
            wait(50)
        }

        function test_two_windows_poll_apart() {
            const first = openWindow(100)
            const atFirst = requestsAtOpen
            const second = openWindow(100)
            compare(atFirst, 1)
            verify(requestsAtOpen >= 2)
            first.close()
            compare(closedWindows.length, 1)
            verify(closedWindows[0] === first)
            const n = sessionRequests()
            tryVerify(() => sessionRequests() >= n + 2, 3000)
            verify(second.visible)
            second.close()
        }

        function test_modality_live_stays_on_top_at_open() {
            const w = openWindow()
            compare(w.modality, Qt.NonModal)
            host.bridge.settings.rows.setValue("dialerWindowBehavior", CrvCommonUi.Enums.WindowBehavior.Modal)
            compare(w.modality, Qt.ApplicationModal)
            host.bridge.settings.rows.setValue("dialerWindowBehavior", CrvCommonUi.Enums.WindowBehavior.StaysOnTop)
            compare(w.modality, Qt.NonModal)
            verify(!(w.flags & Qt.WindowStaysOnTopHint))
            const onTop = openWindow()
            verify(onTop.flags & Qt.WindowStaysOnTopHint)
            host.bridge.settings.rows.setValue("dialerWindowBehavior", CrvCommonUi.Enums.WindowBehavior.Ordinary)
            verify(onTop.flags & Qt.WindowStaysOnTopHint)
            w.close()
            onTop.close()
        }

        function test_mute_buttons() {
            const w = openWindow()
            const speaker = findChild(w.contentItem, "speakerButton")
            const microphone = findChild(w.contentItem, "microphoneButton")
            verify(String(speaker.source).endsWith("resources/images/56x56ListenON.png"))
            mouseMove(speaker, speaker.width / 2, speaker.height / 2)
            tryVerify(() => String(speaker.source).endsWith("resources/images/56x56ListenONHover.png"))
            mouseClick(speaker)
            verify(host.bridge.outputMuted)
            verify(String(speaker.source).endsWith("resources/images/56x56DisableSpeakerHover.png"))
            verify(String(microphone.source).endsWith("resources/images/56x56TalkON.png"))
            host.bridge.inputMuted = true
            verify(String(microphone.source).endsWith("resources/images/56x56Mute.png"))
            mouseClick(microphone)
            verify(!host.bridge.inputMuted)
            w.close()
        }

        function test_gain_sliders_send_after_rest() {
            const w = openWindow()
            const output = findChild(w.contentItem, "outputGainSlider")
            const input = findChild(w.contentItem, "inputGainSlider")
            compare([output.from, output.to, output.height], [-12, 12, 80])
            compare([input.from, input.to, input.height], [-6, 6, 80])
            // The real rest, shortened here: the slider's own test waits it out.
            compare([output.applyDelay, input.applyDelay], [1500, 1500])
            output.applyDelay = 300
            input.applyDelay = 300
            mouseMove(input, input.width / 2, input.height / 2)
            tryCompare(input, "hovered", true)
            for (let i = 0; i < 8; ++i)
                mouseWheel(input, input.width / 2, input.height / 2, 0, 120)
            compare(input.value, 6)
            mouseMove(output, output.width / 2, output.height / 2)
            tryCompare(output, "hovered", true)
            for (let i = 0; i < 5; ++i)
                mouseWheel(output, output.width / 2, output.height / 2, 0, 120)
            const last = Date.now()
            compare(output.value, 5)
            tryVerify(() => host.bridge.callCount("sendOutputGain") === 1, 5000)
            verify(Date.now() - last >= 280, "sent " + (Date.now() - last) + " ms after the last change")
            compare(host.bridge.lastCall("sendOutputGain"), [5])
            tryVerify(() => host.bridge.callCount("sendInputGain") === 1, 5000)
            compare(host.bridge.lastCall("sendInputGain"), [6])
            w.close()
        }

        // The levels are read only while a meter is seen: not while the window is minimised or closed.
        function test_meters_ask_for_levels_only_while_seen() {
            compare(host.bridge.seenMeters, 0)
            const w = openWindow()
            tryCompare(host.bridge, "seenMeters", 2)
            w.showMinimized()
            tryCompare(host.bridge, "seenMeters", 0)
            w.showNormal()
            tryCompare(host.bridge, "seenMeters", 2)
            w.close()
            tryCompare(host.bridge, "seenMeters", 0)
        }

        function test_screenshots_data() {
            return [{ tag: "en_US", language: "en_US", status: "Online", title: "Dialer" },
                    { tag: "ru_RU", language: "ru_RU", status: "В сети", title: "Номеронабиратель" }]
        }

        function test_screenshots(data) {
            if (data.language !== "en_US")
                verify(TestKit.setLanguage(data.language) > 0)
            host.bridge.set("sipNumbers", [{ number: "555", comment: "front door" }])
            host.bridge.set("playbackLevel", -6)
            host.bridge.set("captureLevel", -30)
            const w = openWindow()
            compare(w.title, data.title)
            mouseClick(key(w, 0x01))
            mouseClick(key(w, 0x02))
            compare(w.title, "12")
            const square = findChild(w.contentItem, "callSquare")
            compare(square.color, Qt.rgba(66 / 255, 171 / 255, 57 / 255, 1))
            compare(square.border.color, Qt.rgba(104 / 255, 188 / 255, 97 / 255, 1))
            compare(findChild(w.contentItem, "statusText").text, data.status)
            waitForRendering(w.contentItem)
            saveScreenshot(w.contentItem, "dialer_window_" + data.language)
            host.bridge.set("playbackLevel", -100)
            host.bridge.set("captureLevel", -100)
            TestKit.setLanguage("en_US")
            w.close()
        }

        function test_screen_polls_while_active() {
            const screen = stack.push(screenComponent, { abonent: rowObjects.objectAt(0).model, stackView: stack })
            tryCompare(screen.StackView, "status", StackView.Active)
            compare(findChild(screen, "heading").text, "Phone keypad")
            verify(!findChild(screen, "recordsButton").visible)
            compare(sessionRequests(), 1)
            screen.dialerArea.sipController.pollInterval = 100
            tryVerify(() => sessionRequests() >= 2, 3000)
            mouseClick(findChild(screen, "backIcon"))
            tryCompare(stack, "depth", 1)
            compare(host.bridge.callCount("requestSipAbonentHangup"), 1)
            compare(closedWindows.length, 0)
            const n = sessionRequests()
            wait(300)
            compare(sessionRequests(), n)
        }

        function test_screen_footer() {
            const screen = stack.push(screenComponent, { abonent: rowObjects.objectAt(0).model, stackView: stack })
            tryCompare(screen.StackView, "status", StackView.Active)
            const footer = findChild(screen, "dialerFooter")
            compare(footer.slidersWidth, 80)
            compare(footer.height, 56)
            verify(footer.width <= 300)
            const meter = findChild(footer, "playbackMeter")
            compare([meter.width, meter.height, meter.showTickmarks, meter.topLimit, meter.bottomLimit],
                    [80, 12, false, 12, -80])
            const output = findChild(footer, "outputGainSlider")
            const input = findChild(footer, "inputGainSlider")
            compare([output.from, output.to, output.width, output.orientation], [-12, 12, 80, Qt.Horizontal])
            compare([input.from, input.to, input.width], [-6, 6, 80])
            mouseClick(findChild(footer, "speakerButton"))
            verify(host.bridge.outputMuted)
            mouseClick(findChild(footer, "microphoneButton"))
            verify(host.bridge.inputMuted)
            waitForRendering(screen)
            saveScreenshot(screen, "dialer_screen")
            stack.pop()
            tryCompare(stack, "depth", 1)
        }
    }
}
