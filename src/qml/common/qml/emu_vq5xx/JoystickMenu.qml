pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The menu block: the menu joystick above the gain encoder, each reported with its own id.
CommonRect {
    id: root

    property int joystick_id
    property int encoder_id
    property int joystickHeight: 50

    signal menuJoystickAction(int joystick_id, int btn_direction, int btn_action)
    signal encoderAction(int control_id, int btn_direction, int btn_action)

    anchors.fill: parent
    coverHeight: 0

    GridLayout {
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        columns: 1
        rowSpacing: 2

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: root.joystickHeight
            Layout.topMargin: 5
            Layout.alignment: Qt.AlignHCenter

            Joystick {
                id: joystick
                objectName: "menuJoystick"
                anchors.centerIn: parent
                joystick_id: root.joystick_id
                joystickType: CrvCommonUi.Joystick.JoystickType.Menu
                onAction: (btn_direction, btn_action) => root.menuJoystickAction(joystick.joystick_id, btn_direction,
                                                                                 btn_action)
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: root.joystickHeight
            Layout.bottomMargin: 5
            Layout.alignment: Qt.AlignHCenter

            EncoderControl {
                id: encoder
                objectName: "encoder"
                anchors.centerIn: parent
                controlId: root.encoder_id
                onJoystickAction: (btn_direction, btn_action) => root.encoderAction(encoder.controlId, btn_direction,
                                                                                   btn_action)
            }
        }
    }
}
