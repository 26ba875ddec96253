import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi

TestHost {
    id: host

    Component {
        id: dialogComponent
        DesktopUi.CommonDialog {}
    }
    Component {
        id: yesCancelDialog
        DesktopUi.CommonDialog {
            standardButtons: Dialog.Cancel | Dialog.Yes
        }
    }
    Component {
        id: allDialog
        DesktopUi.CommonDialog {
            standardButtons: Dialog.Cancel | Dialog.No | Dialog.Yes | Dialog.Ok
            yesText: "Apply"
        }
    }
    Component {
        id: smallDialog
        DesktopUi.CommonDialog {
            width: 200
            height: 100
        }
    }
    Component {
        id: alertOverScreen
        Item {
            anchors.fill: parent
            property alias screen: screen
            property alias alert: alert
            DesktopUi.CommonScreen {
                id: screen
                anchors.fill: parent
                headerText: "Settings"
            }
            DesktopUi.AlertDialog {
                id: alert
                title: "Warning"
                message: "Apply unsaved changes?"
                standardButtons: Dialog.Yes | Dialog.No | Dialog.Cancel
            }
        }
    }
    Component {
        id: buttonComponent
        DesktopUi.CommonButton {
            x: 20
            y: 20
            text: "Press"
        }
    }
    Component {
        id: fieldComponent
        Column {
            property alias field: field
            property alias other: other
            DesktopUi.CommonTextField {
                id: field
                width: 200
            }
            TextField {
                id: other
                width: 200
            }
        }
    }
    Component {
        id: stackComponent
        StackView {
            anchors.fill: parent
        }
    }
    Component {
        id: pageComponent
        Rectangle {
            color: "black"
        }
    }
    Component {
        id: screenComponent
        DesktopUi.CommonScreen {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    CrvTestCase {
        name: "CommonFrames"

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, host, { target: target, signalName: signalName })
        }

        function footerButtons(dialog) {
            const footer = findChild(dialog.contentItem, "footer")
            const buttons = []
            for (let i = 0; i < footer.children.length; ++i) {
                const child = footer.children[i]
                if (child.hasOwnProperty("tapped"))
                    buttons.push(child)
            }
            buttons.sort((a, b) => a.x - b.x)
            return buttons
        }

        function openDialog(component) {
            const d = createTemporaryObject(component, host)
            d.open()
            tryCompare(d, "opened", true)
            waitForRendering(d.contentItem)
            return d
        }

        function test_yes_cancel_buttons() {
            const d = openDialog(yesCancelDialog)
            const buttons = footerButtons(d)
            compare(buttons.length, 2)
            compare(buttons[0].text, "Yes")
            compare(buttons[1].text, "Cancel")
            fuzzyCompare(buttons[0].width, buttons[1].width, 1)
            const cancelled = spy(d, "cancelled")
            const rejected = spy(d, "rejected")
            let visibleInHandler = true
            d.cancelled.connect(() => { visibleInHandler = d.visible })
            mouseClick(buttons[1])
            compare(cancelled.count, 1)
            compare(rejected.count, 0)
            compare(visibleInHandler, false)
        }

        function test_all_flags_and_reopen_in_handler() {
            const d = openDialog(allDialog)
            let buttons = footerButtons(d)
            compare(buttons.map(b => b.text), ["Apply", "No", "Cancel"])
            fuzzyCompare(buttons[0].width, buttons[2].width, 1)
            fuzzyCompare(buttons[1].width, buttons[2].width, 1)
            let reopened = false
            d.rejected.connect(() => {
                verify(!d.visible)
                d.open()
                reopened = true
            })
            mouseClick(buttons[1])
            verify(reopened)
            tryCompare(d, "opened", true)
            d.standardButtons = Dialog.Yes
            d.yesText = "Changed"
            waitForRendering(d.contentItem)
            buttons = footerButtons(d)
            compare(buttons.map(b => b.text), ["Apply", "No", "Cancel"])
            const accepted = spy(d, "accepted")
            mouseClick(buttons[0])
            compare(accepted.count, 1)
            verify(!d.visible)
        }

        function test_size_bounds_and_title() {
            const d = openDialog(smallDialog)
            compare(d.width, 350)
            compare(d.height, 150)
            d.width = 100
            compare(d.width, 350)
            const plain = createTemporaryObject(dialogComponent, host)
            plain.minWidth = 400
            compare(plain.width, 400)
            const header = findChild(d.contentItem, "separator").parent
            compare(header.text, "Title")
            compare(header.font.capitalization, Font.AllUppercase)
            compare(header.height, 20)
        }

        function test_escape_and_outside_press_leave_it_open() {
            const d = openDialog(dialogComponent)
            keyClick(Qt.Key_Escape)
            mouseClick(host, 5, 5)
            wait(0)
            verify(d.opened)
            compare(footerButtons(d).map(b => b.text), ["Yes", "No"])
            d.close()
            verify(!d.visible)
        }

        function test_alert_over_screen_look_and_languages() {
            const scene = createTemporaryObject(alertOverScreen, host)
            scene.alert.open()
            tryCompare(scene.alert, "opened", true)
            const bg = scene.alert.background
            compare(bg.color, Qt.rgba(67 / 255, 67 / 255, 67 / 255, 1))
            compare(bg.border.width, 1)
            compare(bg.border.color, Qt.rgba(156 / 255, 156 / 255, 156 / 255, 1))
            const header = findChild(scene.alert.contentItem, "separator").parent
            compare(header.text, "Warning")
            compare(header.font.capitalization, Font.AllUppercase)
            let buttons = footerButtons(scene.alert)
            compare(buttons.map(b => b.text), ["Yes", "No", "Cancel"])
            fuzzyCompare(buttons[0].width, buttons[2].width, 1)
            compare(findChild(scene.alert.contentItem, "message").text, "Apply unsaved changes?")
            waitForRendering(scene.alert.contentItem)
            saveScreenshot(host.Window.window.contentItem, "desktop_alert_over_screen_en")
            compare(TestKit.setLanguage("ru_RU") > 0, true)
            try {
                compare(findChild(scene.screen, "backLabel").text, "Назад")
                const ru = createTemporaryObject(alertOverScreen, host)
                ru.alert.open()
                tryCompare(ru.alert, "opened", true)
                buttons = footerButtons(ru.alert)
                compare(buttons.map(b => b.text), ["Да", "Нет", "Отмена"])
                waitForRendering(ru.alert.contentItem)
                saveScreenshot(host.Window.window.contentItem, "desktop_alert_over_screen_ru")
                ru.alert.close()
            } finally {
                TestKit.setLanguage("en_US")
            }
            compare(findChild(scene.screen, "backLabel").text, "Back")
        }

        function test_button_click_tap_and_space() {
            const b = createTemporaryObject(buttonComponent, host)
            const clicked = spy(b, "clicked")
            const tapped = spy(b, "tapped")
            mouseClick(b)
            compare(clicked.count, 1)
            tryCompare(tapped, "count", 1)
            b.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(clicked.count, 2)
            compare(tapped.count, 1)
        }

        function test_button_colours() {
            const b = createTemporaryObject(buttonComponent, host, { color: "blue" })
            compare(b.background.color, Qt.color("blue"))
            mouseMove(b, 10, 10)
            tryCompare(b, "pointerHovered", true)
            compare(b.background.color, DesktopUi.Style.commonButtonHoverColor)
            mousePress(b, 10, 10)
            tryCompare(b, "tapPressed", true)
            compare(b.background.color, DesktopUi.Style.commonButtonPressColorPressed)
            mouseRelease(b, 10, 10)
            tryCompare(b, "tapPressed", false)
            mouseMove(host, 400, 400)
            tryCompare(b.background, "color", Qt.color("blue"))
        }

        function test_disabled_button() {
            const b = createTemporaryObject(buttonComponent, host, { enabled: false })
            const clicked = spy(b, "clicked")
            compare(b.background.opacity, 0.3)
            compare(b.contentItem.opacity, 0.3)
            mouseMove(b, 10, 10)
            mouseClick(b)
            compare(clicked.count, 0)
            compare(b.background.color, DesktopUi.Style.commonButtonColor)
            b.enabled = true
            compare(b.background.opacity, 1.0)
        }

        function test_text_field_keys_and_font() {
            const col = createTemporaryObject(fieldComponent, host)
            const f = col.field
            compare(f.font.pixelSize, DesktopUi.Style.settingTextPixelSize)
            compare(f.font.family, DesktopUi.Fonts.circle.name)
            verify(f.selectByMouse)
            const accepted = spy(f, "accepted")
            const finished = spy(f, "editingFinished")
            f.forceActiveFocus()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(f.text, "12")
            verify(f.activeFocus)
            compare(accepted.count, 0)
            compare(finished.count, 0)
            col.other.forceActiveFocus()
            compare(finished.count, 1)
            compare(accepted.count, 0)
        }

        function test_screen_back_pops_one_page() {
            const stack = createTemporaryObject(stackComponent, host)
            stack.push(pageComponent, {}, StackView.Immediate)
            stack.push(pageComponent, {}, StackView.Immediate)
            const screen = stack.push(screenComponent, { stackView: stack }, StackView.Immediate)
            compare(stack.depth, 3)
            waitForRendering(screen)
            const heading = findChild(screen, "heading")
            compare(heading.text, "Title")
            compare(heading.font.family, DesktopUi.Fonts.circleLight.name)
            compare(screen.stackView, stack)
            compare(screen.placeholderWidth, findChild(screen, "contentPanel").width)
            const row = findChild(screen, "backControl")
            verify(row.width > 0 && row.height > 0, "row " + row.width + "x" + row.height + " at " + row.mapToItem(host, 0, 0))
            mouseClick(row, row.width + 40, row.height / 2)
            compare(stack.depth, 3)
            mouseClick(findChild(screen, "backIcon"))
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            const second = stack.push(screenComponent, { stackView: stack }, StackView.Immediate)
            waitForRendering(second)
            mouseClick(findChild(second, "backLabel"))
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
        }

        function test_screen_without_stack_view_does_nothing() {
            const screen = createTemporaryObject(screenComponent, host, { width: 400, height: 300 })
            waitForRendering(screen)
            mouseClick(findChild(screen, "backLabel"))
            compare(screen.placeholderHeight, findChild(screen, "contentPanel").height)
            screen.height = 400
            compare(screen.placeholderHeight, findChild(screen, "contentPanel").height)
        }
    }
}
