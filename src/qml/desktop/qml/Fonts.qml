pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The embedded font family: regular and light weight.
QtObject {
    readonly property FontLoader circleLight: FontLoader { source: "resources/fonts/KEV35.ttf" }
    readonly property FontLoader circle: FontLoader { source: "resources/fonts/KEV55.ttf" }
}
