pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// One board slot of a gateway panel: the board-type selector and, for a DECT board, its four
// controllers and the RESET key. The choice is written into the device's board list as a whole.
Item {
    id: root

    required property var deviceObj
    property int numOfBoard: 0
    readonly property int dectBoardType: 5
    readonly property bool dectShown: boardSelector.currentIndex >= 0
                                      && boardSelector.currentIndex === boardSelector.indexOfValue(root.dectBoardType)

    signal resetDectBoards()

    // Shows the device's board type; a type not in the list leaves the selection.
    function syncSelector() {
        const boards = root.deviceObj ? root.deviceObj.vq534Boards : undefined
        if (!boards || root.numOfBoard < 0 || root.numOfBoard >= boards.length)
            return
        const index = boardSelector.indexOfValue(Number(boards[root.numOfBoard]))
        if (index >= 0)
            boardSelector.currentIndex = index
    }

    function chooseBoard(number) {
        const boards = []
        const current = root.deviceObj.vq534Boards || []
        for (let i = 0; i < Math.max(current.length, root.numOfBoard + 1); ++i)
            boards.push(i < current.length ? current[i] : 0)
        boards[root.numOfBoard] = number
        root.deviceObj.vq534Boards = boards
        root.deviceObj.vq534BoardModify(root.numOfBoard, number)
    }

    Component.onCompleted: root.syncSelector()

    Connections {
        target: root.deviceObj
        ignoreUnknownSignals: true

        function onVq534BoardsChanged() {
            root.syncSelector()
        }
    }

    CommonRect {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 2
            spacing: 2

            SettingComboBox {
                id: boardSelector
                objectName: "boardSelector"
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                model: CrvCommonUi.EnumConvert.getAllVq534BoardTypes()
                textRole: "string"
                valueRole: "number"
                enabled: !(root.deviceObj && root.deviceObj.deviceStarted)

                onActivated: index => root.chooseBoard(boardSelector.model[index].number)
            }

            Repeater {
                model: 4

                delegate: DectControl {
                    required property int index

                    objectName: "dect" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 1
                    deviceObj: root.deviceObj
                    numOfBoard: root.numOfBoard
                    dectContrNum: index
                    visible: root.dectShown
                }
            }

            CommonButton {
                objectName: "resetKey"
                Layout.fillWidth: true
                text: qsTr("RESET")
                visible: root.dectShown

                on_Clicked: root.resetDectBoards()
            }
        }
    }
}
