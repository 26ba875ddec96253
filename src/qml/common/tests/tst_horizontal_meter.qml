import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: meterComponent
        CrvCommonUi.CommonVolumeControlHorizontal {
            x: 10
            y: 10
            width: 600
            height: 40
        }
    }

    CrvTestCase {
        name: "HorizontalMeter"

        function setUp() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Light
        }

        function part(meter, name) { return findChild(findChild(meter, "indicator"), name) }

        function cells(meter, name) {
            const row = part(meter, name).children[0]
            const result = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].level !== undefined)
                    result.push(row.children[i])
            }
            return result
        }

        function allCells(meter) { return cells(meter, "lowerPart").concat(cells(meter, "upperPart")) }

        function visibleNumbers(meter, name) {
            const p = findChild(findChild(meter, "scale"), name)
            const result = []
            for (let i = 0; i < p.children.length; ++i) {
                if (p.children[i].text !== undefined && p.children[i].visible)
                    result.push(p.children[i].text)
            }
            return result
        }

        function test_segments_at_seven_db() {
            const m = createTemporaryObject(meterComponent, host)
            const colours = CrvCommonUi.Style.colorGroup
            verify(allCells(m).every(c => Qt.colorEqual(c.color, colours.highlightBaseGreen)))
            m.inLevel = 7
            for (const c of allCells(m)) {
                const expected = c.level >= 7 ? colours.highlightBaseGreen
                               : c.level >= 6 ? colours.lampRed
                               : c.level >= 0 ? colours.lampYellow : colours.lampGreen
                verify(Qt.colorEqual(c.color, expected), "level " + c.level + ": " + c.color)
            }
            m.inLevel = 12
            verify(allCells(m).every(c => !Qt.colorEqual(c.color, colours.highlightBaseGreen)))
            // The frame and the side margins.
            const frame = findChild(findChild(m, "indicator"), "frame")
            compare([frame.x, frame.width], [10, 580])
            compare([part(m, "lowerPart").x, part(m, "lowerPart").width], [10, 190])
            compare([part(m, "upperPart").x, part(m, "upperPart").width], [200, 390])
            verify(Qt.colorEqual(frame.border.color, colours.lampGreen))
        }

        function test_top_limit_six() {
            const m = createTemporaryObject(meterComponent, host, { topLimit: 6, inLevel: 12 })
            const upper = cells(m, "upperPart")
            compare(upper.length, 26)
            compare(upper[upper.length - 1].level, 5)
            verify(upper.every(c => !Qt.colorEqual(c.color, CrvCommonUi.Style.colorGroup.lampRed)))
            const numbers = visibleNumbers(m, "upperScale")
            compare(numbers[numbers.length - 1], " +6")
        }

        function test_top_limit_minus_twenty_and_clamps() {
            const m = createTemporaryObject(meterComponent, host, { topLimit: -20 })
            compare(cells(m, "upperPart").length, 0)
            verify(Qt.colorEqual(part(m, "upperPart").color, "white"))
            // Limits beyond their ranges are clamped: no part gets a negative count.
            m.topLimit = 40
            compare(cells(m, "upperPart").length, 32)
            m.bottomLimit = -200
            m.topLimit = -50
            compare(cells(m, "lowerPart").length, 60)
            compare(cells(m, "upperPart").length, 0)
        }

        function test_bar_marks_at_minus_78() {
            const m = createTemporaryObject(meterComponent, host, { bottomLimit: -78, showIndicatorTickmarks: true })
            const lower = part(m, "lowerPart")
            const overlay = findChild(lower, "overlay")
            tryVerify(() => overlay.tickLines.length > 1)
            const cell = lower.width / 58
            const levels = overlay.tickLines.slice(1).map(x => -78 + Math.round(x / cell))
            compare(overlay.tickLines[0], 0)
            compare(levels, [-75, -70, -65, -60, -55, -50, -45, -40, -35, -30, -25])
        }

        function test_number_lists_and_height() {
            const m = createTemporaryObject(meterComponent, host, { width: 250 })
            compare(visibleNumbers(m, "upperScale"), ["-20", "-12", " -6", "   0", " +6", "+12"])
            m.width = 251
            compare(visibleNumbers(m, "upperScale"),
                    ["-20", "-15", "-12", " -9", " -6", " -3", "   0", " +3", " +6", " +9", "+12"])
            compare(visibleNumbers(m, "lowerScale"), ["-80", "-60", "-40"])
            const scale = findChild(m, "scale")
            compare(scale.height, 16)
            const marks = findChild(findChild(scale, "upperScale"), "marks")
            tryVerify(() => marks.paintCount > 0)
            m.showTopScaleTickmarks = true
            compare(scale.height, 23)
            m.showBottomScaleTickmarks = true
            compare(scale.height, 30)
        }

        function test_screenshots_data() {
            return [{ tag: "light", scheme: CrvCommonUi.Style.Light }, { tag: "dark", scheme: CrvCommonUi.Style.Dark }]
        }

        function test_screenshots(data) {
            CrvCommonUi.Style.colorScheme = data.scheme
            const m = createTemporaryObject(meterComponent, host, { inLevel: 7, showIndicatorTickmarks: true,
                                                                    showTopScaleTickmarks: true,
                                                                    showBottomScaleTickmarks: true })
            waitForRendering(m)
            saveScreenshot(m, "horizontal_meter_7db_" + data.tag)
        }
    }
}
