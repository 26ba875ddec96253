import QtQuick
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    readonly property var cs: CrvCommonUi.Enums.IntercomConnectionState
    readonly property var net: CrvCommonUi.Enums.IntercomNetworkStatus
    readonly property var cellTypes: CrvCommonUi.Enums.AbonentCellType

    // A hand-driven flash timer: the test sets lightenUp.
    QtObject {
        id: flash
        property bool lightenUp: false
    }

    Component {
        id: cellComponent
        DesktopUi.AbonentCell {
            x: 20
            y: 20
            width: 366
            height: 166
            contentWidth: 350
            contentHeight: 150
            slotNumber: 3
            initialized: true
            connectionId: "conn-3"
            slotName: "Partner"
            partnerNetStatus: CrvCommonUi.Enums.IntercomNetworkStatus.NetConnected
            iconFlashTimer: flash
        }
    }

    CrvTestCase {
        name: "AbonentCell"

        function setUp() {
            TestKit.bridge.clearCalls()
            TestKit.bridge.settings.rows.setValue("useAboCellAsButton", false)
            flash.lightenUp = false
        }

        function make(props) {
            const cell = createTemporaryObject(cellComponent, host, props || {})
            verify(cell)
            return cell
        }

        // Entries are clicked once the menu has laid out the ones that became enabled.
        function openMenu(menu) {
            menu.show()
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
        }

        function image(cell, name) {
            const source = String(findChild(cell, name).source)
            return source.substring(source.lastIndexOf("/") + 1)
        }

        function test_empty_cell_shows_only_its_number_and_ignores_presses() {
            const cell = make({initialized: false, slotNumber: 0})
            compare(findChild(cell, "slotLabel").text, "1")
            compare(findChild(cell, "cellRect"), null)
            compare(findChild(cell, "placeholder").color, DesktopUi.Style.cellRegularBackgroundColor)
            mouseClick(cell)
            compare(TestKit.bridge.calls.length, 0)
        }

        function test_images_follow_the_states_data() {
            return [
                {tag: "listening", self: cs.Listen, partner: cs.Off, up: true, listen: ["ON", "ON"], speak: ["OFF", "OFF"]},
                {tag: "tap", self: cs.Tap, partner: cs.Speak, up: true, listen: ["ON", "ON"], speak: ["OFF", "OFF"]},
                {tag: "partner talks unanswered", self: cs.Off, partner: cs.Speak, up: true, listen: ["OFF", "ON"],
                 speak: ["OFF", "OFF"]},
                {tag: "dialog both ways", self: cs.Dialog, partner: cs.Dialog, up: true, listen: ["ON", "ON"],
                 speak: ["ONRed", "ONRed"]},
                {tag: "speaking, partner listens", self: cs.Speak, partner: cs.Listen, up: true, listen: ["OFF", "OFF"],
                 speak: ["ONRed", "ONRed"]},
                {tag: "speaking, partner deaf", self: cs.Speak, partner: cs.Off, up: true, listen: ["OFF", "OFF"],
                 speak: ["OFF", "ONRed"]},
                {tag: "unreachable", self: cs.Dialog, partner: cs.Speak, up: false, listen: ["OFF", "OFF"],
                 speak: ["OFF", "OFF"]},
            ]
        }

        function test_images_follow_the_states(data) {
            const cell = make({selfIcomConnState: data.self, partnerIcomConnState: data.partner,
                               partnerNetStatus: data.up ? net.NetConnected : net.NetDisconnected})
            for (const lit of [false, true]) {
                flash.lightenUp = lit
                compare(image(cell, "listenButton"), "56x56Listen" + data.listen[lit ? 1 : 0] + ".png", "lit " + lit)
                compare(image(cell, "speakButton"), "56x56Talk" + data.speak[lit ? 1 : 0] + ".png", "lit " + lit)
            }
        }

        function test_border_and_name_colour() {
            const cell = make({selfIcomConnState: cs.Off, partnerIcomConnState: cs.Speak})
            const rect = findChild(cell, "cellRect")
            const name = findChild(cell, "nameLabel")
            compare(name.color, DesktopUi.Style.cellTalkingAbonentNameColor)
            verify(cell.missing_call)
            compare(rect.border.width, 0)
            flash.lightenUp = true
            compare(rect.border.width, 3)
            compare(rect.border.color, Qt.color("white"))
            cell.selfIcomConnState = cs.Speak  // steady while we speak, reachable or not
            verify(!cell.missing_call)
            flash.lightenUp = false
            compare(rect.border.width, 3)
            cell.partnerNetStatus = net.NetDisconnected
            compare(rect.border.width, 3)
            compare(name.color, DesktopUi.Style.cellDisconnectedAbonentNameColor)
            compare(image(cell, "partnerTypeIcon"), "36x36NoConnection.png")
            cell.partnerNetStatus = net.NetConnected
            cell.partnerIcomConnState = cs.Listen
            compare(name.color, DesktopUi.Style.cellSilentAbonentNameColor)
        }

        function test_backgrounds_data() {
            return [
                {tag: "regular", type: cellTypes.Regular, up: true, color: DesktopUi.Style.cellRegularBackgroundColor,
                 hover: DesktopUi.Style.cellHoverRegularBackgroundColor},
                {tag: "enforced", type: cellTypes.Enforced, up: true, color: DesktopUi.Style.cellEnforcedBackgroundColor,
                 hover: DesktopUi.Style.cellHoverEnforcedBackgroundColor},
                {tag: "preassigned off", type: cellTypes.PreAssigned, up: false,
                 color: DesktopUi.Style.cellDisconnectedPreAssignedBackgroundColor,
                 hover: DesktopUi.Style.cellHoverDisconnectedPreAssignedBackgroundColor},
                {tag: "regular off", type: cellTypes.Regular, up: false,
                 color: DesktopUi.Style.cellDisconnectedRegularBackgroundColor,
                 hover: DesktopUi.Style.cellHoverDisconnectedRegularBackgroundColor},
            ]
        }

        function test_backgrounds(data) {
            const cell = make({cellType: data.type, partnerNetStatus: data.up ? net.NetConnected : net.NetDisconnected})
            const rect = findChild(cell, "cellRect")
            compare(rect.color, data.color)
            compare(findChild(cell, "settingsButton").visible, false)
            mouseMove(rect, 150, 30)
            tryCompare(rect, "color", data.hover)
            // Only a Regular cell offers its menu on the desktop.
            compare(findChild(cell, "settingsButton").visible, data.type === cellTypes.Regular)
            cell.isSelected = true
            mouseMove(host, 1, 1)
            tryCompare(rect, "color", data.hover)
        }

        function test_partner_type_icons_data() {
            const E = CrvCommonUi.Enums
            return [
                {tag: "group", props: {partnerType: E.AbonentType.Group}, icon: "36x36Group.png"},
                {tag: "vq531", props: {partnerDevType: E.DeviceType.VQ531}, icon: "36x36VK5XX.png"},
                {tag: "vq554", props: {partnerDevType: E.DeviceType.VQ554}, icon: "36x36VK5XX.png"},
                {tag: "trunk", props: {partnerDevType: E.DeviceType.Trunk}, icon: "36x36Trunk.png"},
                {tag: "sip online", props: {partnerDevType: E.DeviceType.SipProxy, sipStatus: E.SipStatus.Online},
                 icon: "36x36SipOnline.png"},
                {tag: "sip regerror", props: {partnerDevType: E.DeviceType.SipProxy, sipStatus: E.SipStatus.SipRegError},
                 icon: "36x36SipRegerror.png"},
                {tag: "sip none", props: {partnerDevType: E.DeviceType.SipProxy, sipStatus: E.SipStatus.None},
                 icon: "36x36Desktop.png"},
                {tag: "sip none android", props: {partnerDevType: E.DeviceType.SipProxy, sipStatus: E.SipStatus.None,
                                                  partnerDesktopSystemName: E.SystemName.Android},
                 icon: "36x36Mobile.png"},
                {tag: "desktop ios", props: {partnerDevType: E.DeviceType.Desktop,
                                             partnerDesktopSystemName: E.SystemName.iOS}, icon: "36x36Mobile.png"},
                {tag: "other device", props: {partnerDevType: E.DeviceType.VQ534}, icon: "36x36Desktop.png"},
            ]
        }

        function test_partner_type_icons(data) {
            const cell = make(data.props)
            compare(image(cell, "partnerTypeIcon"), data.icon)
        }

        function test_presses_go_to_the_slot_or_the_connection() {
            const cell = make()
            mouseClick(findChild(cell, "listenButton"))
            mouseClick(findChild(cell, "speakButton"))
            compare(TestKit.bridge.lastCall("changeSlotListenState"), [3])
            compare(TestKit.bridge.lastCall("changeSlotSpeakState"), [3])
            mouseClick(findChild(cell, "cellRect"), 150, 20)
            compare(TestKit.bridge.callCount("changeSlotSpeakState"), 1)
            TestKit.bridge.settings.rows.setValue("useAboCellAsButton", true)
            mouseClick(findChild(cell, "cellRect"), 150, 20)
            compare(TestKit.bridge.callCount("changeSlotSpeakState"), 2)

            cell.slotNumber = null
            mouseClick(findChild(cell, "listenButton"))
            mouseClick(findChild(cell, "speakButton"))
            compare(TestKit.bridge.lastCall("changeConnectionListenState"), ["conn-3"])
            compare(TestKit.bridge.lastCall("changeConnectionSpeakState"), ["conn-3"])

            TestKit.bridge.clearCalls()
            cell.cellType = cellTypes.PreAssigned
            mouseClick(findChild(cell, "listenButton"))
            mouseClick(findChild(cell, "speakButton"))
            mouseClick(findChild(cell, "cellRect"), 150, 20)
            compare(TestKit.bridge.calls.length, 0)
        }

        function test_menu_lists_only_what_applies() {
            const E = CrvCommonUi.Enums
            const cell = make()
            compare(findChild(cell, "settingsMenu"), null)  // made when first opened
            let calls = {defaults: 0, manual: 0, props: 0}
            cell.abonentRequestMakeSipCallDefault.connect(function () { ++calls.defaults })
            cell.abonentRequestMakeSipCallManual.connect(function () { ++calls.manual })
            cell.abonentShowPropertiesClicked.connect(function () { ++calls.props })
            mouseMove(findChild(cell, "cellRect"), 150, 30)
            tryCompare(findChild(cell, "settingsButton"), "visible", true)
            mouseClick(findChild(cell, "settingsButton"))
            const menu = findChild(cell, "settingsMenu")
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
            const shown = []
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).visible)
                    shown.push(menu.itemAt(i).text)
            compare(shown, ["Properties..."])
            mouseClick(menu.itemAt(3))
            compare(calls.props, 1)
            tryCompare(menu, "opened", false)

            cell.partnerDevType = E.DeviceType.SipProxy
            cell.sipDefaultDestAddr = "sip:7@pbx"
            cell.sipStatus = E.SipStatus.Disabled
            cell.sipAbonentId = "sip-7"
            cell.allowOffPartner = true
            compare(menu.itemAt(0).enabled, false)
            cell.sipStatus = E.SipStatus.Connecting
            compare(menu.itemAt(0).enabled, true)
            compare(menu.itemAt(0).text, "Call default SIP abonent: sip:7@pbx")
            compare(menu.itemAt(1).text, "Phone keypad...")
            openMenu(menu)
            compare(menu.y, findChild(cell, "cellRect").height)
            mouseClick(menu.itemAt(0))
            compare(calls.defaults, 1)
            openMenu(menu)
            mouseClick(menu.itemAt(1))
            compare(calls.manual, 1)
            openMenu(menu)
            mouseClick(menu.itemAt(2))
            compare(TestKit.bridge.lastCall("offPartner"), [3])
        }

        function test_gain_sliders_show_where_allowed_and_send_for_slots_only() {
            const cell = make({channelOutGain: 2, channelInGain: -1})
            // Made when first allowed.
            compare(findChild(cell, "outGainSlider"), null)
            compare(findChild(cell, "inGainSlider"), null)
            cell.allowChangeChannelMicGain = true
            const input = findChild(cell, "inGainSlider")
            compare(input.visible, true)
            compare(input.value, -1)
            compare(input.from, -6)
            compare(input.to, 6)
            cell.allowChangeChannelSpeakerGain = true
            const out = findChild(cell, "outGainSlider")
            compare(out.visible, true)
            compare(out.value, 2)
            compare(out.from, -12)
            out.valueApplied()
            input.valueApplied()
            compare(TestKit.bridge.lastCall("changeChannelOutputGain"), [3, 2])
            compare(TestKit.bridge.lastCall("changeChannelInputGain"), [3, -1])
            cell.slotNumber = null
            TestKit.bridge.clearCalls()
            out.valueApplied()
            input.valueApplied()
            compare(TestKit.bridge.calls.length, 0)
        }
    }
}
