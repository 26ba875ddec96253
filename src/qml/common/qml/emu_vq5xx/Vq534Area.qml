pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq534 gateway panel: the screen with its legacy joystick (0) and four option boards. A board's
// RESET empties every DECT controller id and reports the board reset through the bridge.
BaseArea {
    id: root

    function resetBoard(numOfBoard) {
        if (!root.bridgeObj)
            return
        root.bridgeObj.resetDectCtrId()
        root.bridgeObj.eraseDectId(numOfBoard)
        // The ids were just emptied: no controller id goes with the reset.
        root.bridgeObj.screenDect536NCtrlAction(CrvCommonUi.Enums.DectClientStateParamId.DectBaseReset, numOfBoard, 0,
                                                0, "")
    }

    width: CrvCommonUi.Style.AreaWidth.VQ534
    height: CrvCommonUi.Style.AreaHeight.VQ534

    Item {
        objectName: "block"
        width: root.width
        height: 350

        GridLayout {
            anchors.fill: parent
            columns: 6
            columnSpacing: 4
            rowSpacing: 4

            // Equal preferred widths make the cells uniform.
            CommonRect {
                objectName: "frame0"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 260
                Layout.minimumWidth: 256

                ControllessScreenVq534 {
                    objectName: "screen"
                    anchors.fill: parent
                    deviceObj: root.deviceObj
                    bridgeObj: root.bridgeObj

                    onJoystickAction: (screen_id, joystick_id, btn_direction, btn_action) => root.forwardJoystick(
                                          screen_id, joystick_id, btn_direction, btn_action)
                }
            }
            CommonRect {
                objectName: "frame1"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 260
                Layout.minimumWidth: 260
            }
            Repeater {
                model: 4

                delegate: CommonBoard {
                    id: board

                    required property int index

                    objectName: "board" + board.index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 260
                    Layout.minimumWidth: 140
                    numOfBoard: board.index
                    deviceObj: root.deviceObj

                    onResetDectBoards: root.resetBoard(board.numOfBoard)
                }
            }
        }
    }
}
