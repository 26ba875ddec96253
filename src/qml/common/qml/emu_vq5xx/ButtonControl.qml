pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The row of keys under a screen: key index reports as joystick screenId * btnAmount + index,
// direction down; each key shows the LED colour the bridge sets for its index (black is off).
Item {
    id: root

    required property int btnAmount
    required property var bridgeObj
    required property int screenId
    required property bool useClick
    property int buttonDirection: 2
    property int buttonClicked: 0
    property int buttonPressed: 1
    property int buttonReleased: 2

    signal screenJoystickAction(int screenId, int joystick_id, int btn_direction, int btn_action)

    Layout.fillWidth: true

    GridLayout {
        anchors.fill: parent
        columns: Math.max(1, root.btnAmount)
        columnSpacing: 5

        Repeater {
            model: root.btnAmount

            delegate: IconButton {
                id: key

                objectName: "key" + key.index
                required property int index
                readonly property int joystick_id: root.screenId * root.btnAmount + key.index

                // Equal preferred widths make the cells uniform.
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                icon.width: 16
                icon.height: 22
                icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/keyboard-arrow-down.png"
                useClick: root.useClick

                on_Clicked: root.screenJoystickAction(root.screenId, key.joystick_id, root.buttonDirection,
                                                      root.buttonClicked)
                on_Pressed: root.screenJoystickAction(root.screenId, key.joystick_id, root.buttonDirection,
                                                      root.buttonPressed)
                on_Released: root.screenJoystickAction(root.screenId, key.joystick_id, root.buttonDirection,
                                                       root.buttonReleased)

                Connections {
                    target: root.bridgeObj
                    ignoreUnknownSignals: true

                    function onButtonLedUpdated(button_idx, color) {
                        if (button_idx !== key.index)
                            return
                        if (color.r === 0 && color.g === 0 && color.b === 0)
                            key.color = Qt.binding(() => CrvCommonUi.Style.commonButtonColor)
                        else
                            key.color = color
                    }
                }
            }
        }
    }
}
