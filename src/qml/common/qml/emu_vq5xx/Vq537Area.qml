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
        x: 10
        y: 10
        width: root.width - 20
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
            Repeater {
                model: 2

                delegate: CommonBoard {
                    id: board

                    required property int index

                    objectName: "board" + board.index
                    Layout.fillHeight: true
                    Layout.preferredWidth: 280
                    Layout.maximumWidth: 280
                    Layout.alignment: Qt.AlignLeft
                    numOfBoard: board.index
                    deviceObj: root.deviceObj

                    onResetDectBoards: root.resetBoard(board.numOfBoard)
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
