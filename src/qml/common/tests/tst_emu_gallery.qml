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

    Component {
        id: joystickGallery

        Rectangle {
            width: 360
            height: 280
            color: CrvCommonUi.Style.backgroundColor

            Grid {
                x: 10
                y: 10
                columns: 4
                spacing: 20

                Repeater {
                    // Rows: at rest, latched (right), disabled; columns: the four types.
                    model: 12

                    delegate: CrvCommonUi.Joystick {
                        required property int index
                        objectName: "joystick-" + index
                        joystick_id: index % 4
                        joystickType: index % 4
                        enabled: index < 8
                    }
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

        function test_joystick_gallery() {
            const g = createTemporaryObject(joystickGallery, host)
            const ctrl = i => findChild(findChild(g, "joystick-" + i), "joystick_ctrl")
            const right = i => findChild(ctrl(i), "right_button")
            for (let i = 4; i < 8; ++i)
                right(i).switchHeld()
            waitForRendering(g)
            const fills = ["#FFDEDC", "#C9E7FF", "#FFFFFF", "#EEEEEE"]
            const borders = ["#FF5D5D", "#0078D7", "#B6B6B6", "#B6B6B6"]
            for (let t = 0; t < 4; ++t) {
                compare(right(t).shapeFillColor, Qt.color(fills[t]), "rest " + t)
                compare(right(t + 4).shapeFillColor, Qt.color(borders[t]), "latched " + t)
                compare(right(t).shapeStrokeColor, Qt.color(borders[t]), "outline " + t)
                compare(findChild(ctrl(t + 8), "frame").opacity, 0.3, "disabled " + t)
            }
            verify(saveScreenshot(g, "emu_joystick_gallery").length > 0)
        }
    }
}
