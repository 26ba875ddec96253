pragma ComponentBehavior: Bound

import QtQuick

// The root of every emulated device area: the device and bridge objects, the area's outward signals,
// and the start of management once all of the area's screens report their canvas available (reset
// when the bridge announces a management change for this device).
Item {
    id: root

    required property var deviceObj
    required property var bridgeObj
    // A bridge's id has no change signal: with a bridge as device object this is read once.
    property string deviceId: root.deviceObj && root.deviceObj.id !== undefined ? String(root.deviceObj.id) : ""
    property int screenPanelWidth: 240
    property int screenCount: 14
    // Last availability per screen id; holes for screens not reported yet.
    property var availableScreens: []
    property bool managed: false
    property bool dbgLogEnabled: false

    signal screenJoystickAction(string device_id, int screenId, int joystick_id, int btn_direction, int btn_action)
    signal contextMenuAction(string device_id, int screenId, int joystick_id, var point)
    signal dropObjectsAction(string device_id, int screenId, int joystick_id, var draggedObjects)

    function dbgLog(str) {
        if (root.dbgLogEnabled)
            console.log(str)
    }

    // A screen's joystick action: to the bridge, then out of the area.
    function forwardJoystick(screen_id, joystick_id, btn_direction, btn_action) {
        if (root.bridgeObj)
            root.bridgeObj.screenJoystickAction(root.deviceId, screen_id, joystick_id, btn_direction, btn_action)
        root.screenJoystickAction(root.deviceId, screen_id, joystick_id, btn_direction, btn_action)
    }

    function reset() {
        root.availableScreens = []
        root.managed = false
    }

    function setCanvasAvailable(screen_id, available) {
        root.dbgLog(`managed  ${root.managed}`)
        if (!Number.isInteger(screen_id) || screen_id < 0 || screen_id >= root.screenCount || root.managed)
            return
        root.availableScreens[screen_id] = available
        const ready = root.availableScreens.filter(v => v === true).length
        if (ready !== root.screenCount)
            return
        root.managed = true
        root.dbgLog(`starting management ${root.screenCount}`)
        if (root.bridgeObj && typeof root.bridgeObj.startMonitorDevice === "function")
            root.bridgeObj.startMonitorDevice(root.deviceId)
    }

    implicitWidth: root.screenPanelWidth * root.screenCount / 2

    Connections {
        target: root.bridgeObj
        ignoreUnknownSignals: true

        function onManagementEnabled(device_id, enabled) {
            if (device_id === "" || device_id !== root.deviceId)
                return
            root.dbgLog(`onManagementEnabled ${enabled}`)
            root.reset()
        }
    }
}
