import QtQuick
import QtQuick.Layouts
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: gallery

        Rectangle {
            width: 420
            height: 200
            color: CrvCommonUi.Style.backgroundColor

            GridLayout {
                anchors.fill: parent
                anchors.margins: 10
                columns: 4
                columnSpacing: 10

                Repeater {
                    model: ["rest", "latched", "disabled"]

                    delegate: CrvCommonUi.IconButton {
                        required property string modelData
                        objectName: "icon-" + modelData
                        Layout.preferredWidth: 60
                        Layout.preferredHeight: 40
                        icon.source: "qrc:/qt/qml/corvane_common/gui/qml/resources/images/keyboard-arrow-down.png"
                        holdable: true
                        held: modelData === "latched"
                        enabled: modelData !== "disabled"
                    }
                }
                CrvCommonUi.EncoderControl {
                    objectName: "encoder-rest"
                    controlId: 2
                    Layout.rowSpan: 2
                }
                Repeater {
                    model: ["rest", "latched", "disabled"]

                    delegate: CrvCommonUi.CommonButton {
                        required property string modelData
                        objectName: "text-" + modelData
                        Layout.preferredWidth: 90
                        Layout.preferredHeight: 25
                        text: modelData
                        holdable: true
                        held: modelData === "latched"
                        enabled: modelData !== "disabled"
                    }
                }
                CrvCommonUi.VolumeControl {
                    objectName: "knob-latched"
                    held: true
                }
                CrvCommonUi.VolumeControl {
                    objectName: "knob-disabled"
                    enabled: false
                }
            }
        }
    }

    CrvTestCase {
        name: "EmuGallery"

        function test_keys_and_knob_gallery() {
            const g = createTemporaryObject(gallery, host)
            waitForRendering(g)
            const bg = name => findChild(findChild(g, name), "background")
            compare(bg("icon-rest").color, Qt.color("#EEEEEE"))
            compare(bg("icon-latched").color, Qt.color("#FFFFFF"))
            compare(bg("icon-disabled").opacity, 0.3)
            compare(bg("text-rest").color, Qt.color("#EEEEEE"))
            compare(bg("text-latched").color, Qt.color("#CDCDCD"))
            compare(bg("text-disabled").opacity, 0.3)
            compare(bg("knob-disabled").opacity, 0.3)
            compare(bg("knob-latched").border.color, findChild(g, "knob-latched").palette.buttonText)
            verify(saveScreenshot(g, "emu_keys_gallery").length > 0)
        }
    }
}
