pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// The Vq537 gateway panel: two option boards between empty frames. A board's RESET empties every DECT
// controller id and reports the board reset through the bridge.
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

    width: CrvCommonUi.Style.AreaWidth.VQ537
    height: CrvCommonUi.Style.AreaHeight.VQ537

    Item {
        objectName: "block"
        width: root.width
        height: 350

        GridLayout {
            anchors.fill: parent
            columns: 4
            columnSpacing: 4
            rowSpacing: 4

            // Equal preferred widths make the cells uniform.
            CommonRect {
                objectName: "frame0"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 280
            }
            // A board keeps its width at the left of its cell.
            Repeater {
                model: 2

                delegate: Item {
                    id: cell

                    required property int index

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 280

                    CommonBoard {
                        objectName: "board" + cell.index
                        width: 280
                        height: cell.height
                        numOfBoard: cell.index
                        deviceObj: root.deviceObj

                        onResetDectBoards: root.resetBoard(cell.index)
                    }
                }
            }
            CommonRect {
                objectName: "frame3"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 280
            }
        }
    }
}
