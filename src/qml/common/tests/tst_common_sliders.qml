import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    QtObject {
        id: source
        property real gain: 0
    }

    Component {
        id: gainComponent
        CrvCommonUi.CommonGainSlider {
            x: 100
            y: 100
            padding: 0
        }
    }

    Component {
        id: plainComponent
        CrvCommonUi.CommonSlider {
            x: 100
            y: 300
            width: 200
            from: 0
            to: 1
            stepSize: 0
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    CrvTestCase {
        name: "CommonSliders"

        function setUp() {
            source.gain = 0
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, host, { target: target, signalName: signalName })
        }

        function test_zero_mark_data() {
            return [
                { tag: "vertical -12..12", vertical: true, from: -12, to: 12, length: 80, at: 38 },
                { tag: "vertical -6..6", vertical: true, from: -6, to: 6, length: 80, at: 38 },
                { tag: "vertical 3..10", vertical: true, from: 3, to: 10, length: 80, at: 80 },
                { tag: "vertical -10..-3", vertical: true, from: -10, to: -3, length: 80, at: 0 },
                { tag: "horizontal -6..12", vertical: false, from: -6, to: 12, length: 180, at: 60 },
                { tag: "horizontal 3..10", vertical: false, from: 3, to: 10, length: 180, at: 0 },
                { tag: "horizontal -10..-3", vertical: false, from: -10, to: -3, length: 180, at: 180 },
            ]
        }

        function test_zero_mark(data) {
            const s = createTemporaryObject(gainComponent, host, {
                orientation: data.vertical ? Qt.Vertical : Qt.Horizontal, from: data.from, to: data.to,
                width: data.vertical ? 20 : data.length, height: data.vertical ? data.length : 20
            })
            const mark = findChild(s.background, "zeroMark")
            if (data.vertical) {
                compare(s.availableHeight, data.length)
                compare(mark.y, data.at)
                compare([mark.width, mark.height, mark.x], [12, 1, -4])
                compare([s.implicitWidth, s.implicitHeight], [12, 4])
            } else {
                compare(s.availableWidth, data.length)
                compare(mark.x, data.at)
                compare([mark.width, mark.height], [1, 12])
                compare([s.implicitWidth, s.implicitHeight], [4, 12])
            }
            compare(mark.color, s.lightBackgroundColor)
        }

        function test_palette_colours() {
            const s = createTemporaryObject(gainComponent, host, { orientation: Qt.Horizontal, width: 180,
                                                                   from: -6, to: 12, value: 3 })
            compare(s.lightBackgroundColor, s.palette.midlight)
            compare(s.darkBackgroundColor, s.palette.base)
            compare(s.textColor, s.palette.text)
            compare(s.background.color, s.palette.base)
            const fill = findChild(s.background, "fill")
            compare(fill.color, s.palette.midlight)
            fuzzyCompare(fill.width, s.availableWidth * 0.5, 0.01)
            // Vertical: light track, dark from the top to the handle.
            s.orientation = Qt.Vertical
            compare(s.background.color, s.palette.midlight)
            compare(fill.color, s.palette.base)
        }

        function test_three_hovered_changes_apply_once() {
            const s = createTemporaryObject(gainComponent, host, { orientation: Qt.Vertical, height: 80,
                                                                   width: 20, from: -12, to: 12 })
            const applied = spy(s, "valueApplied")
            mouseMove(s, s.width / 2, s.height / 2)
            tryCompare(s, "hovered", true)
            let last = 0
            for (let i = 0; i < 3; ++i) {
                if (i > 0)
                    wait(500)
                mouseWheel(s, s.width / 2, s.height / 2, 0, 120)
                last = Date.now()
                verify(s.visibleTooltip)
                compare(applied.count, 0)
            }
            compare(s.value, 3)
            tryCompare(applied, "count", 1, 5000)
            verify(Date.now() - last >= 1400, "applied " + (Date.now() - last) + " ms after the third change")
            verify(!s.visibleTooltip)
            compare(findChild(s.handle, "bubble").visible, false)
        }

        function test_no_tooltip_never_applies() {
            const s = createTemporaryObject(gainComponent, host, { orientation: Qt.Vertical, height: 80,
                                                                   width: 20, from: -12, to: 12, showTooltip: false,
                                                                   applyDelay: 100 })
            const applied = spy(s, "valueApplied")
            mouseMove(s, s.width / 2, s.height / 2)
            tryCompare(s, "hovered", true)
            mouseWheel(s, s.width / 2, s.height / 2, 0, 120)
            compare(s.value, 1)
            verify(!s.visibleTooltip)
            wait(300)
            compare(applied.count, 0)
        }

        function test_bound_change_away_is_silent() {
            const s = createTemporaryObject(gainComponent, host, { orientation: Qt.Vertical, height: 80,
                                                                   width: 20, from: -12, to: 12, applyDelay: 100 })
            s.value = Qt.binding(() => source.gain)
            const applied = spy(s, "valueApplied")
            mouseMove(host, 5, 5)
            source.gain = 6
            compare(s.value, 6)
            verify(!s.visibleTooltip)
            wait(300)
            compare(applied.count, 0)
        }

        function test_unrounded_bubble_text() {
            const s = createTemporaryObject(plainComponent, host, { applyDelay: 100 })
            mouseMove(s, s.width / 2, s.height / 2)
            tryCompare(s, "hovered", true)
            s.value = 0.4375
            verify(s.visibleTooltip)
            const bubble = findChild(s.handle, "bubble")
            verify(bubble.visible)
            compare(bubble.children[0].text, "0.4375")
            compare(bubble.width, 20)
            compare(bubble.radius, 4)
            const applied = spy(s, "valueApplied")
            tryCompare(applied, "count", 1)
        }
    }
}
