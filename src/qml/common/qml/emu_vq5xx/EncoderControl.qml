pragma ComponentBehavior: Bound

import QtQuick

// The gain encoder: a knob centred in the item whose every action is passed on; the owner adds the
// device id and controlId.
Item {
    id: root

    required property int controlId

    signal joystickAction(int btn_direction, int btn_action)

    implicitWidth: knob.implicitWidth
    implicitHeight: knob.implicitHeight

    VolumeControl {
        id: knob
        objectName: "knob"
        anchors.centerIn: parent
        onAction: (btn_direction, btn_action) => root.joystickAction(btn_direction, btn_action)
    }
}
