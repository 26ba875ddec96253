import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    // The live rows, as a view hands them to its cells.
    Repeater {
        id: row_view
        model: TestKit.rows
        delegate: Item {
            required property var model
            readonly property var row: model
        }
    }

    Component {
        id: window_component

        Window {
            readonly property alias controller: controller
            readonly property alias popup: popup
            readonly property alias screen: screen
            readonly property alias stack: stack_view
            width: 800
            height: 600
            visible: true

            StackView {
                id: stack_view
                anchors.fill: parent
                initialItem: Item {}
            }

            DesktopUi.PartnerPropertiesController {
                id: controller
                stackView: stack_view
                propsPopup: popup
                propsScreen: screen
            }

            DesktopUi.PartnerPropertiesPopup {
                id: popup
                parent: Overlay.overlay
                model: controller.propertiesModel
                onClosed: controller.popupLoaded = false
            }

            DesktopUi.PartnerPropertiesScreen {
                id: screen
                visible: false
                stackView: stack_view
                model: controller.propertiesModel
                StackView.onDeactivating: controller.screenLoaded = false
            }
        }
    }

    CrvTestCase {
        name: "PartnerProperties"

        readonly property var enums: CrvCommonUi.Enums

        function setUp() {
            const E = enums
            TestKit.setLanguage("en_US")
            TestKit.rows.setRows([
                {partnerAbonentId: "A-17", connectionId: "c-1", partnerType: E.AbonentType.Abonent, slotName: "Desk 17",
                 selfIcomConnState: E.IntercomConnectionState.Listen,
                 partnerIcomConnState: E.IntercomConnectionState.Speak,
                 partnerNetStatus: E.IntercomNetworkStatus.NetConnected,
                 partnerCaps: E.IntercomPartnerCaps.WithControl, partnerDevType: E.DeviceType.VQ534},
                {partnerAbonentId: "", connectionId: "c-2", partnerType: E.AbonentType.Abonent, slotName: "<b>Desk</b> 2",
                 partnerDevType: E.DeviceType.Desktop, partnerDesktopSystemName: E.SystemName.Windows},
                {partnerAbonentId: "S-3", connectionId: "c-3", partnerType: E.AbonentType.Abonent, slotName: "PBX",
                 partnerDevType: E.DeviceType.SipProxy, sipStatus: E.SipStatus.Online,
                 sipDefaultDestAddr: "sip:100@pbx.local"},
            ])
            tryCompare(row_view, "count", 3)
        }

        function cleanup() {
            TestKit.setLanguage("en_US")
        }

        function row(i) {
            return row_view.itemAt(i).row
        }

        function makeWindow(width) {
            const w = createTemporaryObject(window_component, null, {width: width || 800})
            tryCompare(w, "visible", true)
            waitForRendering(w.contentItem)
            return w
        }

        function entries(controller) {
            const list = []
            const m = controller.propertiesModel
            for (let i = 0; i < m.count; ++i)
                list.push([m.get(i).name, m.get(i).value, m.get(i).wide])
            return list
        }

        function show(w, i) {
            w.controller.abonent = row(i)
            w.controller.showControl()
            if (w.controller.shouldLoadPopup)
                tryCompare(w.popup, "opened", true)
        }

        function test_entries_by_device_type() {
            const E = enums
            const w = makeWindow()
            const B = TestKit.bridge
            const common = [["ID", "A-17", false], ["Partner type", B.abonentTypeToLocalizedQStr(E.AbonentType.Abonent), false],
                            ["Name", "Desk 17", true],
                            ["Self state", B.icomConnectionStateLocalizedQStr(E.IntercomConnectionState.Listen), false],
                            ["Partner state", B.icomConnectionStateLocalizedQStr(E.IntercomConnectionState.Speak), false],
                            ["Network status", B.intercomNetworkStatusToLocalizedQStr(1), false],
                            ["Control capabilities", B.intercomPartnerCapsToLocalizedQStr(0), false],
                            ["Device type", B.deviceTypeToLocalizedQStr(E.DeviceType.VQ534), false]]
            verify(common.every(function (e) { return e[1] !== "" }))
            w.controller.abonent = row(0)
            compare(entries(w.controller), common)

            // No partner id: the connection id; a desktop partner adds its system.
            w.controller.abonent = row(1)
            const desk = entries(w.controller)
            compare(desk.length, 9)
            compare(desk[0], ["ID", "c-2", false])
            compare(desk[2], ["Name", "<b>Desk</b> 2", true])
            compare(desk[8], ["Software client OS", "Windows", false])

            w.controller.abonent = row(2)
            const sip = entries(w.controller)
            compare(sip.length, 10)
            compare(sip[7], ["Device type", B.deviceTypeToLocalizedQStr(E.DeviceType.SipProxy), false])
            compare(sip[8], ["SIP status", B.sipStatusToLocalizedQStr(E.SipStatus.Online), false])
            compare(sip[9], ["SIP default address", "sip:100@pbx.local", true])

            w.controller.abonent = undefined
            compare(w.controller.propertiesModel.count, 0)
            compare(w.controller.abonentId, "")
        }

        function test_value_outside_its_enumeration_is_empty() {
            const w = makeWindow()
            TestKit.rows.setRowValue(0, "partnerNetStatus", 77)
            TestKit.rows.setRowValue(0, "partnerType", 99)
            w.controller.abonent = row(0)
            const list = entries(w.controller)
            compare(list.length, 8)
            compare(list[5], ["Network status", "", false])
            compare(list[1], ["Partner type", "", false])
        }

        function test_values_are_plain_text() {
            const w = makeWindow()
            show(w, 1)
            const area = findChild(w.popup.contentItem, "area")
            waitForItemPolished(area)
            let shown = []
            const grid = findChild(area, "grid")
            for (let i = 0; i < grid.children.length; ++i) {
                const v = findChild(grid.children[i], "entryValue")
                if (v) {
                    compare(v.textFormat, Text.PlainText)
                    shown.push(v.text)
                }
            }
            verify(shown.indexOf("<b>Desk</b> 2") >= 0, shown)
        }

        function test_live_row_rebuilds_and_a_destroyed_row_empties() {
            const E = enums
            const w = makeWindow()
            show(w, 0)
            TestKit.rows.setRowValue(0, "partnerNetStatus", E.IntercomNetworkStatus.NetDisconnected)
            compare(entries(w.controller)[5][1], TestKit.bridge.intercomNetworkStatusToLocalizedQStr(0))
            verify(entries(w.controller)[5][1] !== TestKit.bridge.intercomNetworkStatusToLocalizedQStr(1))
            TestKit.rows.setRowValue(0, "partnerIcomConnState", E.IntercomConnectionState.Off)
            compare(entries(w.controller)[4],
                    ["Partner state", TestKit.bridge.icomConnectionStateLocalizedQStr(E.IntercomConnectionState.Off), false])

            TestKit.rows.setRows([])
            tryCompare(w.controller.propertiesModel, "count", 0)
            verify(w.popup.opened)
            verify(w.controller.popupLoaded)
        }

        function test_popup_size_data() {
            return [{tag: "400", window: 400, width: 384}, {tag: "800", window: 800, width: 500}]
        }

        function test_popup_size(data) {
            const w = makeWindow(data.window)
            show(w, 2)
            compare(w.popup.width, data.width)
            compare(w.popup.height, 500)
            compare(w.popup.x, (data.window - data.width) / 2)
            // A list taller than the area scrolls with its bar shown.
            const area = findChild(w.popup.contentItem, "area")
            w.popup.height = 260
            waitForItemPolished(area)
            tryVerify(function () { return area.contentHeight > area.height })
            compare(findChild(area, "scrollBar").policy, ScrollBar.AlwaysOn)
        }

        function test_only_close_closes_and_the_next_cell_shows_its_own_partner() {
            const w = makeWindow(800)
            show(w, 2)
            keyClick(Qt.Key_Escape)
            mouseClick(w.contentItem, 5, 5)
            wait(0)
            verify(w.popup.opened)
            compare(w.controller.abonent, row(2))

            mouseClick(findChild(w.popup.contentItem, "closeButton"))
            tryCompare(w.popup, "visible", false)
            compare(w.controller.popupLoaded, false)
            compare(w.controller.abonent, undefined)
            compare(w.controller.propertiesModel.count, 0)

            show(w, 0)
            const list = entries(w.controller)
            compare(list.length, 8)
            compare(list[0], ["ID", "A-17", false])
        }

        function test_swapping_forms_keeps_the_partner() {
            const w = makeWindow(800)
            show(w, 1)
            w.controller.shouldLoadPopup = false
            tryCompare(w.popup, "visible", false)
            compare(w.stack.currentItem, w.screen)
            compare(w.controller.screenLoaded, true)
            compare(w.controller.popupLoaded, false)
            compare(w.controller.abonent, row(1))
            compare(w.controller.propertiesModel.count, 9)

            w.controller.shouldLoadPopup = true
            tryCompare(w.popup, "opened", true)
            tryCompare(w.stack, "depth", 1)
            compare(w.controller.screenLoaded, false)
            compare(w.controller.abonent, row(1))
            compare(w.controller.propertiesModel.count, 9)

            // Leaving the screen by its Back control forgets the partner.
            mouseClick(findChild(w.popup.contentItem, "closeButton"))
            tryCompare(w.popup, "visible", false)
            w.controller.shouldLoadPopup = false
            show(w, 0)
            compare(w.stack.currentItem, w.screen)
            compare(w.screen.headerText, "Partner information")
            w.stack.pop()
            tryCompare(w.controller, "screenLoaded", false)
            compare(w.controller.abonent, undefined)
        }

        function test_screenshots_and_colours_data() {
            return [{tag: "en_US", language: "en_US", heading: "Partner information"},
                    {tag: "ru_RU", language: "ru_RU"}]
        }

        function test_screenshots_and_colours(data) {
            compare(TestKit.setLanguage(data.language) > 0, data.language === "ru_RU")
            const w = makeWindow(800)
            show(w, 2)
            compare(w.controller.propertiesModel.count, 10)
            let wide = 0
            for (let i = 0; i < 10; ++i)
                wide += w.controller.propertiesModel.get(i).wide ? 1 : 0
            compare(wide, 2)
            const bg = w.popup.background
            compare(bg.color, Qt.rgba(67 / 255, 67 / 255, 67 / 255, 1))
            compare(bg.border.color, Qt.rgba(156 / 255, 156 / 255, 156 / 255, 1))
            const header = findChild(w.popup.contentItem, "header")
            compare(header.font.capitalization, Font.AllUppercase)
            if (data.heading)
                compare(header.text, data.heading)
            else
                verify(header.text !== "Partner information" && header.text.length > 0, header.text)
            waitForRendering(w.contentItem)
            saveScreenshot(w.popup.contentItem.parent, "partner_properties_sip_proxy_" + data.language)
        }
    }
}
