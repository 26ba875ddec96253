import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: barComponent
        CrvCommonUi.VolumeLevelsControlVerticalBase.AudioLevelIndicator {
            height: 300
            backgroundColor: "#000000"
            volumeColor: "#00ff00"
            volumeMidColor: "#ffff00"
            volumeHighColor: "#ff0000"
            borderColor: "#808080"
        }
    }
    Component {
        id: scaleComponent
        CrvCommonUi.VolumeLevelsControlVerticalBase.AudioLevelScale {
            height: 300
            tickmarksColor: "#808080"
            textColor: "#ffffff"
        }
    }

    CrvTestCase {
        name: "VerticalMeterBase"

        // Each cell's level and the colour its part draws at the cell's centre, top to bottom.
        function cells(bar) {
            const result = []
            for (const name of ["upperPart", "lowerPart"]) {
                const part = findChild(bar, name)
                for (let i = 0; i < part.recCount; ++i)
                    result.push({ level: part.startLevel - i, color: part.cellColor(i) })
            }
            return result
        }

        function litColours(bar) {
            return cells(bar).filter(c => !Qt.colorEqual(c.color, "#000000")).map(c => c.color.toString())
        }

        function overlay(bar, name) {
            return findChild(findChild(bar, name), "overlay")
        }

        function test_lit_cells_data() {
            return [
                { tag: "silence", level: -100, lit: 0, mid: 0, high: 0 },
                { tag: "-80", level: -80, lit: 0, mid: 0, high: 0 },
                { tag: "-79", level: -79, lit: 1, mid: 0, high: 0 },
                { tag: "0", level: 0, lit: 80, mid: 0, high: 0 },
                { tag: "1", level: 1, lit: 81, mid: 1, high: 0 },
                { tag: "7", level: 7, lit: 87, mid: 6, high: 1 },
                { tag: "12", level: 12, lit: 92, mid: 6, high: 6 },
                { tag: "above", level: 30, lit: 92, mid: 6, high: 6 }
            ]
        }

        function test_lit_cells(data) {
            const bar = createTemporaryObject(barComponent, host, { audioLevel: data.level })
            compare(cells(bar).length, 92)
            const lit = litColours(bar)
            compare(lit.length, data.lit)
            compare(lit.filter(c => c === "#ffff00").length, data.mid)
            compare(lit.filter(c => c === "#ff0000").length, data.high)
            if (data.lit > 0)
                compare(cells(bar)[91].color, Qt.color("#00ff00"))
        }

        function test_drawn_cells_data() {
            return [-100, -80, -50, -20, -19, 0, 1, 6, 7, 12].map(level => ({ tag: String(level), level: level }))
        }

        // The picture: every cell's centre shows the background or the colour of its level's band.
        function test_drawn_cells(data) {
            const bar = createTemporaryObject(barComponent, host,
                                              { audioLevel: data.level, height: 580, showTickmarks: false })
            waitForRendering(bar)
            const image = grabImage(bar)
            let checked = 0
            for (const name of ["upperPart", "lowerPart"]) {
                const part = findChild(bar, name)
                const c = part.height / part.recCount
                for (let i = 0; i < part.recCount; ++i) {
                    const level = part.startLevel - i
                    const expected = level > data.level ? "#000000" : level > 6 ? "#ff0000"
                                   : level > 0 ? "#ffff00" : "#00ff00"
                    const y = Math.floor(part.y + (i + 0.5) * c)
                    const seen = image.pixel(Math.floor(bar.width / 2), y)
                    verify(Qt.colorEqual(seen, expected), `level ${level} at y ${y}: ${seen}, not ${expected}`)
                    ++checked
                }
            }
            compare(checked, 92)
        }

        function test_fraction_truncates_and_level_change_only_recolours() {
            const bar = createTemporaryObject(barComponent, host)
            tryVerify(() => overlay(bar, "upperPart").paintCount > 0 && overlay(bar, "lowerPart").paintCount > 0)
            const upperPaints = overlay(bar, "upperPart").paintCount
            const lowerPaints = overlay(bar, "lowerPart").paintCount
            bar.audioLevel = -3.7
            compare(bar.audioLevel, -3)
            compare(litColours(bar).length, 60 + 17)
            waitForRendering(bar)
            compare(overlay(bar, "upperPart").paintCount, upperPaints)
            compare(overlay(bar, "lowerPart").paintCount, lowerPaints)
            bar.height = 400
            tryVerify(() => overlay(bar, "upperPart").paintCount > upperPaints)
            tryVerify(() => overlay(bar, "lowerPart").paintCount > lowerPaints)
        }

        function test_segments_and_tick_lines() {
            const bar = createTemporaryObject(barComponent, host)
            const upper = findChild(bar, "upperPart")
            const lower = findChild(bar, "lowerPart")
            compare(upper.y, 10)
            compare(upper.height, 190)
            compare(lower.y, 200)
            compare(lower.height, 90)
            compare(findChild(bar, "border").height, 280)
            tryVerify(() => overlay(bar, "upperPart").tickLines.length > 0)
            // +9, +6, +3, 0, -3 ... -18 above; -20, -25 ... -75 below.
            compare(overlay(bar, "upperPart").tickLines.length, 10)
            fuzzyCompare(overlay(bar, "upperPart").tickLines[0], 3 * 190 / 32, 0.001)
            tryVerify(() => overlay(bar, "lowerPart").tickLines.length === 12)
            compare(overlay(bar, "lowerPart").tickLines[0], 0)
            compare(overlay(bar, "upperPart").zeroLineWidth, 0)
            const paints = overlay(bar, "upperPart").paintCount
            bar.showTickmarks = false
            tryVerify(() => overlay(bar, "upperPart").paintCount > paints)
            compare(overlay(bar, "upperPart").tickLines.length, 0)
        }

        function test_zero_mark() {
            const bar = createTemporaryObject(barComponent, host, { checkZeroLevel: true, showTickmarks: false })
            tryCompare(overlay(bar, "upperPart"), "zeroLineWidth", bar.borderWidth + 4)
            compare(overlay(bar, "upperPart").tickLines.length, 0)
            compare(overlay(bar, "lowerPart").zeroLineWidth, 0)
        }

        function test_top_limit_zero() {
            const bar = createTemporaryObject(barComponent, host, { topLimit: 0, checkZeroLevel: true })
            compare(findChild(bar, "upperPart").recCount, 20)
            tryVerify(() => overlay(bar, "upperPart").paintCount > 0)
            compare(overlay(bar, "upperPart").zeroLineWidth, 0)
            compare(overlay(bar, "upperPart").tickLines.length, 6)
            compare(cells(bar).length, 80)
        }

        function test_limits_out_of_range_are_clamped() {
            const bar = createTemporaryObject(barComponent, host, { topLimit: 40, bottomLimit: -200 })
            compare(findChild(bar, "upperPart").recCount, 32)
            compare(findChild(bar, "lowerPart").recCount, 60)
            bar.topLimit = -50
            bar.bottomLimit = 0
            compare(findChild(bar, "upperPart").recCount, 0)
            compare(findChild(bar, "lowerPart").recCount, 0)
        }

        function visibleLabels(scale) {
            const result = []
            for (const name of ["upperScale", "lowerScale"]) {
                const part = findChild(scale, name)
                for (let i = 0; i < part.children.length; ++i) {
                    const child = part.children[i]
                    if (child.text !== undefined && child.visible)
                        result.push(child.text)
                }
            }
            return result
        }

        function test_scale_labels_by_height() {
            const scale = createTemporaryObject(scaleComponent, host, { height: 200 })
            compare(scale.width, 36)
            compare(visibleLabels(scale), ["+12", "+6", "0", "-6", "-12", "-15", "-20", "-40", "-60", "-80"])
            scale.height = 201
            compare(visibleLabels(scale), ["+12", "+9", "+6", "+3", "0", "-3", "-6", "-9", "-12", "-15",
                                           "-20", "-40", "-60", "-80"])
            scale.type = CrvCommonUi.VolumeLevelsControlVerticalBase.ScaleType.Compact
            compare(visibleLabels(scale).length, 10)
            const part = findChild(scale, "upperScale")
            compare(part.getStrFromScaleValue(12), "+12")
            compare(part.getStrFromScaleValue(0), "0")
            compare(part.getStrFromScaleValue(-3), "-3")
        }

        function test_scale_tick_sides_and_repaint() {
            const both = createTemporaryObject(scaleComponent, host)
            const right = createTemporaryObject(scaleComponent, host, { showLeftTickmarks: false })
            const left = createTemporaryObject(scaleComponent, host, { showRightTickmarks: false })
            const marks = (s, name) => findChild(findChild(s, name), "marks")
            tryVerify(() => marks(left, "lowerScale").paintCount > 0 && marks(right, "lowerScale").paintCount > 0
                      && marks(both, "lowerScale").paintCount > 0)
            const m = marks(both, "upperScale")
            verify(m.markCount > 0)
            compare(m.leftStrokes, m.markCount)
            compare(m.rightStrokes, m.markCount)
            compare(marks(left, "upperScale").rightStrokes, 0)
            compare(marks(left, "upperScale").leftStrokes, m.markCount)
            compare(marks(right, "upperScale").leftStrokes, 0)
            // The lower part marks -20, -40, -60 and -80 (its last boundary).
            compare(marks(both, "lowerScale").markCount, 4)
            const paints = marks(both, "upperScale").paintCount
            both.tickmarksColor = "#ff0000"
            waitForRendering(both)
            compare(marks(both, "upperScale").paintCount, paints)
            both.height = 250
            tryVerify(() => marks(both, "upperScale").paintCount > paints)
        }

        function test_catalogue_entries() {
            verify(TestKit.setLanguage("ru_RU") > 0)
            try {
                compare(qsTranslate("VolumeLevelsControlVerticalBase", "Applied"), "Применено")
                compare(qsTranslate("VolumeLevelsControlVerticalBase", "Reset"), "Сбросить")
            } finally {
                TestKit.setLanguage("en_US")
            }
            compare(qsTranslate("VolumeLevelsControlVerticalBase", "Applied"), "Applied")
        }
    }
}
