import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi

// A meter host for the tests: the rows around a scale, a gain field under each side, the reset and
// PFL buttons, the rows and the PFL button given this meter.
CrvCommonUi.VolumeLevelsControlVerticalBase {
    id: root

    property alias inRow: inRow
    property alias outRow: outRow
    property alias inText: inText
    property alias outText: outText
    property alias resetButton: resetButton
    property alias pflButton: pflButton

    width: 200
    height: 360

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: root.topHeight
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: root.rowLayoutSpacing

            CrvCommonUi.VolumeLevelsControlVerticalBase.LeftInputRow {
                id: inRow
                meter: root
            }
            CrvCommonUi.VolumeLevelsControlVerticalBase.AudioLevelScale {
                Layout.fillHeight: true
                Layout.preferredWidth: 36
                showLeftTickmarks: root.showTickmarks
                showRightTickmarks: root.showTickmarks
            }
            CrvCommonUi.VolumeLevelsControlVerticalBase.RightOutputRow {
                id: outRow
                meter: root
            }
        }

        RowLayout {
            Layout.fillWidth: true

            CrvCommonUi.VolumeLevelsControlVerticalBase.AudioLevelText {
                id: inText
                objectName: "inText"
                audioSlider: inRow.sliderItem
            }
            CrvCommonUi.VolumeLevelsControlVerticalBase.ResetButton {
                id: resetButton
                onClicked: inRow.sliderItem.reset()
            }
            CrvCommonUi.VolumeLevelsControlVerticalBase.PflControlIconButton {
                id: pflButton
                meter: root
            }
            CrvCommonUi.VolumeLevelsControlVerticalBase.AudioLevelText {
                id: outText
                objectName: "outText"
                audioSlider: outRow.sliderItem
            }
        }
    }
}
