pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import corvane_common.gui

// Colours, font sizes and fixed sizes of the common components and the device-panel emulator: a
// light and a dark palette with matching signal colours, picked by colorScheme. Qt 6.4 reports no
// platform colour scheme, so colorScheme alone decides (Light unless assigned); its values are Qt's
// numbers. Palettes set the 20 roles that 6.4 has (no accent).
QtObject {
    id: root

    enum ColorScheme { Unknown = 0, Light = 1, Dark = 2 }

    component CorvaneColorGroup: ColorGroup {
        property color highlightBaseRed: "#FFDEDC"
        property color highlightBaseGreen: "#E4FFD7"
        property color highlightBaseBlue: "#C9E7FF"
        property color greenText: "#108512"
        property color redText: "#FB1D32"
        property color lampRed: "#FB1D32"
        property color lampGreen: "#3AB500"
        property color lampYellow: "#F4DC00"
        property color lampGrey: "#B6B6B6"
    }

    readonly property CorvaneColorGroup lightActiveColorGroup: CorvaneColorGroup {
        lampRed: "#FF5D5D"
    }
    readonly property CorvaneColorGroup darkActiveColorGroup: CorvaneColorGroup {
        highlightBaseRed: "#5E2E2E"
        highlightBaseGreen: "#1B5500"
        highlightBaseBlue: "#3D464D"
        greenText: "#48DF00"
        redText: "#FF6948"
        lampRed: "#D14747"
        lampGreen: "#60A141"
        lampYellow: "#C7B300"
        lampGrey: "#828282"
    }

    readonly property Palette lightPalette: Palette {
        active {
            alternateBase: "#F7F7F7"
            base: "#FFFFFF"
            brightText: "#F6F6F6"
            button: "#EEEEEE"
            buttonText: "#000000"
            dark: "#8B8B8B"
            highlight: "#0078D7"
            highlightedText: "#FFFFFF"
            light: "#FEFEFE"
            link: "#37A0FF"
            linkVisited: "#847DD0"
            mid: "#B6B6B6"
            midlight: "#CDCDCD"
            shadow: "#000000"
            text: "#2A2A2A"
            toolTipBase: "#FFFCDF"
            toolTipText: "#414034"
            window: "#EEEEEE"
            windowText: "#2A2A2A"
        }
        inactive {
            alternateBase: "#F0F0F0"
            base: "#FFFFFF"
            brightText: "#F6F6F6"
            button: "#EEEEEE"
            buttonText: "#000000"
            dark: "#A0A0A0"
            highlight: "#8B8B8B"
            highlightedText: "#FFFFFF"
            light: "#FFFFFF"
            link: "#37A0FF"
            linkVisited: "#847DD0"
            mid: "#B6B6B6"
            midlight: "#CDCDCD"
            shadow: "#000000"
            text: "#000000"
            toolTipBase: "#FFFCDF"
            toolTipText: "#414034"
            window: "#EEEEEE"
            windowText: "#2A2A2A"
        }
        disabled {
            alternateBase: "#E7E7E7"
            base: "#F0F0F0"
            brightText: "#FFFFFF"
            button: "#F0F0F0"
            buttonText: "#787878"
            dark: "#BBBBBB"
            highlight: "#BED2E5"
            highlightedText: "#FFFFFF"
            light: "#F2F2F2"
            link: "#9BC1E3"
            linkVisited: "#C0BEDA"
            mid: "#C5C5C5"
            midlight: "#DADADA"
            shadow: "#9C9C9C"
            text: "#787878"
            toolTipBase: "#FBFBE6"
            toolTipText: "#B4B2A1"
            window: "#EEEEEE"
            windowText: "#ABABAB"
        }
    }
    readonly property Palette darkPalette: Palette {
        active {
            alternateBase: "#2A2A2A"
            base: "#212121"
            brightText: "#090909"
            button: "#2D2D2D"
            buttonText: "#FFFFFF"
            dark: "#838383"
            highlight: "#51BBEA"
            highlightedText: "#000000"
            light: "#303030"
            link: "#419FEA"
            linkVisited: "#7C48BE"
            mid: "#646464"
            midlight: "#5A5A5A"
            shadow: "#C6C6C6"
            text: "#FFFFFF"
            toolTipBase: "#3C310A"
            toolTipText: "#D9C783"
            window: "#3C3C3C"
            windowText: "#D5D5D5"
        }
        inactive {
            alternateBase: "#2A2A2A"
            base: "#212121"
            brightText: "#090909"
            button: "#2D2D2D"
            buttonText: "#FFFFFF"
            dark: "#838383"
            highlight: "#838383"
            highlightedText: "#000000"
            light: "#303030"
            link: "#419FEA"
            linkVisited: "#7C48BE"
            mid: "#646464"
            midlight: "#5A5A5A"
            shadow: "#C6C6C6"
            text: "#FFFFFF"
            toolTipBase: "#3C310A"
            toolTipText: "#D9C783"
            window: "#3C3C3C"
            windowText: "#D5D5D5"
        }
        disabled {
            alternateBase: "#343434"
            base: "#3C3C3C"
            brightText: "#DFDFDF"
            button: "#3C3C3C"
            buttonText: "#9D9D9D"
            dark: "#5F5F5F"
            highlight: "#3A748D"
            highlightedText: "#000000"
            light: "#393939"
            link: "#5784A8"
            linkVisited: "#6E558D"
            mid: "#282828"
            midlight: "#5A5A5A"
            shadow: "#ADADAD"
            text: "#9D9D9D"
            toolTipBase: "#594F2A"
            toolTipText: "#A79D79"
            window: "#3C3C3C"
            windowText: "#9D9D9D"
        }
    }

    property int colorScheme: Style.Light
    // The placeholder role is set once made, not in the groups above: Qt 6.4's compiler checks this
    // newer role of a palette's group against the module version it resolved, and now and then
    // loses that version and refuses the whole file.
    Component.onCompleted: {
        for (const group of [lightPalette.active, lightPalette.inactive, darkPalette.active,
                             darkPalette.inactive, darkPalette.disabled])
            group.placeholderText = "#777777"
        lightPalette.disabled.placeholderText = "#BFBFBF"
    }

    property CorvaneColorGroup colorGroup: colorScheme === Style.Light ? lightActiveColorGroup : darkActiveColorGroup
    property Palette palette: colorScheme === Style.Light ? lightPalette : darkPalette

    property color backgroundColor: palette.window
    property color separatorLineColor: palette.mid
    property color commonRectColor: palette.window
    property color commonButtonColor: palette.button
    property color commonButtonReleaseColor: palette.mid
    property color commonButtonHoverColor: palette.highlight
    property color commonButtonPressColor: palette.midlight
    property color commonButtonFontColor: palette.buttonText
    property color commonButtonFontPressColor: palette.highlightedText
    property color commonLabelColor: palette.text
    property color commonDisabledLabelColor: palette.disabled.text
    property color commonCheckboxColor: palette.midlight
    property color commonCheckboxBackgroundColor: palette.mid
    property color commonCheckboxFontColor: palette.windowText
    property color gainColor: commonButtonReleaseColor
    property color commonCheckboxClickColor: colorGroup.lampRed
    property color okStatusColor: colorGroup.lampGreen
    property color warningStatusColor: colorGroup.lampYellow
    property color errorStatusColor: colorGroup.lampRed
    property color commonButtonHeldColor: colorGroup.highlightBaseGreen
    property color joystickMenuColor: colorGroup.highlightBaseRed
    property color joystickControlColor: colorGroup.highlightBaseBlue
    property color joystickFreeChannelColor: palette.base
    property color commonButtonHeldBorderColor: colorGroup.lampGreen
    property color joystickMenuBorderColor: colorGroup.lampRed
    property color joystickControlBorderColor: palette.highlight
    property color joystickFreeChannelBorderColor: palette.mid
    property color settingTextColor: palette.text
    property color settingTextBorderColor: palette.midlight
    property color settingDisabledTextColor: palette.disabled.text
    property color settingDisabledTextBorderColor: palette.disabled.midlight
    property color pageBackgroundColor: palette.window
    property color pageBorderColor: palette.mid

    readonly property color screenEraseColor: "black"
    readonly property color screenDrawColor: "lightgray"
    readonly property int commonLabelPixelSize: 14
    readonly property int pageLabelPixelSize: 12
    readonly property int indicatorPixelSize: 10
    readonly property int settingTextPixelSize: 20
    readonly property string pageTitleFontFamaly: "Segoe UI"
    readonly property int pageTitlePixelSize: 14
    readonly property int tableTextPixelSize: 12
    readonly property int settingPageTitlePixelSize: 16
    readonly property int abonentCellWidth: 350
    readonly property int itemMinHeight: 150
    readonly property int itemMaxHeight: 150
    property bool showSlotBorder: true

    enum AreaWidth {
        VQ534 = 1600,
        VQ537 = 1152,
        VQ531 = 852,
        VQ532 = 568,
        VQ533 = 870,
        VQ533P = 908,
        VQ535 = 852,
        VQ538 = 540,
        VQ540 = 792,
        VQ542 = 1408,
        VQ546 = 810,
        VQ546S = 810,
        VQ550 = 1592,
        VQ554 = 1416,
        VQ562 = 1560,
        VQ570 = 1560,
        VQ570T = 1582
    }
    enum AreaHeight {
        VQ534 = 379,
        VQ537 = 379,
        VQ531 = 179,
        VQ532 = 179,
        VQ533 = 179,
        VQ533P = 179,
        VQ535 = 179,
        VQ538 = 334,
        VQ540 = 179,
        VQ542 = 179,
        VQ546 = 334,
        VQ546S = 334,
        VQ550 = 179,
        VQ554 = 334,
        VQ562 = 319,
        VQ570 = 319,
        VQ570T = 319
    }
}
