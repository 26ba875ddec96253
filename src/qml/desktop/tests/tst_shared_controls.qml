import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi

TestHost {
    id: host

    QtObject {
        id: source
        property real gain: 0
    }

    Component {
        id: gainSlider
        DesktopUi.GainSlider {
            x: 100
            y: 100
            height: 120
            orientation: Qt.Vertical
            from: -12
            to: 12
            value: source.gain
            applyDelay: 300
        }
    }
    Component {
        id: horizontalSlider
        DesktopUi.CommonSlider {
            x: 100
            y: 300
            width: 200
            from: 0
            to: 10
            applyDelay: 100
        }
    }
    Component {
        id: iconButton
        DesktopUi.CommonIconButton {
            property int clicks: 0
            property int holds: 0
            width: 100
            height: 60
            image: "resources/images/56x56Settings.png"
            imageHover: "resources/images/56x56SettingsHover.png"
            function clicked() { ++clicks }
            function pressAndHold() { ++holds }
        }
    }
    Component {
        id: plainIconButton
        DesktopUi.CommonIconButton {
            width: 60
            height: 60
            image: "resources/images/56x56Settings.png"
            imageHover: "resources/images/56x56SettingsHover.png"
        }
    }
    Component {
        id: menuOwner
        Rectangle {
            property alias menu: menu
            property alias second: second
            x: 200
            y: 100
            width: 200
            height: 50
            DesktopUi.AbonentSettingsMenu {
                id: menu
                Action { text: "Listen"; enabled: false }
                Action { id: second; text: "Talk" }
                Action { text: "Move"; enabled: false }
                Action { text: "Drop"; checkable: true; checked: true }
            }
        }
    }
    Component {
        id: circleComponent
        DesktopUi.Circle {
            color: "red"
        }
    }
    ListModel {
        id: rows
        ListElement { name: "b"; rank: 2 }
        ListElement { name: "a"; rank: 1 }
        ListElement { name: "c"; rank: 3 }
    }
    Component {
        id: sortFilter
        DesktopUi.SortFilterModel {
            model: rows
            delegate: Item {}
            lessThan: function (left, right) { return left.model.rank > right.model.rank }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    CrvTestCase {
        name: "SharedControls"

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, host, { target: target, signalName: signalName })
        }

        function setUp() {
            source.gain = 0
        }

        function test_gain_slider_wheel_steps_apply_once() {
            const s = createTemporaryObject(gainSlider, host)
            const applied = spy(s, "valueApplied")
            mouseMove(s, s.width / 2, s.height / 2)
            tryCompare(s, "hovered", true)
            for (let i = 0; i < 3; ++i) {
                mouseWheel(s, s.width / 2, s.height / 2, 0, 120)
                compare(applied.count, 0)
                if (i < 2)
                    wait(100)
            }
            compare(s.value, 3)
            verify(s.visibleTooltip)
            tryCompare(applied, "count", 1)
            verify(!s.visibleTooltip)
            wait(400)
            compare(applied.count, 1)
            // The shown value still follows its source after the user's steps.
            source.gain = -5
            compare(s.value, -5)
        }

        function test_gain_slider_real_rest() {
            const s = createTemporaryObject(gainSlider, host, { applyDelay: 1500 })
            compare(s.applyDelay, 1500)
            const applied = spy(s, "valueApplied")
            mouseMove(s, s.width / 2, s.height / 2)
            tryCompare(s, "hovered", true)
            mouseWheel(s, s.width / 2, s.height / 2, 0, 120)
            wait(500)
            mouseWheel(s, s.width / 2, s.height / 2, 0, 120)
            wait(500)
            mouseWheel(s, s.width / 2, s.height / 2, 0, 120)
            const last = Date.now()
            compare(applied.count, 0)
            tryCompare(applied, "count", 1, 5000)
            verify(Date.now() - last >= 1400, "applied " + (Date.now() - last) + " ms after the last step")
            compare(s.value, 3)
        }

        function test_bound_change_away_emits_nothing() {
            const s = createTemporaryObject(gainSlider, host)
            const applied = spy(s, "valueApplied")
            mouseMove(host, 5, 5)
            source.gain = 6
            compare(s.value, 6)
            verify(!s.visibleTooltip)
            wait(400)
            compare(applied.count, 0)
        }

        function test_show_tooltip_off_never_applies() {
            const s = createTemporaryObject(gainSlider, host, { showTooltip: false })
            const applied = spy(s, "valueApplied")
            mouseMove(s, s.width / 2, s.height / 2)
            tryCompare(s, "hovered", true)
            mouseWheel(s, s.width / 2, s.height / 2, 0, 120)
            compare(s.value, 1)
            wait(400)
            compare(applied.count, 0)
        }

        function test_gain_slider_zero_mark() {
            const s = createTemporaryObject(gainSlider, host)
            compare(s.implicitWidth, 12)
            compare(s.implicitHeight, 4)
            compare(s.zeroHeight, Math.trunc(s.availableHeight / 2 - 2))
            const mark = findChild(s.background, "zeroMark")
            compare(mark.width, 12)
            compare(mark.height, 1)
            compare(mark.x, -4)
            compare(s.handle.y, mark.mapToItem(s, 0, 0).y)
            s.from = 1
            compare(s.zeroHeight, Math.trunc(s.availableHeight))
        }

        function test_common_slider_follows_value() {
            const s = createTemporaryObject(horizontalSlider, host)
            const applied = spy(s, "valueApplied")
            const fill = findChild(s.background, "fill")
            compare(s.background.width, s.availableWidth)
            compare(s.background.height, 4)
            compare(s.background.color, Qt.color("black"))
            s.value = 5
            fuzzyCompare(fill.width, s.availableWidth / 2, 0.01)
            fuzzyCompare(s.handle.x, s.leftPadding + 0.5 * (s.availableWidth - 4), 0.01)
            compare(s.handle.height, 12)
            const bubble = findChild(s.handle, "bubble")
            verify(!bubble.visible)
            compare(applied.count, 0)
            mouseMove(s, s.width / 2, s.height / 2)
            tryCompare(s, "hovered", true)
            s.value = 7
            verify(bubble.visible)
            compare(bubble.width, 20)
            compare(bubble.y, -22)
            tryCompare(applied, "count", 1)
            verify(!bubble.visible)
            fuzzyCompare(fill.width, s.availableWidth * 0.7, 0.01)
        }

        function test_icon_button_hover_and_hooks() {
            const b = createTemporaryObject(iconButton, host)
            const icon = findChild(b, "icon")
            verify(icon.source.toString().endsWith("resources/images/56x56Settings.png"))
            compare(icon.x + icon.width, b.width)
            compare(b.iconHeight, 56)
            mouseMove(icon, 10, 10)
            tryVerify(() => icon.source.toString().endsWith("56x56SettingsHover.png"))
            mouseClick(icon)
            compare(b.clicks, 1)
            mousePress(icon)
            tryCompare(b, "holds", 1)
            mouseRelease(icon)
            mouseMove(host, 5, 5)
            tryVerify(() => icon.source.toString().endsWith("56x56Settings.png"))
            compare(b.clicks, 1)
        }

        function test_icon_button_without_hooks_does_nothing() {
            const b = createTemporaryObject(plainIconButton, host)
            mouseClick(findChild(b, "icon"))
            verify(b)
        }

        function entries(menu) {
            const result = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item.visible)
                    result.push(item)
            }
            return result
        }

        function test_menu_shows_enabled_entries_packed() {
            const owner = createTemporaryObject(menuOwner, host)
            const menu = owner.menu
            menu.show()
            tryCompare(menu, "opened", true)
            compare(menu.x, (owner.width - menu.width) / 2)
            compare(menu.y, owner.height)
            let shown = entries(menu)
            compare(shown.map(e => e.text), ["Talk", "Drop"])
            compare(shown[0].width, 300)
            compare(shown[0].height, 40)
            compare(shown[1].y - shown[0].y, 40)
            verify(!findChild(shown[0], "checkBox").visible)
            verify(findChild(shown[1], "checkBox").visible)
            verify(findChild(shown[1], "checkMark").visible)
            compare(shown[0].contentItem.leftPadding, 40)
            owner.second.enabled = false
            shown = entries(menu)
            compare(shown.map(e => e.text), ["Drop"])
            compare(menu.itemAt(1).height, 0)
            mouseMove(shown[0], 50, 20)
            tryCompare(shown[0], "highlighted", true)
            compare(shown[0].background.color, menu.highlitedItemColor)
            compare(shown[0].contentItem.color, menu.highlitedItemTextColor)
            menu.hide()
            tryCompare(menu, "visible", false)
            menu.showFromCenter = true
            menu.show()
            tryCompare(menu, "opened", true)
            compare(menu.y, owner.height / 2)
            menu.hide()
        }

        // The disc shows in the first frame and follows its colour at once; repaint() changes nothing.
        function test_circle_shows_its_colour() {
            const c = createTemporaryObject(circleComponent, host)
            waitForRendering(c)
            verify(Qt.colorEqual(grabImage(c).pixel(20, 20), "red"))
            c.color = "blue"
            waitForRendering(c)
            let img = grabImage(c)
            verify(Qt.colorEqual(img.pixel(20, 20), "blue"))
            c.repaint()
            waitForRendering(c)
            img = grabImage(c)
            verify(Qt.colorEqual(img.pixel(20, 20), "blue"))
            // The corner lies outside the disc.
            verify(!Qt.colorEqual(img.pixel(1, 1), "blue"))
        }

        function names(m) {
            let group = null
            for (let i = 0; i < m.groups.length; ++i) {
                if (m.groups[i].name === "visible")
                    group = m.groups[i]
            }
            const result = []
            for (let i = 0; i < group.count; ++i)
                result.push(group.get(i).model.name)
            return result
        }

        function test_sort_filter_model() {
            const m = createTemporaryObject(sortFilter, host)
            compare(m.count, 3)
            // lessThan(a, b) puts a after b: descending by the relation.
            compare(names(m), ["a", "b", "c"])
            const updated = spy(m, "updated")
            m.filterAcceptsItem = function (item) { return item.model.name !== "b" }
            compare(updated.count, 1)
            compare(names(m), ["a", "c"])
            m.filterAcceptsItem = function (item) { return false }
            compare(updated.count, 2)
            compare(m.count, 0)
            m.filterAcceptsItem = function (item) { return true }
            rows.append({ name: "d", rank: 0 })
            compare(names(m), ["d", "a", "b", "c"])
            rows.remove(3)
        }

        function test_popup_width() {
            compare(DesktopUi.Style.popupWidth(600), 500)
            compare(DesktopUi.Style.popupWidth(400), 384)
        }
    }
}
