import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: countingBridge
        FakeVq5xxBridge { deviceId: "dev-7" }
    }
    Component {
        id: realBridge
        Vq5xxBridge { deviceId: "dev-7" }
    }
    Component {
        id: area
        CrvCommonUi.BaseArea {}
    }

    CrvTestCase {
        name: "EmuBaseArea"

        // An area of five screens whose bridge is also its device object.
        function makeArea(bridgeComponent) {
            const bridge = createTemporaryObject(bridgeComponent, host)
            const a = createTemporaryObject(area, host, { deviceObj: bridge, bridgeObj: bridge, screenCount: 5 })
            return { area: a, bridge: bridge }
        }

        function report(a, ids, available) {
            for (const id of ids)
                a.setCanvasAvailable(id, available)
        }

        function test_implicit_width() {
            const a = createTemporaryObject(area, host, { deviceObj: null, bridgeObj: null })
            compare(a.implicitWidth, 1680)
            a.screenCount = 5
            a.screenPanelWidth = 260
            compare(a.implicitWidth, 650)
            a.screenCount = 3
            a.screenPanelWidth = 255
            compare(a.implicitWidth, 382.5)
        }

        function test_management_starts_once_all_screens_are_available_data() {
            return [
                { tag: "in order", reports: [[0, true], [1, true], [2, true], [3, true], [4, true]], startsAt: 4 },
                { tag: "one screen twice", reports: [[2, true], [2, true], [0, true], [1, true], [3, true], [4, true]],
                  startsAt: 5 },
                { tag: "true false true", reports: [[2, true], [2, false], [0, true], [1, true], [3, true], [4, true],
                                                     [2, true]], startsAt: 6 },
                { tag: "ids out of range", reports: [[-1, true], [5, true], [0, true], [1, true], [2, true], [3, true],
                                                      [4, true]], startsAt: 6 },
                { tag: "never all", reports: [[0, true], [1, true], [2, true], [3, true], [4, false]], startsAt: -1 }
            ]
        }

        function test_management_starts_once_all_screens_are_available(data) {
            const r = makeArea(countingBridge)
            for (let i = 0; i < data.reports.length; ++i) {
                r.area.setCanvasAvailable(data.reports[i][0], data.reports[i][1])
                const started = data.startsAt >= 0 && i >= data.startsAt
                compare(r.area.managed, started, "after report " + i)
                compare(r.bridge.startMonitorCount, started ? 1 : 0, "after report " + i)
            }
            if (data.startsAt >= 0) {
                compare(r.bridge.startMonitorIds, ["dev-7"])
                // While managed, further reports change nothing.
                report(r.area, [0, 1, 2, 3, 4], false)
                report(r.area, [0, 1, 2, 3, 4], true)
                compare(r.bridge.startMonitorCount, 1)
                verify(r.area.managed)
            }
            verify(r.area.availableScreens[-1] === undefined && r.area.availableScreens[5] === undefined)
        }

        function test_single_screen_area_starts_on_its_first_true() {
            const r = makeArea(countingBridge)
            r.area.screenCount = 1
            r.area.setCanvasAvailable(0, true)
            compare(r.bridge.startMonitorCount, 1)
        }

        function test_management_enabled_for_this_device_resets() {
            for (const enabled of [true, false]) {
                const r = makeArea(realBridge)
                compare(r.area.deviceId, "dev-7")
                report(r.area, [0, 1, 2, 3, 4], true)
                verify(r.area.managed)
                r.bridge.managementEnabled("dev-7", enabled)
                verify(!r.area.managed, "enabled " + enabled)
                compare(r.area.availableScreens.length, 0)
                // The count starts afresh: four screens are not enough.
                report(r.area, [0, 1, 2, 3], true)
                verify(!r.area.managed)
                r.area.setCanvasAvailable(4, true)
                verify(r.area.managed)
            }
        }

        function test_management_enabled_for_another_or_empty_id_is_ignored() {
            const r = makeArea(realBridge)
            report(r.area, [0, 1, 2], true)
            r.bridge.managementEnabled("dev-8", true)
            r.bridge.managementEnabled("", false)
            compare(r.area.availableScreens.filter(v => v === true).length, 3)
            report(r.area, [3, 4], true)
            verify(r.area.managed)
            r.bridge.managementEnabled("other", false)
            r.bridge.managementEnabled("", true)
            verify(r.area.managed)
        }

        function test_device_id_is_read_once_from_a_bridge() {
            const r = makeArea(realBridge)
            r.bridge.deviceId = "dev-9"
            compare(r.bridge.id, "dev-9")
            compare(r.area.deviceId, "dev-7")
        }

        function test_no_device_or_bridge() {
            const a = createTemporaryObject(area, host, { deviceObj: null, bridgeObj: null, screenCount: 2 })
            compare(a.deviceId, "")
            report(a, [0, 1], true)
            verify(a.managed)
            // A device double without a bridge: its id, still no call anywhere.
            const device = createTemporaryObject(countingBridge, host)
            const b = createTemporaryObject(area, host, { deviceObj: device, bridgeObj: null, screenCount: 1 })
            compare(b.deviceId, "dev-7")
            b.setCanvasAvailable(0, true)
            verify(b.managed)
            compare(device.startMonitorCount, 0)
        }

        function test_debug_log() {
            const r = makeArea(countingBridge)
            const rec = createTemporaryObject(recorder, host)
            r.area.setCanvasAvailable(0, true)
            compare(rec.messages, [])
            r.area.dbgLogEnabled = true
            report(r.area, [1, 2, 3, 4, 9], true)
            compare(rec.messages, ["managed  false", "managed  false", "managed  false", "managed  false",
                                   "starting management 5", "managed  true"])
        }
    }

    Component {
        id: recorder
        MessageRecorder {}
    }
}
