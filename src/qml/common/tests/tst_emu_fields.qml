import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: textField
        CrvCommonUi.SettingTextField { text: "abc" }
    }
    Component {
        id: comboBox
        CrvCommonUi.SettingComboBox { textRole: "string"; valueRole: "number" }
    }
    Component {
        id: label
        CrvCommonUi.CommonLabel { text: "label" }
    }
    Component {
        id: checkbox
        CrvCommonUi.CommonCheckbox { x: 10; y: 10; text: "box"; boxedText: "A" }
    }

    CrvTestCase {
        name: "EmuSettingFields"

        function cleanup() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Light
        }

        function dark() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Dark
        }

        function test_text_field() {
            const f = createTemporaryObject(textField, host)
            const bg = findChild(f, "background")
            verify(f.selectByMouse)
            compare(f.font.pixelSize, 20)
            compare(f.color, Qt.color("#2A2A2A"))
            compare(f.selectionColor, Qt.lighter(Qt.color("#2A2A2A"), 1.5))
            compare(bg.color, Qt.color("#EEEEEE"))
            compare(bg.radius, 1)
            compare(bg.border.color, Qt.color("#CDCDCD"))
            f.enabled = false
            compare(f.color, Qt.color("#787878"))
            compare(bg.border.color, Qt.color("#DADADA"))
            dark()
            compare(f.color, Qt.color("#9D9D9D"))
            compare(bg.border.color, Qt.color("#5A5A5A"))
            compare(bg.color, Qt.color("#3C3C3C"))
            f.enabled = true
            compare(f.color, Qt.color("#FFFFFF"))
        }

        function test_combo_box() {
            const c = createTemporaryObject(comboBox, host, { model: CrvCommonUi.EnumConvert.getAllVq534BoardTypes() })
            compare(c.width, 350)
            compare(c.font.pixelSize, 20)
            compare(c.count, 7)
            const shown = findChild(c, "displayText")
            compare(shown.text, "None")
            compare(shown.leftPadding, 10)
            compare(shown.color, Qt.color("#2A2A2A"))
            c.currentIndex = 5
            compare(shown.text, "DECT")
            compare(c.currentValue, CrvCommonUi.Enums.Vq534BoardType.DECT)
            const bg = findChild(c, "background")
            compare(bg.color, Qt.lighter(Qt.color("#EEEEEE"), 1.5))
            compare(bg.border.width, 1)
            compare(bg.radius, 2)
            c.enabled = false
            compare(bg.color, Qt.darker(Qt.color("#EEEEEE"), 2.0))
            compare(shown.color, Qt.color("#787878"))
            dark()
            compare(bg.color, Qt.darker(Qt.color("#3C3C3C"), 2.0))
            compare(shown.color, Qt.color("#9D9D9D"))
        }

        function test_combo_box_entries() {
            const c = createTemporaryObject(comboBox, host, { model: [{ string: "one" }, { other: "x" }, { string: 3 }] })
            c.popup.open()
            tryVerify(() => c.popup.opened)
            const texts = []
            for (let i = 0; i < 3; ++i) {
                const item = c.popup.contentItem.itemAtIndex(i)
                verify(item, "entry " + i)
                texts.push(findChild(item, "entryText").text)
            }
            compare(texts, ["one", "", "3"])
            // The open list highlights the current entry.
            compare(c.highlightedIndex, 0)
            compare(findChild(c.popup.contentItem.itemAtIndex(0), "entryText").color, Qt.color("#EEEEEE"))
            compare(findChild(c.popup.contentItem.itemAtIndex(2), "entryText").color, Qt.color("#2A2A2A"))
            c.popup.close()
        }

        function test_label() {
            const l = createTemporaryObject(label, host)
            compare(l.font.pixelSize, 14)
            compare(l.color, Qt.color("#2A2A2A"))
            l.enabled = false
            compare(l.color, Qt.color("#787878"))
            dark()
            compare(l.color, Qt.color("#9D9D9D"))
        }

        function test_checkbox() {
            const b = createTemporaryObject(checkbox, host)
            const ind = findChild(b, "indicator")
            verify(b.checked)
            compare(ind.width, 26)
            compare(ind.radius, 4)
            compare(ind.border.width, 2)
            compare(ind.border.color, Qt.color("#B6B6B6"))
            compare(ind.color, Qt.color("#CDCDCD"))
            compare(findChild(b, "label").color, Qt.color("#2A2A2A"))
            mousePress(b, 13, b.height / 2)
            verify(b.isPressed())
            compare(ind.color, Qt.color("#FF5D5D"))
            mouseRelease(b, 13, b.height / 2)
            verify(!b.checked)
            compare(ind.color, Qt.rgba(0, 0, 0, 0))
            b.checked = true
            b.enabled = false
            compare(findChild(b, "label").opacity, 0.3)
            dark()
            compare(ind.color, Qt.color("#5A5A5A"))
            compare(ind.border.color, Qt.color("#646464"))
            compare(findChild(b, "label").color, Qt.color("#D5D5D5"))
        }
    }
}
