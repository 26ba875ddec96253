pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The desktop's fixed dark theme: colours, sizes and pixel sizes of the operator's screens.
QtObject {
    readonly property bool isMobilePlatform: Qt.platform.os === "ios" || Qt.platform.os === "android"

    readonly property color backgroundColor: Qt.rgba(51 / 255, 51 / 255, 51 / 255, 1)
    readonly property color connectionOnColor: Qt.rgba(70 / 255, 219 / 255, 0, 1)
    readonly property color connectionOffColor: Qt.rgba(1, 81 / 255, 81 / 255, 1)
    readonly property color enabledOffColor: Qt.rgba(1, 184 / 255, 0, 1)
    readonly property color textColor: Qt.rgba(180 / 255, 180 / 255, 180 / 255, 1)
    readonly property color highlightedTextColor: Qt.rgba(238 / 255, 238 / 255, 238 / 255, 1)
    readonly property color tooltipBackgroundColor: Qt.rgba(108 / 255, 108 / 255, 108 / 255, 1)
    readonly property color tooltipBorderColor: Qt.lighter(tooltipBackgroundColor)
    readonly property color tooltipTextColor: Qt.rgba(1, 1, 1, 1)
    readonly property color menuTextColor: Qt.rgba(200 / 255, 200 / 255, 200 / 255, 1)
    readonly property int marginDefault: 8

    property color lampRed: "#ff5d5d"
    property color lampGreen: "#3AB500"
    property color lampYellow: "#F4DC00"
    property color lampGrey: "#B6B6B6"

    readonly property int buttonWidth: 56
    readonly property int buttonHeight: 56
    readonly property int buttonWidthSmall: 32
    readonly property int buttonHeightSmall: 32
    readonly property int gridCellSpacing: 8
    readonly property int abonentCellWidth: 350
    readonly property int abonentCellHeight: 150
    readonly property int gridCellWidth: abonentCellWidth + 2 * gridCellSpacing
    readonly property int gridCellHeight: abonentCellHeight + 2 * gridCellSpacing
    readonly property int channelGainSliderHeight: 60

    readonly property color cellRegularBackgroundColor: Qt.rgba(68 / 255, 68 / 255, 68 / 255, 1)
    readonly property color cellPreAssignedBackgroundColor: Qt.rgba(87 / 255, 64 / 255, 64 / 255, 1)
    readonly property color cellEnforcedBackgroundColor: Qt.rgba(87 / 255, 80 / 255, 64 / 255, 1)
    readonly property color cellDisconnectedRegularBackgroundColor: Qt.darker(cellRegularBackgroundColor, 1.2)
    readonly property color cellDisconnectedPreAssignedBackgroundColor: Qt.darker(cellPreAssignedBackgroundColor, 1.2)
    readonly property color cellDisconnectedEnforcedBackgroundColor: Qt.darker(cellEnforcedBackgroundColor, 1.2)
    readonly property color cellHoverRegularBackgroundColor: Qt.lighter(cellRegularBackgroundColor, 1.075)
    readonly property color cellHoverPreAssignedBackgroundColor: Qt.lighter(cellPreAssignedBackgroundColor, 1.075)
    readonly property color cellHoverEnforcedBackgroundColor: Qt.lighter(cellEnforcedBackgroundColor, 1.075)
    readonly property color cellHoverDisconnectedRegularBackgroundColor: Qt.lighter(cellDisconnectedRegularBackgroundColor, 1.075)
    readonly property color cellHoverDisconnectedPreAssignedBackgroundColor: Qt.lighter(cellDisconnectedPreAssignedBackgroundColor, 1.075)
    readonly property color cellHoverDisconnectedEnforcedBackgroundColor: Qt.lighter(cellDisconnectedEnforcedBackgroundColor, 1.075)
    readonly property color cellTalkingAbonentNameColor: Qt.rgba(1, 1, 1, 1)
    readonly property color cellSilentAbonentNameColor: textColor
    readonly property color cellDisconnectedAbonentNameColor: Qt.darker(cellSilentAbonentNameColor, 1.8)

    readonly property color settingsMenuBackgroundColor: Qt.rgba(108 / 255, 108 / 255, 108 / 255, 1)
    readonly property color labelColor: Qt.rgba(173 / 255, 173 / 255, 173 / 255, 1)
    readonly property int settingLabelPixelSize: 16
    readonly property color selectedLabelColor: Qt.rgba(1, 81 / 255, 81 / 255, 1)
    readonly property color validationColor: Qt.rgba(1, 81 / 255, 81 / 255, 1)
    readonly property color settingTextColor: Qt.rgba(228 / 255, 228 / 255, 228 / 255, 1)
    readonly property color readOnlySettingTextColor: Qt.rgba(150 / 255, 150 / 255, 150 / 255, 1)
    // The caption of a disabled control: the label colour as pale as a disabled box (40 % over the
    // background).
    readonly property color disabledLabelColor: Qt.rgba(100 / 255, 100 / 255, 100 / 255, 1)
    readonly property int settingTextPixelSize: 20
    readonly property int titleLabelPixelSize: 28
    readonly property int leftSetingsCategoryPixelSize: 24
    readonly property int topSetingsCategoryPixelSize: settingTextPixelSize
    readonly property color popupBackgroundColor: Qt.rgba(67 / 255, 67 / 255, 67 / 255, 1)
    readonly property color popupBorderColor: Qt.rgba(156 / 255, 156 / 255, 156 / 255, 1)
    readonly property color commonButtonColor: Qt.rgba(83 / 255, 83 / 255, 83 / 255, 1)
    readonly property color commonButtonBorderColor: Qt.rgba(117 / 255, 117 / 255, 117 / 255, 1)
    readonly property color commonButtonHoverColor: Qt.lighter(commonButtonColor, 1.25)
    readonly property color commonButtonPressColorPressed: Qt.darker(commonButtonHoverColor, 1.1)
    readonly property int popupDesiredWidth: 500
    readonly property color sipCallButtonEnabledColor: Qt.rgba(66 / 255, 171 / 255, 57 / 255, 1)
    readonly property color sipCallButtonDisabledColor: Qt.rgba(67 / 255, 100 / 255, 57 / 255, 1)
    readonly property color sipCallButtonEnabledBorderColor: Qt.rgba(104 / 255, 188 / 255, 97 / 255, 1)
    readonly property color sipCallButtonDisabledBorderColor: Qt.rgba(79 / 255, 106 / 255, 77 / 255, 1)
    readonly property color sipHangupButtonEnabledColor: Qt.rgba(171 / 255, 57 / 255, 57 / 255, 1)
    readonly property color sipHangupButtonDisabledColor: Qt.rgba(100 / 255, 64 / 255, 64 / 255, 1)
    readonly property color sipHangupButtonEnabledBorderColor: Qt.rgba(188 / 255, 97 / 255, 97 / 255, 1)
    readonly property color sipHangupButtonDisabledBorderColor: Qt.rgba(106 / 255, 77 / 255, 77 / 255, 1)

    // The width of a popup inside a parent of the given width.
    function popupWidth(parent_width: int): int {
        return parent_width > popupDesiredWidth + 2 * gridCellSpacing ? popupDesiredWidth
                                                                       : parent_width - 2 * gridCellSpacing
    }
}
