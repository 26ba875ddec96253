import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Rectangle {
        id: bound
        width: 20
        height: 20
        color: CrvCommonUi.Style.backgroundColor
        border.color: CrvCommonUi.Style.okStatusColor
    }

    CrvTestCase {
        name: "Style"

        function cleanup() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Light
        }

        function test_light_by_default() {
            const s = CrvCommonUi.Style
            compare(s.colorScheme, 1)
            compare(s.backgroundColor, Qt.color("#EEEEEE"))
            compare(s.commonButtonHoverColor, Qt.color("#0078D7"))
            compare(s.okStatusColor, Qt.color("#3AB500"))
            compare(s.commonDisabledLabelColor, Qt.color("#787878"))
            compare(s.settingDisabledTextColor, Qt.color("#787878"))
            compare(s.errorStatusColor, Qt.color("#FF5D5D"))
            compare(s.gainColor, Qt.color("#B6B6B6"))
            compare(s.palette.text, Qt.color("#2A2A2A"))
            verify(Qt.colorEqual(s.screenDrawColor, "lightgray"))
            verify(Qt.colorEqual(s.screenEraseColor, "black"))
            compare(bound.color, Qt.color("#EEEEEE"))
        }

        function test_dark_scheme_and_bound_items_follow() {
            const s = CrvCommonUi.Style
            s.colorScheme = CrvCommonUi.Style.Dark
            compare(s.colorScheme, 2)
            compare(s.backgroundColor, Qt.color("#3C3C3C"))
            compare(s.commonButtonHoverColor, Qt.color("#51BBEA"))
            compare(s.okStatusColor, Qt.color("#60A141"))
            compare(s.commonDisabledLabelColor, Qt.color("#9D9D9D"))
            compare(bound.color, Qt.color("#3C3C3C"))
            compare(bound.border.color, Qt.color("#60A141"))
            saveScreenshot(bound, "common_style_dark_swatch")
            s.colorScheme = CrvCommonUi.Style.Light
            compare(bound.color, Qt.color("#EEEEEE"))
        }

        function test_placeholder_role_in_every_group_data() {
            return [
                { tag: "light active", scheme: CrvCommonUi.Style.Light, group: "active", color: "#777777" },
                { tag: "light inactive", scheme: CrvCommonUi.Style.Light, group: "inactive", color: "#777777" },
                { tag: "light disabled", scheme: CrvCommonUi.Style.Light, group: "disabled", color: "#BFBFBF" },
                { tag: "dark active", scheme: CrvCommonUi.Style.Dark, group: "active", color: "#777777" },
                { tag: "dark inactive", scheme: CrvCommonUi.Style.Dark, group: "inactive", color: "#777777" },
                { tag: "dark disabled", scheme: CrvCommonUi.Style.Dark, group: "disabled", color: "#777777" }
            ]
        }

        function test_placeholder_role_in_every_group(data) {
            const s = CrvCommonUi.Style
            s.colorScheme = data.scheme
            compare(s.palette[data.group].placeholderText, Qt.color(data.color))
        }

        function test_fixed_sizes_and_panel_areas() {
            const s = CrvCommonUi.Style
            compare(CrvCommonUi.Style.AreaWidth.VQ534, 1600)
            compare(CrvCommonUi.Style.AreaHeight.VQ534, 379)
            compare(CrvCommonUi.Style.AreaWidth.VQ538, 540)
            compare(CrvCommonUi.Style.AreaHeight.VQ538, 334)
            compare(CrvCommonUi.Style.AreaWidth.VQ570T, 1582)
            compare(s.pageLabelPixelSize, 12)
            compare(s.settingTextPixelSize, 20)
            compare(s.pageTitleFontFamaly, "Segoe UI")
            compare(s.showSlotBorder, true)
        }
    }
}
