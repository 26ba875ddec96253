pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import desktop.gui
import corvane_common.gui as CrvCommonUi

// The free channel in the header: mirrors the model's current free-channel abonent, sends listen and
// talk clicks for its connection and steps through the list with the arrows.
Item {
    id: free_channel_root

    property string connectionId: ""
    property string slotName: "Abonent"
    property int cellType: CrvCommonUi.Enums.AbonentCellType.Regular
    property int selfIcomConnState: CrvCommonUi.Enums.IntercomConnectionState.Off
    property int partnerIcomConnState: CrvCommonUi.Enums.IntercomConnectionState.Off
    property int partnerNetStatus: CrvCommonUi.Enums.IntercomNetworkStatus.NetDisconnected
    property var model: AbonentsTableModel
    // The main window's shared 500 ms flash timer (its bool lightenUp); none: no flashing.
    property var iconFlashTimer: null

    readonly property bool flashLit: iconFlashTimer ? iconFlashTimer.lightenUp : false
    readonly property bool connected: partnerNetStatus === CrvCommonUi.Enums.IntercomNetworkStatus.NetConnected
    readonly property bool selfListening: selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Listen
                                          || selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Tap
                                          || selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
    readonly property bool selfSpeaking: selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Speak
                                         || selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
    readonly property bool partnerListening: partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Listen
                                             || partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Tap
                                             || partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
    readonly property bool partnerSpeaking: partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Speak
                                            || partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
    readonly property bool preAssigned: cellType === CrvCommonUi.Enums.AbonentCellType.PreAssigned

    readonly property string listenState: selfListening ? (connected ? "ON" : "OFF")
                                                        : partnerSpeaking && connected && flashLit ? "ON" : "OFF"
    readonly property string talkState: !selfSpeaking || !connected ? "OFF"
                                                                    : partnerListening || flashLit ? "ONRed" : "OFF"

    function updateAbonentInfo() {
        const info = model ? model.freeChAbonent : undefined
        if (!info || info.slotName === undefined)
            return
        connectionId = info.connectionId
        slotName = info.slotName
        cellType = info.cellType
        selfIcomConnState = info.selfIcomConnState
        partnerIcomConnState = info.partnerIcomConnState
        partnerNetStatus = info.partnerNetStatus
    }

    // An area made after the model published its entry shows that entry, not the defaults.
    Component.onCompleted: updateAbonentInfo()

    Connections {
        target: free_channel_root.model
        ignoreUnknownSignals: true
        function onFreeChAbonentChanged() {
            free_channel_root.updateAbonentInfo()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Style.cellRegularBackgroundColor
        radius: 3

        RowLayout {
            anchors.fill: parent

            CommonIconButton {
                objectName: "leftArrow"
                Layout.preferredWidth: Style.buttonWidthSmall
                Layout.fillHeight: true
                Layout.leftMargin: Style.marginDefault
                Layout.alignment: Qt.AlignLeft
                image: Images.leftIdle
                imageHover: Images.leftHover
                function clicked() {
                    if (free_channel_root.model)
                        free_channel_root.model.prevFreeChAbo()
                }
            }

            Item {
                objectName: "listenButton"
                Layout.preferredWidth: listen_icon.implicitWidth
                Layout.preferredHeight: listen_icon.implicitHeight
                Layout.alignment: Qt.AlignVCenter

                Image {
                    id: listen_icon
                    objectName: "listenIcon"
                    anchors.centerIn: parent
                    source: "resources/images/56x56Listen" + free_channel_root.listenState
                            + (listen_area.containsMouse ? "Hover" : "") + ".png"
                }

                MouseArea {
                    id: listen_area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        if (!free_channel_root.preAssigned)
                            QmlBridge.changeConnectionListenState(free_channel_root.connectionId)
                    }
                }
            }

            Text {
                objectName: "nameLabel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The model's placeholder without a connection is the untranslated "Reply".
                text: free_channel_root.connectionId === "" && free_channel_root.slotName === "Reply"
                      ? qsTr("Reply") : free_channel_root.slotName
                textFormat: Text.PlainText
                font.pixelSize: 20
                minimumPixelSize: 16
                fontSizeMode: Text.Fit
                font.capitalization: Font.AllUppercase
                font.family: Fonts.circle.name
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
                color: !free_channel_root.connected ? Style.cellDisconnectedAbonentNameColor
                                                    : free_channel_root.partnerSpeaking ? Style.cellTalkingAbonentNameColor
                                                                                        : Style.cellSilentAbonentNameColor
            }

            Item {
                objectName: "talkButton"
                Layout.preferredWidth: talk_icon.implicitWidth
                Layout.preferredHeight: talk_icon.implicitHeight
                Layout.alignment: Qt.AlignVCenter

                Image {
                    id: talk_icon
                    objectName: "talkIcon"
                    anchors.centerIn: parent
                    source: "resources/images/56x56Talk" + free_channel_root.talkState
                            + (talk_area.containsMouse ? "Hover" : "") + ".png"
                }

                MouseArea {
                    id: talk_area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        if (!free_channel_root.preAssigned)
                            QmlBridge.changeConnectionSpeakState(free_channel_root.connectionId)
                    }
                }
            }

            CommonIconButton {
                objectName: "rightArrow"
                Layout.preferredWidth: Style.buttonWidthSmall
                Layout.fillHeight: true
                Layout.rightMargin: Style.marginDefault
                Layout.alignment: Qt.AlignRight
                image: Images.rightIdle
                imageHover: Images.rightHover
                function clicked() {
                    if (free_channel_root.model)
                        free_channel_root.model.nextFreeChAbo()
                }
            }
        }
    }
}
