import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: iconButton
        CrvCommonUi.IconButton {
            x: 10
            y: 10
            width: 60
            height: 40
        }
    }
    Component {
        id: commonButton
        CrvCommonUi.CommonButton { x: 10; y: 10; text: "1" }
    }
    Component {
        id: spy
        SignalSpy {}
    }

    CrvTestCase {
        name: "EmuKeys"

        function cleanup() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Light
        }

        // Every key signal as its name without the underscore, in order.
        function record(key) {
            const events = []
            key._clicked.connect(() => events.push("clicked"))
            key._pressed.connect(() => events.push("pressed"))
            key._released.connect(() => events.push("released"))
            key._held.connect(() => events.push("held"))
            return events
        }

        function longPress(key, button) {
            const longPressed = createTemporaryObject(spy, host,
                                                      { target: findChild(key, "leftTap"), signalName: "longPressed" })
            mousePress(key, 20, 20, button)
            longPressed.wait(5000)
            mouseRelease(key, 20, 20, button, Qt.NoModifier, key.longPressThreshold * 1000 + 10)
        }

        function test_icon_button_modes_data() {
            // gesture on a key of the given mode, the latch before, the signals and the latch after.
            return [
                { tag: "click mode, short click", useClick: true, holdable: false, gesture: "click", events: ["clicked"] },
                { tag: "click mode, short click, holdable", useClick: true, holdable: true, gesture: "click",
                  events: ["clicked"] },
                { tag: "click mode, long press, holdable", useClick: true, holdable: true, gesture: "long",
                  events: ["pressed", "released"] },
                { tag: "click mode, long press", useClick: true, holdable: false, gesture: "long", events: [] },
                { tag: "click mode, right click, holdable", useClick: true, holdable: true, gesture: "right",
                  events: ["pressed", "clicked"], heldAfter: true },
                { tag: "click mode, right click, holdable, latched", useClick: true, holdable: true, held: true,
                  gesture: "right", events: ["released", "clicked"] },
                { tag: "click mode, right click", useClick: true, holdable: false, gesture: "right", events: ["clicked"] },
                { tag: "click mode, double click", useClick: true, holdable: false, gesture: "double",
                  events: ["clicked"] },
                { tag: "click mode, latched, short click", useClick: true, holdable: true, held: true, gesture: "click",
                  events: ["clicked"], heldAfter: true },
                { tag: "click mode, latched, long press", useClick: true, holdable: true, held: true, gesture: "long",
                  events: ["released"] },
                { tag: "press mode, short click", useClick: false, holdable: false, gesture: "click",
                  events: ["pressed", "released"] },
                { tag: "press mode, long press, holdable", useClick: false, holdable: true, gesture: "long",
                  events: ["pressed", "released"] },
                { tag: "press mode, long press", useClick: false, holdable: false, gesture: "long", events: ["released"] },
                { tag: "press mode, right click, holdable", useClick: false, holdable: true, gesture: "right", events: [] },
                { tag: "press mode, right click", useClick: false, holdable: false, gesture: "right", events: [] },
                { tag: "press mode, dragged off", useClick: false, holdable: false, gesture: "drag", events: ["released"] }
            ]
        }

        function test_icon_button_modes(data) {
            // Long presses are shortened; a short click keeps the real threshold, so that a stalled
            // machine does not turn it into a long press.
            const key = createTemporaryObject(iconButton, host, {
                useClick: data.useClick,
                holdable: data.holdable,
                longPressThreshold: data.gesture === "long" ? 0.05 : 0.5
            })
            if (data.held)
                key.held = true
            const events = record(key)
            switch (data.gesture) {
            case "click":
                mouseClick(key, 20, 20, Qt.LeftButton)
                break
            case "long":
                longPress(key, Qt.LeftButton)
                break
            case "right":
                mouseClick(key, 20, 20, Qt.RightButton)
                break
            case "double":
                verify(MouseInput.doubleClick(key, 20, 20))
                break
            case "drag":
                mousePress(key, 20, 20, Qt.LeftButton)
                mouseMove(key, 20 + 100, 20 + 100)
                mouseRelease(key, 120, 120, Qt.LeftButton)
                break
            }
            compare(events, data.events)
            compare(key.held, data.heldAfter === true)
            verify(!key.tapSeen)
        }

        function test_icon_button_long_press_at_half_a_second() {
            const key = createTemporaryObject(iconButton, host, { holdable: true, longPressThreshold: 0.5 })
            const events = record(key)
            const pressed = createTemporaryObject(spy, host, { target: key, signalName: "_pressed" })
            mousePress(key, 20, 20, Qt.LeftButton)
            pressed.wait(5000)
            compare(events, ["pressed"])
            mouseRelease(key, 20, 20, Qt.LeftButton, Qt.NoModifier, 510)
            compare(events, ["pressed", "released"])
        }

        function test_icon_button_colours() {
            const key = createTemporaryObject(iconButton, host)
            const bg = findChild(key, "background")
            compare(bg.color, Qt.color("#EEEEEE"))
            compare(bg.radius, 3)
            compare(findChild(key, "topLine").width, 56)
            key.color = "red"
            compare(key.hoverColor, Qt.lighter(Qt.color("red"), 1.25))
            compare(key.pressColor, Qt.lighter(Qt.color("red"), 1.75))
            compare(key.pressColorPressed, Qt.darker(key.hoverColor, 1.1))
            mouseMove(key, 20, 20)
            tryCompare(key, "pointerHovered", true)
            compare(bg.color, key.hoverColor)
            key.holdable = true
            key.held = true
            compare(bg.color, key.pressColorPressed)
            mousePress(key, 20, 20, Qt.RightButton)   // unlatches, button down
            compare(bg.color, key.pressColor)
            mouseRelease(key, 20, 20, Qt.RightButton)
            mouseMove(host, 300, 300)
            tryCompare(key, "pointerHovered", false)
            key.held = true
            compare(bg.color, key.pressColor)
            key.held = false
            compare(bg.color, Qt.color("red"))
            key.enabled = false
            compare(bg.opacity, 0.3)
        }

        function test_icon_button_calls() {
            const key = createTemporaryObject(iconButton, host)
            const events = record(key)
            key.switchHeld()
            compare(events, [])
            key.holdable = true
            key.switchHeld()
            key.switchHeld()
            key.setHeld(false)
            compare(events, ["pressed", "released", "released"])
            verify(!key.isHeld())
        }

        function test_icon_button_follows_dark() {
            const key = createTemporaryObject(iconButton, host)
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Dark
            compare(findChild(key, "background").color, Qt.color("#2D2D2D"))
        }

        function test_common_button_latch() {
            const key = createTemporaryObject(commonButton, host)
            compare(key.width, 150)
            compare(key.height, 25)
            const events = record(key)
            // Not holdable: a right press releases, no latch, no click.
            mouseClick(key, 20, 10, Qt.RightButton)
            compare(events, ["released"])
            verify(!key.held)
            events.length = 0
            key.holdable = true
            mouseClick(key, 20, 10, Qt.RightButton)
            verify(key.held)
            // Latched: a left press says nothing, the release unlatches, the click still reports.
            mousePress(key, 20, 10, Qt.LeftButton)
            compare(events, ["pressed"])
            mouseRelease(key, 20, 10, Qt.LeftButton)
            compare(events, ["pressed", "released", "clicked"])
            verify(!key.held)
            events.length = 0
            mouseClick(key, 20, 10, Qt.RightButton)
            mouseClick(key, 20, 10, Qt.RightButton)
            compare(events, ["pressed", "released"])
            events.length = 0
            mouseClick(key, 20, 10, Qt.LeftButton)
            compare(events, ["pressed", "released", "clicked"])
            // switchHeld works on any key; setHeld emits every time.
            key.holdable = false
            events.length = 0
            key.switchHeld()
            key.setHeld(false)
            compare(events, ["released", "released"])
        }

        function test_common_button_colours_data() {
            return [
                { tag: "rest", hover: false, press: false, held: false, colour: "#EEEEEE", font: "#000000" },
                { tag: "latched", hover: false, press: false, held: true, colour: "#CDCDCD", font: "#FFFFFF" },
                { tag: "hovered", hover: true, press: false, held: false, colour: "#0078D7", font: "#000000" },
                { tag: "hovered latched", hover: true, press: false, held: true, colour: "darker #0078D7",
                  font: "#FFFFFF" },
                { tag: "hovered pressed", hover: true, press: true, held: false, colour: "#CDCDCD", font: "#FFFFFF" }
            ]
        }

        function test_common_button_colours(data) {
            const key = createTemporaryObject(commonButton, host, { holdable: true })
            const bg = findChild(key, "background")
            key.held = data.held
            if (data.hover) {
                mouseMove(key, 20, 10)
                tryCompare(key, "pointerHovered", true)
            }
            if (data.press)
                mousePress(key, 20, 10, Qt.LeftButton)
            compare(bg.color, data.colour.startsWith("darker ") ? Qt.darker(Qt.color(data.colour.substring(7)), 1.1)
                                                                : Qt.color(data.colour))
            compare(key.contentItem.color, Qt.color(data.font))
            compare(findChild(key, "topLine").width, 146)
            compare(findChild(key, "topLine").color, Qt.lighter(bg.color, 1.5))
            if (data.press)
                mouseRelease(key, 20, 10, Qt.LeftButton)
            mouseMove(host, 400, 400)
        }

        function test_common_button_disabled_and_dark() {
            const key = createTemporaryObject(commonButton, host)
            key.enabled = false
            compare(findChild(key, "background").opacity, 0.3)
            compare(key.contentItem.opacity, 0.3)
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Dark
            compare(findChild(key, "background").color, Qt.color("#2D2D2D"))
            compare(key.contentItem.color, Qt.color("#FFFFFF"))
        }
    }
}
