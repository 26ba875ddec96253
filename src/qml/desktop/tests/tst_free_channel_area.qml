import QtQuick
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    readonly property var cs: CrvCommonUi.Enums.IntercomConnectionState
    readonly property var net: CrvCommonUi.Enums.IntercomNetworkStatus

    QtObject {
        id: flash
        property bool lightenUp: false
    }

    // The model's side of the free channel: the current entry and the two steps.
    QtObject {
        id: free_model
        property var freeChAbonent: ({})
        property int prevCalls: 0
        property int nextCalls: 0
        function prevFreeChAbo() { ++prevCalls }
        function nextFreeChAbo() { ++nextCalls }
        function publish(entry) {
            freeChAbonent = entry
        }
    }

    Component {
        id: areaComponent
        DesktopUi.FreeChannelArea {
            x: 20
            y: 20
            width: 350
            height: 80
            model: free_model
            iconFlashTimer: flash
        }
    }

    CrvTestCase {
        name: "FreeChannelArea"

        function setUp() {
            TestKit.bridge.clearCalls()
            flash.lightenUp = false
            free_model.freeChAbonent = {}
            free_model.prevCalls = 0
            free_model.nextCalls = 0
        }

        function entry(props) {
            const e = {connectionId: "fc-1", slotName: "Free one", cellType: CrvCommonUi.Enums.AbonentCellType.Regular,
                       selfIcomConnState: cs.Off, partnerIcomConnState: cs.Off, partnerNetStatus: net.NetConnected}
            for (const key in props)
                e[key] = props[key]
            return e
        }

        function image(area, name) {
            const source = String(findChild(area, name).source)
            return source.substring(source.lastIndexOf("/") + 1)
        }

        function test_defaults_until_the_model_publishes() {
            const area = createTemporaryObject(areaComponent, host)
            const name = findChild(area, "nameLabel")
            compare(name.text, "Abonent")
            compare(name.font.capitalization, Font.AllUppercase)
            compare(name.color, DesktopUi.Style.cellDisconnectedAbonentNameColor)
            compare(image(area, "listenIcon"), "56x56ListenOFF.png")
            compare(image(area, "talkIcon"), "56x56TalkOFF.png")
            mouseClick(findChild(area, "listenButton"))
            compare(TestKit.bridge.lastCall("changeConnectionListenState"), [""])

            free_model.publish(entry({slotName: "Reply", connectionId: "", partnerNetStatus: net.NetDisconnected}))
            compare(name.text, "Reply")
            free_model.publish(entry({}))
            compare(area.connectionId, "fc-1")
            compare(name.text, "Free one")
            compare(name.color, DesktopUi.Style.cellSilentAbonentNameColor)
        }

        function test_clicks_and_arrows() {
            const area = createTemporaryObject(areaComponent, host)
            free_model.publish(entry({}))
            mouseClick(findChild(area, "listenButton"))
            mouseClick(findChild(area, "talkButton"))
            compare(TestKit.bridge.lastCall("changeConnectionListenState"), ["fc-1"])
            compare(TestKit.bridge.lastCall("changeConnectionSpeakState"), ["fc-1"])
            mouseClick(findChild(findChild(area, "leftArrow"), "icon"))
            mouseClick(findChild(findChild(area, "rightArrow"), "icon"))
            mouseClick(findChild(findChild(area, "rightArrow"), "icon"))
            compare(free_model.prevCalls, 1)
            compare(free_model.nextCalls, 2)

            // A PreAssigned abonent ignores both buttons; the arrows still step.
            TestKit.bridge.clearCalls()
            free_model.publish(entry({cellType: CrvCommonUi.Enums.AbonentCellType.PreAssigned}))
            mouseClick(findChild(area, "listenButton"))
            mouseClick(findChild(area, "talkButton"))
            compare(TestKit.bridge.calls.length, 0)
            mouseClick(findChild(findChild(area, "leftArrow"), "icon"))
            compare(free_model.prevCalls, 2)
        }

        function test_icons_data() {
            return [
                {tag: "partner talks", self: cs.Off, partner: cs.Speak, up: true, listen: ["OFF", "ON"], talk: ["OFF", "OFF"],
                 name: DesktopUi.Style.cellTalkingAbonentNameColor},
                {tag: "we listen", self: cs.Listen, partner: cs.Speak, up: true, listen: ["ON", "ON"], talk: ["OFF", "OFF"],
                 name: DesktopUi.Style.cellTalkingAbonentNameColor},
                {tag: "we talk unheard", self: cs.Speak, partner: cs.Off, up: true, listen: ["OFF", "OFF"],
                 talk: ["OFF", "ONRed"], name: DesktopUi.Style.cellSilentAbonentNameColor},
                {tag: "we talk heard", self: cs.Speak, partner: cs.Listen, up: true, listen: ["OFF", "OFF"],
                 talk: ["ONRed", "ONRed"], name: DesktopUi.Style.cellSilentAbonentNameColor},
                {tag: "disconnected", self: cs.Dialog, partner: cs.Dialog, up: false, listen: ["OFF", "OFF"],
                 talk: ["OFF", "OFF"], name: DesktopUi.Style.cellDisconnectedAbonentNameColor},
            ]
        }

        function test_icons(data) {
            const area = createTemporaryObject(areaComponent, host)
            free_model.publish(entry({selfIcomConnState: data.self, partnerIcomConnState: data.partner,
                                      partnerNetStatus: data.up ? net.NetConnected : net.NetDisconnected}))
            for (const lit of [false, true]) {
                flash.lightenUp = lit
                compare(image(area, "listenIcon"), "56x56Listen" + data.listen[lit ? 1 : 0] + ".png")
                compare(image(area, "talkIcon"), "56x56Talk" + data.talk[lit ? 1 : 0] + ".png")
            }
            compare(findChild(area, "nameLabel").color, data.name)
            mouseMove(findChild(area, "listenButton"))
            tryVerify(function () { return image(area, "listenIcon").indexOf("Hover.png") > 0 })
        }
    }
}
