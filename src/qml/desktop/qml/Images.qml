pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Paths (relative to the module's qml/ folder) of the arrow buttons' pictures.
QtObject {
    readonly property string leftClicked: "resources/images/Arrows/LeftClicked32x32.png"
    readonly property string leftDisabled: "resources/images/Arrows/LeftDisabled32x32.png"
    readonly property string leftHover: "resources/images/Arrows/LeftHover32x32.png"
    readonly property string leftIdle: "resources/images/Arrows/LeftIdle32x32.png"
    readonly property string rightClicked: "resources/images/Arrows/RightClicked32x32.png"
    readonly property string rightDisabled: "resources/images/Arrows/RightDisabled32x32.png"
    readonly property string rightHover: "resources/images/Arrows/RightHover32x32.png"
    readonly property string rightIdle: "resources/images/Arrows/RightIdle32x32.png"
}
