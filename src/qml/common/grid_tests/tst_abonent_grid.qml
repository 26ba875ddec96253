import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    property var cells: ({})
    property var changes: []

    TableView {
        id: grid
        anchors.fill: parent
        model: TestKit.rows
        delegate: Item {
            required property int slotNumber
            required property int selfIcomConnState
            required property real channelInGain
            required property string slotName
            implicitWidth: 40
            implicitHeight: 20
            Component.onCompleted: host.cells[slotNumber] = this
        }
    }

    Connections {
        target: TestKit.rows
        function onDataChanged(topLeft, bottomRight, roles) {
            host.changes.push({row: topLeft.row, column: topLeft.column, same: topLeft === bottomRight
                               || (topLeft.row === bottomRight.row && topLeft.column === bottomRight.column)})
        }
    }

    CrvTestCase {
        name: "AbonentGrid"

        function test_delegates_follow_the_model() {
            gridProbe.resetList()
            tryVerify(function () { return host.cells[1] !== undefined && host.cells[1].slotName === "Name c" })
            compare(host.cells[0].selfIcomConnState, CrvCommonUi.Enums.IntercomConnectionState.Dialog)
            verify(host.cells[0].selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog)
            compare(host.cells[1].selfIcomConnState, CrvCommonUi.Enums.IntercomConnectionState.Off)

            host.changes = []
            gridProbe.changeGainOfSlot1(0.5)
            tryCompare(host.cells[1], "channelInGain", 0.5)
            compare(host.changes.length, 1)
            compare(host.changes[0].row, 0)
            compare(host.changes[0].column, 1)
            verify(host.changes[0].same)
            compare(host.cells[0].channelInGain, 1)
        }
    }
}
