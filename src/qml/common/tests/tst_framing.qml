import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: boxComponent
        CrvCommonUi.CrvCommonGroupBox {
            width: 300
            title: "Levels"
            Rectangle {
                objectName: "content"
                implicitWidth: 280
                implicitHeight: 100
                color: "steelblue"
            }
        }
    }

    Component {
        id: frameComponent
        CrvCommonUi.CrvCommonInternalFrame {
            width: 200
            height: 60
        }
    }

    Component {
        id: tabsComponent
        TabBar {
            width: 300
            CrvCommonUi.CrvCommonTabButton { text: "One" }
            CrvCommonUi.CrvCommonTabButton { text: "Two" }
        }
    }

    Component {
        id: iconButtonComponent
        CrvCommonUi.CrvCommonIconButton {
            x: 400
            y: 400
            icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/button_icons/12x12Reset.png"
            ToolTip.text: "Reset"
        }
    }

    Component {
        id: paletteScene
        Pane {
            width: 640
            height: 300
            Row {
                spacing: 20
                CrvCommonUi.CrvCommonGroupBox {
                    width: 300
                    title: "Expanded"
                    expanded: true
                    Rectangle { implicitWidth: 280; implicitHeight: 120; color: "transparent"
                        border.color: "gray" }
                }
                CrvCommonUi.CrvCommonGroupBox {
                    width: 300
                    title: "Collapsed"
                    borderType: 2
                    Rectangle { implicitWidth: 280; implicitHeight: 120 }
                }
            }
        }
    }

    CrvTestCase {
        name: "Framing"

        function shadowAt(item, alpha) {
            const s = item.palette.shadow
            return Qt.rgba(s.r, s.g, s.b, alpha)
        }

        function test_group_box_collapses_to_its_title() {
            const b = createTemporaryObject(boxComponent, host, { bottomPaddingSize: 12 })
            const row = findChild(b, "titleRow")
            const content = findChild(b, "content")
            verify(row.visible)
            verify(!b.expanded)
            verify(!content.visible)
            compare(b.bottomPadding, 0)
            compare(b.height, row.implicitHeight)
            verify(String(findChild(b, "expandIcon").source).endsWith("expand_11x11.png"))
            mouseClick(row)
            verify(b.expanded)
            verify(content.visible)
            compare(b.bottomPadding, 12)
            compare(b.height, row.implicitHeight + 100 + 12)
            verify(String(findChild(b, "expandIcon").source).endsWith("collapse_11x11.png"))
            mouseClick(row)
            verify(!b.expanded)
            compare(b.height, row.implicitHeight)
        }

        function test_group_box_without_title() {
            const b = createTemporaryObject(boxComponent, host, { title: "" })
            verify(!findChild(b, "titleRow").visible)
            compare(b.height, 0)
            b.expanded = true
            verify(findChild(b, "content").visible)
            compare(b.height, 100 + 8)
            b.expanded = false
            b.alwaysExpanded = true
            verify(findChild(b, "content").visible)
        }

        function test_always_expanded_tap_changes_nothing_visible() {
            const b = createTemporaryObject(boxComponent, host, { alwaysExpanded: true })
            verify(!findChild(b, "expandIcon").visible)
            const before = b.height
            mouseClick(findChild(b, "titleRow"))
            verify(b.expanded)
            verify(findChild(b, "content").visible)
            compare(b.height, before)
        }

        function test_group_box_outline_data() {
            return [
                { tag: "none", type: 0, radius: 0, border: 0, topLine: false },
                { tag: "box", type: 1, radius: 2, border: 1, topLine: false },
                { tag: "top", type: 2, radius: 0, border: 0, topLine: true },
            ]
        }

        function test_group_box_outline(data) {
            const b = createTemporaryObject(boxComponent, host, { borderType: data.type })
            compare(b.background.color, shadowAt(b, 0.02))
            compare(b.background.radius, data.radius)
            compare(b.background.border.width, data.border)
            if (data.border)
                compare(b.background.border.color, shadowAt(b, 0.2))
            compare(findChild(b.background, "topLine").visible, data.topLine)
            compare(b.background.y, 0)
            compare(b.background.height, b.height)
        }

        function test_internal_frame_lines_data() {
            return [
                { tag: "0", type: 0, top: false, bottom: false },
                { tag: "1", type: 1, top: true, bottom: false },
                { tag: "2", type: 2, top: true, bottom: true },
                { tag: "7", type: 7, top: false, bottom: false },
            ]
        }

        function test_internal_frame_lines(data) {
            const f = createTemporaryObject(frameComponent, host, { borderType: data.type })
            compare(f.leftPadding, 0)
            compare(f.rightPadding, 0)
            const top = findChild(f.background, "topLine")
            const bottom = findChild(f.background, "bottomLine")
            compare(top.visible, data.top)
            compare(bottom.visible, data.bottom)
            compare([top.x, top.width, top.height], [1, 198, 1])
            compare(bottom.y, 59)
            compare(top.color, f.palette.midlight)
        }

        function test_tab_button_steps_down_when_unchecked() {
            const bar = createTemporaryObject(tabsComponent, host)
            waitForRendering(bar)
            const first = bar.itemAt(0)
            const second = bar.itemAt(1)
            verify(first.checked)
            const rowHeight = first.parent.height
            const outline1 = findChild(first.background, "tabOutline")
            const outline2 = findChild(second.background, "tabOutline")
            compare(outline1.mapToItem(first, 0, 0).y, 0)
            compare(outline1.height, rowHeight)
            compare(outline2.mapToItem(second, 0, 0).y, 2)
            compare(outline2.height, rowHeight - 2)
            compare(outline1.color, first.palette.mid)
            const fill1 = findChild(first.background, "tabFill")
            const fill2 = findChild(second.background, "tabFill")
            compare(fill1.height, rowHeight - 1)
            compare(fill2.height, rowHeight - 2 - 2)
            compare(fill1.color, first.palette.window)
            compare(fill2.color, second.palette.midlight)
            mouseClick(second)
            verify(second.checked)
            compare(outline2.mapToItem(second, 0, 0).y, 0)
            compare(outline1.mapToItem(first, 0, 0).y, 2)
            compare(fill2.height, rowHeight - 1)
            compare(fill2.color, second.palette.window)
        }

        function test_icon_button_tooltip_times() {
            const b = createTemporaryObject(iconButtonComponent, host)
            compare(b.display, AbstractButton.IconOnly)
            compare(b.icon.height, 17)
            compare(b.icon.color, b.palette.windowText)
            compare(b.background.implicitWidth, b.implicitContentWidth)
            const interval = Qt.styleHints.mousePressAndHoldInterval
            mouseMove(b, b.width / 2, b.height / 2)
            tryCompare(b, "hovered", true)
            const entered = Date.now()
            const tip = b.ToolTip.toolTip
            verify(!tip.visible)
            tryCompare(tip, "visible", true, interval + 3000)
            const shown = Date.now()
            verify(shown - entered >= interval * 0.9, "shown after " + (shown - entered) + " ms")
            compare(tip.text, "Reset")
            tryCompare(tip, "visible", false, 5000)
            verify(Date.now() - shown >= 800, "hidden after " + (Date.now() - shown) + " ms")
            verify(b.hovered)
        }

        function test_screenshots_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }

        function test_screenshots(data) {
            const scene = createTemporaryObject(paletteScene, host)
            if (data.dark) {
                scene.palette.window = "#2b2b2b"
                scene.palette.windowText = "#e0e0e0"
                scene.palette.shadow = "#ffffff"
                scene.palette.midlight = "#505050"
            }
            waitForRendering(scene)
            saveScreenshot(scene, "group_boxes_" + data.tag)
        }
    }
}
