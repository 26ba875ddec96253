import QtQuick
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi

TestHost {
    id: host

    Component {
        id: horizontalComponent
        DesktopUi.VolumeLevelsControlHorizontal {
            width: 600
        }
    }
    Component {
        id: scene
        Row {
            property int level: -100
            property int barHeight: 300
            spacing: 16
            padding: 8
            DesktopUi.LevelIndicatorVertical {
                objectName: "vertical"
                height: parent.barHeight
                audioLevel: parent.level
            }
            DesktopUi.LevelScaleVertical {
                objectName: "verticalScale"
                height: parent.barHeight
                showLeftTickmarks: false
            }
            DesktopUi.VolumeLevelsControlHorizontal {
                width: 400
                inLevel: parent.level
                showIndicatorTickmarks: true
                showTopScaleTickmarks: true
                showBottomScaleTickmarks: true
            }
        }
    }

    Component {
        id: screenshotScene
        Rectangle {
            color: DesktopUi.Style.backgroundColor
            width: meters.width
            height: meters.height

            Column {
                id: meters
                Repeater {
                    model: [-30, 3, 9]
                    Loader {
                        required property int modelData
                        sourceComponent: scene
                        onLoaded: {
                            item.level = modelData
                            item.barHeight = 180
                        }
                    }
                }
            }
        }
    }

    CrvTestCase {
        name: "VolumeMeters"

        function cells(meter, name) {
            const row = findChild(findChild(meter, "indicator"), name).children[0]
            const result = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].level !== undefined)
                    result.push(row.children[i])
            }
            return result
        }

        function lit(meter) {
            return cells(meter, "lowerPart").concat(cells(meter, "upperPart"))
                .filter(c => !Qt.colorEqual(c.color, "black"))
        }

        function cellOf(meter, level) {
            return cells(meter, "lowerPart").concat(cells(meter, "upperPart")).find(c => c.level === level)
        }

        function test_horizontal_cells() {
            const m = createTemporaryObject(horizontalComponent, host)
            compare(lit(m).length, 0)
            m.inLevel = 0
            compare(lit(m).length, 80)
            verify(lit(m).every(c => Qt.colorEqual(c.color, "#3ab500")))
            verify(Qt.colorEqual(cellOf(m, -1).color, "#3ab500"))
            verify(Qt.colorEqual(cellOf(m, 0).color, "black"))
            m.inLevel = 1
            verify(Qt.colorEqual(cellOf(m, 0).color, "#f4dc00"))
            m.inLevel = 7
            verify(Qt.colorEqual(cellOf(m, 6).color, "#ff5d5d"))
            verify(Qt.colorEqual(cellOf(m, 5).color, "#f4dc00"))
            m.inLevel = 12
            compare(lit(m).length, 92)
        }

        function test_horizontal_top_limit_six() {
            const m = createTemporaryObject(horizontalComponent, host, { topLimit: 6 })
            const upper = findChild(findChild(m, "indicator"), "upperPart")
            compare(upper.recCount, 26)
            compare(upper.x, 200)
            compare(upper.width, 600 / 3 * 2 - 6)
            const labels = labelTexts(m, "upperScale", false)
            compare(labels[0], "-20")
            compare(labels[labels.length - 1], " +6")
        }

        function labelTexts(meter, name, onlyVisible) {
            const part = findChild(findChild(meter, "scale"), name)
            const result = []
            for (let i = 0; i < part.children.length; ++i) {
                const child = part.children[i]
                if (child.text !== undefined && (!onlyVisible || child.visible))
                    result.push(child.text)
            }
            return result
        }

        function test_horizontal_scale_lists_and_height() {
            const m = createTemporaryObject(horizontalComponent, host, { width: 250 })
            compare(labelTexts(m, "upperScale", true), ["-20", "-12", " -6", "   0", " +6", "+12"])
            m.width = 251
            compare(labelTexts(m, "upperScale", true),
                    ["-20", "-15", "-12", " -9", " -6", " -3", "   0", " +3", " +6", " +9", "+12"])
            compare(labelTexts(m, "lowerScale", true), ["-80", "-60", "-40"])
            const scale = findChild(m, "scale")
            compare(scale.height, 16)
            m.showTopScaleTickmarks = true
            compare(scale.height, 23)
            m.showBottomScaleTickmarks = true
            compare(scale.height, 30)
        }

        function test_horizontal_ticks() {
            const m = createTemporaryObject(horizontalComponent, host, { showIndicatorTickmarks: true })
            const overlay = findChild(findChild(findChild(m, "indicator"), "upperPart"), "overlay")
            // The left edge, then -18, -15 ... +9.
            tryVerify(() => overlay.tickLines.length === 11)
            const paints = overlay.paintCount
            m.inLevel = 3
            waitForRendering(m)
            compare(overlay.paintCount, paints)
        }

        function test_vertical_desktop_colours() {
            const s = createTemporaryObject(scene, host, { level: 7 })
            const bar = findChild(s, "vertical")
            compare(bar.backgroundColor, "black")
            verify(bar.checkZeroLevel)
            const overlay = findChild(findChild(bar, "upperPart"), "overlay")
            tryCompare(overlay, "zeroLineWidth", 5)
            const scale = findChild(s, "verticalScale")
            scale.height = 400
            const labels = []
            const part = findChild(scale, "upperScale")
            for (let i = 0; i < part.children.length; ++i) {
                if (part.children[i].text !== undefined && part.children[i].visible)
                    labels.push(part.children[i].text)
            }
            compare(labels, ["+12", "+6", "0", "-6", "-12", "-15"])
        }

        function test_screenshot() {
            const column = createTemporaryObject(screenshotScene, host)
            waitForRendering(column)
            saveScreenshot(column, "desktop_volume_meters")
        }
    }
}
