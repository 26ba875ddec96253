pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui
import corvane_common.gui as CrvCommonUi

// One slot of the abonent grid. It never changes its own state: presses, drags, menu entries and
// gain changes go to the bridge, and the cell redraws when the model reports the server's answer.
Item {
    id: cell_root

    property var slotNumber: null
    property bool initialized: false
    property string connectionId: ""
    property string slotName: "Abonent"
    property int partnerType: CrvCommonUi.Enums.AbonentType.Abonent
    property int cellType: CrvCommonUi.Enums.AbonentCellType.Regular
    property int selfIcomConnState: CrvCommonUi.Enums.IntercomConnectionState.Off
    property int partnerIcomConnState: CrvCommonUi.Enums.IntercomConnectionState.Off
    property int partnerNetStatus: CrvCommonUi.Enums.IntercomNetworkStatus.NetDisconnected
    property int partnerCaps: CrvCommonUi.Enums.IntercomPartnerCaps.WithControl
    // Qt 6.4's lint takes Enums.DeviceType for the key DeviceType of another enum, which the engine does
    // not (the namespace's keys are reached only under their enum); its type check is off on such lines.
    property int partnerDevType: CrvCommonUi.Enums.DeviceType.None // qmllint disable type
    property string sipAbonentId: ""
    property string sipDefaultDestAddr: ""
    property int sipStatus: CrvCommonUi.Enums.SipStatus.None
    property int partnerDesktopSystemName: CrvCommonUi.Enums.SystemName.Undefined
    property real channelInGain: 0.0
    property real channelOutGain: 0.0

    property int contentWidth: 0
    property int contentHeight: 0
    property bool isSelected: false
    property var parentView: null
    property var iconFlashTimer: null
    property bool allowChangeChannelSpeakerGain: false
    property bool allowChangeChannelMicGain: false
    property bool allowOffPartner: false
    property var parentModel: null
    property bool hasIncomingCall: false
    // False while the grid's viewport does not show the cell: it is hidden, so that its changes draw no
    // frame, and its filled part is made only when it is first in view.
    property bool inView: true
    property bool shownOnce: false

    visible: inView
    onInViewChanged: if (inView) shownOnce = true
    Component.onCompleted: if (inView) shownOnce = true

    readonly property bool self_speaking: selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
                                          || selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Speak
    readonly property bool missing_call: (partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
                                          || partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Speak)
                                         && !self_speaking
    // Read only while someone speaks, the one case that flashes: a quiet cell does not follow the timer.
    readonly property bool flashLit: (self_speaking || partnerSpeaking) && iconFlashTimer ? iconFlashTimer.lightenUp
                                                                                          : false
    readonly property bool icom_lighten_up: self_speaking || (missing_call && flashLit)

    readonly property bool reachable: partnerNetStatus === CrvCommonUi.Enums.IntercomNetworkStatus.NetConnected
    readonly property bool selfListening: selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Listen
                                          || selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Tap
                                          || selfIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
    readonly property bool partnerListening: partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Listen
                                             || partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Tap
                                             || partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
    readonly property bool partnerSpeaking: partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Speak
                                            || partnerIcomConnState === CrvCommonUi.Enums.IntercomConnectionState.Dialog
    readonly property bool preAssigned: cellType === CrvCommonUi.Enums.AbonentCellType.PreAssigned

    // The state words of the two images (without "Hover" and ".png").
    readonly property string listenState: {
        if (selfListening)
            return reachable ? "ON" : "OFF"
        if (partnerSpeaking)
            return reachable && flashLit ? "ON" : "OFF"
        return "OFF"
    }
    readonly property string speakState: {
        if (!self_speaking || !reachable)
            return "OFF"
        if (partnerListening)
            return "ONRed"
        return flashLit ? "ONRed" : "OFF"
    }
    readonly property string partnerTypeIcon: {
        const E = CrvCommonUi.Enums
        const dir = "resources/images/"
        if (!reachable)
            return dir + "36x36NoConnection.png"
        if (partnerType === E.AbonentType.Group)
            return dir + "36x36Group.png"
        if (partnerType !== E.AbonentType.Abonent)
            return dir + "36x36Desktop.png"
        switch (partnerDevType) {
        case E.DeviceType.VQ531:
        case E.DeviceType.VQ533:
        case E.DeviceType.VQ535:
        case E.DeviceType.VQ538:
        case E.DeviceType.VQ542:
        case E.DeviceType.VQ554:
            return dir + "36x36VK5XX.png"
        case E.DeviceType.Trunk:
            return dir + "36x36Trunk.png"
        case E.DeviceType.SipProxy:
            switch (sipStatus) {
            case E.SipStatus.Disabled: return dir + "36x36SipDisabled.png"
            case E.SipStatus.SipRegError: return dir + "36x36SipRegerror.png"
            case E.SipStatus.Online: return dir + "36x36SipOnline.png"
            case E.SipStatus.Connecting: return dir + "36x36SipConnecting.png"
            case E.SipStatus.Conversation: return dir + "36x36SipConversation.png"
            }
            // any other status: the Desktop rule
        case E.DeviceType.Desktop:
            return partnerDesktopSystemName === E.SystemName.iOS || partnerDesktopSystemName === E.SystemName.Android
                    ? dir + "36x36Mobile.png" : dir + "36x36Desktop.png"
        }
        return dir + "36x36Desktop.png"
    }

    signal abonentRequestMakeSipCallDefault()
    signal abonentRequestMakeSipCallManual()
    signal abonentShowPropertiesClicked()
    signal transientStateReset()

    // A view that reuses the cell for another slot calls this first: a hold, a drop highlight or an
    // open menu belong to the slot that left.
    function resetTransientState() {
        drop_area.enteredSlot = undefined
        transientStateReset()
    }

    // A cell's gain slider, made when first allowed and kept afterwards: most cells never show theirs.
    component GainSliderSlot: BoundLoader {
        required property bool allowed

        Layout.alignment: Qt.AlignVCenter
        visible: allowed
        active: false
        onAllowedChanged: if (allowed) active = true
        Component.onCompleted: if (allowed) active = true

        // A change still resting belongs to the slot that leaves the cell: it is applied now, and the
        // slider, with its timer, is made anew for the next slot.
        function settle() {
            const slider = item as GainSlider
            if (!slider || !slider.visibleTooltip)
                return
            slider.valueApplied()
            active = false
            active = allowed
        }
    }

    function pressListen() {
        if (preAssigned)
            return
        if (slotNumber !== null && slotNumber !== undefined)
            QmlBridge.changeSlotListenState(slotNumber)
        else
            QmlBridge.changeConnectionListenState(connectionId)
    }

    function pressSpeak() {
        if (preAssigned)
            return
        if (slotNumber !== null && slotNumber !== undefined)
            QmlBridge.changeSlotSpeakState(slotNumber)
        else
            QmlBridge.changeConnectionSpeakState(connectionId)
    }

    function backgroundColor(hovered: bool): color {
        const E = CrvCommonUi.Enums.AbonentCellType
        const hot = hovered || isSelected
        if (cellType === E.Enforced) {
            if (reachable)
                return hot ? Style.cellHoverEnforcedBackgroundColor : Style.cellEnforcedBackgroundColor
            return hot ? Style.cellHoverDisconnectedEnforcedBackgroundColor : Style.cellDisconnectedEnforcedBackgroundColor
        }
        if (cellType === E.PreAssigned) {
            if (reachable)
                return hot ? Style.cellHoverPreAssignedBackgroundColor : Style.cellPreAssignedBackgroundColor
            return hot ? Style.cellHoverDisconnectedPreAssignedBackgroundColor
                       : Style.cellDisconnectedPreAssignedBackgroundColor
        }
        if (reachable)
            return hot ? Style.cellHoverRegularBackgroundColor : Style.cellRegularBackgroundColor
        return hot ? Style.cellHoverDisconnectedRegularBackgroundColor : Style.cellDisconnectedRegularBackgroundColor
    }

    Rectangle {
        id: content_rect
        objectName: "content"
        anchors.centerIn: parent
        width: cell_root.contentWidth
        height: cell_root.contentHeight
        color: Style.backgroundColor

        DropArea {
            id: drop_area
            objectName: "dropArea"
            anchors.fill: parent

            readonly property Item cellRoot: cell_root
            property var enteredSlot: undefined
            readonly property bool highlighted: enteredSlot !== undefined && enteredSlot !== cell_root.slotNumber

            onEntered: drag => {
                const root = drag.source ? drag.source.cellRoot : undefined
                enteredSlot = root ? root.slotNumber : undefined
            }
            onExited: enteredSlot = undefined
            onDropped: enteredSlot = undefined
        }

        Rectangle {
            id: placeholder
            objectName: "placeholder"
            anchors.fill: parent
            radius: 3

            readonly property bool vacated: cell_root.parentView !== null && cell_root.parentView.draggedSlot !== undefined
                                            && cell_root.parentView.draggedSlot === cell_root.slotNumber
            color: drop_area.highlighted ? Qt.lighter(Style.cellRegularBackgroundColor, 1.5)
                                         : vacated ? Qt.darker(Style.cellRegularBackgroundColor)
                                                   : Style.cellRegularBackgroundColor
            border.width: drop_area.highlighted || vacated ? 3 : 0
            border.color: drop_area.highlighted ? "white" : Qt.darker("white")
        }

        BoundLoader {
            id: filled_loader
            objectName: "filled"
            anchors.fill: parent
            active: cell_root.initialized && cell_root.shownOnce
            sourceComponent: filled_component
        }
    }

    Text {
        id: slot_label
        objectName: "slotLabel"
        z: 100
        anchors.left: content_rect.left
        anchors.top: content_rect.top
        anchors.leftMargin: Style.gridCellSpacing
        anchors.topMargin: Style.gridCellSpacing
        text: cell_root.slotNumber !== null && cell_root.slotNumber !== undefined ? String(cell_root.slotNumber + 1) : ""
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.capitalization: Font.AllUppercase
        color: Style.cellDisconnectedAbonentNameColor
    }

    Component {
        id: filled_component

        Item {
            id: filled_part

            Rectangle {
                id: cell_rect
                objectName: "cellRect"
                anchors.centerIn: parent
                width: cell_root.contentWidth
                height: cell_root.contentHeight
                radius: 3
                color: cell_root.backgroundColor(body_area.containsMouse)
                border.width: dragged || cell_root.icom_lighten_up ? 3 : 0
                border.color: dragged ? "red" : "white"

                readonly property Item cellRoot: cell_root
                readonly property bool dragged: Drag.active

                Drag.active: body_area.drag.active
                Drag.source: cell_rect

                // The scrolling viewport of the grid: the parent of the table view's parent.
                function viewport() {
                    const view = cell_root.parentView
                    return view && view.parent ? view.parent.parent : null
                }

                function trackDrag() {
                    const view = cell_root.parentView
                    if (!dragged || !view)
                        return
                    view.draggedCellX = x + Drag.hotSpot.x
                    view.draggedCellY = y + Drag.hotSpot.y
                    if (view.draggedSlot === undefined)
                        view.draggedSlot = cell_root.slotNumber
                }

                function endDrag() {
                    if (cell_root.parentView)
                        cell_root.parentView.draggedSlot = undefined
                }

                onXChanged: trackDrag()
                onYChanged: trackDrag()

                onDraggedChanged: {
                    if (dragged) {
                        const target = viewport()
                        if (!target)
                            return
                        const p = cell_rect.mapToItem(target, 0, 0)
                        anchors.centerIn = undefined
                        parent = target
                        x = p.x
                        y = p.y
                        z = 100
                    } else {
                        parent = filled_part
                        z = 0
                        anchors.centerIn = filled_part
                        endDrag()
                    }
                }

                Component.onDestruction: {
                    if (dragged)
                        endDrag()
                    if (body_area.drag.target)
                        body_area.setHolding(false)
                }

                MouseArea {
                    id: body_area
                    objectName: "bodyArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    pressAndHoldInterval: 500
                    // The cell keeps the point it was grabbed by under the pointer.
                    drag.smoothed: false

                    onClicked: {
                        if (QmlBridge.settings.rows.value("useAboCellAsButton"))
                            cell_root.pressSpeak()
                    }
                    // The grid's viewport stops flicking while a cell is held, so that the move drags the cell.
                    function setHolding(holding: bool) {
                        if (cell_root.parentView)
                            cell_root.parentView.holdingCell = holding
                    }

                    onPressAndHold: mouse => {
                        cell_rect.Drag.hotSpot.x = mouse.x
                        cell_rect.Drag.hotSpot.y = mouse.y
                        drag.target = cell_rect
                        setHolding(true)
                    }
                    onReleased: {
                        if (drag.active) {
                            const target = cell_rect.Drag.target
                            if (target && target.cellRoot)
                                QmlBridge.moveConnections(cell_root.slotNumber, target.cellRoot.slotNumber)
                        }
                        drag.target = null
                        setHolding(false)
                    }
                    onCanceled: {
                        drag.target = null
                        setHolding(false)
                    }
                }

                Rectangle {
                    objectName: "topEdge"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 4
                    height: 1
                    color: Qt.lighter(cell_rect.color)
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4

                    GainSliderSlot {
                        id: out_gain_slot
                        allowed: cell_root.allowChangeChannelSpeakerGain
                        sourceComponent: GainSlider {
                            objectName: "outGainSlider"
                            orientation: Qt.Vertical
                            from: -12
                            to: 12
                            implicitHeight: Style.channelGainSliderHeight
                            value: cell_root.channelOutGain
                            onValueApplied: {
                                if (cell_root.slotNumber !== null && cell_root.slotNumber !== undefined)
                                    QmlBridge.changeChannelOutputGain(cell_root.slotNumber, value)
                            }
                        }
                    }

                    Image {
                        id: listen_button
                        objectName: "listenButton"
                        Layout.alignment: Qt.AlignVCenter
                        source: "resources/images/56x56Listen" + cell_root.listenState
                                + (listen_area.containsMouse ? "Hover" : "") + ".png"

                        MouseArea {
                            id: listen_area
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: cell_root.pressListen()
                        }
                    }

                    Item {
                        id: name_area
                        objectName: "nameArea"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        readonly property int fixedHeight: cell_rect.height
                                                           - (cell_root.height >= Style.abonentCellHeight ? 50 : 25)
                        Layout.preferredHeight: fixedHeight
                        Layout.maximumHeight: fixedHeight
                        Layout.minimumHeight: fixedHeight

                        Image {
                            id: type_icon
                            objectName: "partnerTypeIcon"
                            anchors.top: parent.top
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 36
                            height: 36
                            source: cell_root.partnerTypeIcon
                        }

                        Text {
                            objectName: "nameLabel"
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: Math.max(0, parent.height - type_icon.height)
                            text: cell_root.slotName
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
                            color: !cell_root.reachable ? Style.cellDisconnectedAbonentNameColor
                                                        : cell_root.partnerSpeaking ? Style.cellTalkingAbonentNameColor
                                                                                    : Style.cellSilentAbonentNameColor
                        }
                    }

                    Image {
                        id: speak_button
                        objectName: "speakButton"
                        Layout.alignment: Qt.AlignVCenter
                        source: "resources/images/56x56Talk" + cell_root.speakState
                                + (speak_area.containsMouse ? "Hover" : "") + ".png"

                        MouseArea {
                            id: speak_area
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: cell_root.pressSpeak()
                        }
                    }

                    GainSliderSlot {
                        id: in_gain_slot
                        allowed: cell_root.allowChangeChannelMicGain
                        sourceComponent: GainSlider {
                            objectName: "inGainSlider"
                            orientation: Qt.Vertical
                            from: -6
                            to: 6
                            implicitHeight: Style.channelGainSliderHeight
                            value: cell_root.channelInGain
                            onValueApplied: {
                                if (cell_root.slotNumber !== null && cell_root.slotNumber !== undefined)
                                    QmlBridge.changeChannelInputGain(cell_root.slotNumber, value)
                            }
                        }
                    }
                }

                Item {
                    id: settings_button
                    objectName: "settingsButton"
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 175
                    height: 25
                    visible: Style.isMobilePlatform || (cell_root.cellType === CrvCommonUi.Enums.AbonentCellType.Regular
                                                        && (body_area.containsMouse || settings_area.containsMouse
                                                            || cell_root.isSelected))

                    Text {
                        anchors.fill: parent
                        text: "..."
                        textFormat: Text.PlainText
                        font.pixelSize: 40
                        color: Qt.rgba(105 / 255, 105 / 255, 105 / 255, 1)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignBottom
                        antialiasing: true
                    }

                    MouseArea {
                        id: settings_area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: cell_rect.showMenu()
                        onPressAndHold: cell_rect.showMenu()
                    }
                }

                // The menu is made when first opened: most cells never open theirs.
                property AbonentSettingsMenu settingsMenu: null

                Connections {
                    target: cell_root
                    function onTransientStateReset() {
                        out_gain_slot.settle()
                        in_gain_slot.settle()
                        if (cell_rect.settingsMenu)
                            cell_rect.settingsMenu.close()
                        if (body_area.drag.target) {
                            body_area.drag.target = null
                            body_area.setHolding(false)
                        }
                    }
                }

                function showMenu() {
                    if (!settingsMenu)
                        settingsMenu = settings_menu_component.createObject(cell_rect) as AbonentSettingsMenu
                    settingsMenu.show()
                }

                Component {
                    id: settings_menu_component

                    AbonentSettingsMenu {
                        objectName: "settingsMenu"

                        Action {
                            text: qsTr("Call default SIP abonent: ") + cell_root.sipDefaultDestAddr
                            // The lint misreads Enums.DeviceType, as at partnerDevType above.
                            enabled: cell_root.partnerDevType === CrvCommonUi.Enums.DeviceType.SipProxy // qmllint disable type
                                     && cell_root.sipDefaultDestAddr !== ""
                                     && cell_root.sipStatus !== CrvCommonUi.Enums.SipStatus.None
                                     && cell_root.sipStatus !== CrvCommonUi.Enums.SipStatus.Disabled
                                     && cell_root.sipStatus !== CrvCommonUi.Enums.SipStatus.SipRegError
                            onTriggered: cell_root.abonentRequestMakeSipCallDefault()
                        }
                        Action {
                            text: qsTr("Phone keypad") + "..."
                            enabled: cell_root.sipAbonentId !== ""
                            onTriggered: cell_root.abonentRequestMakeSipCallManual()
                        }
                        Action {
                            text: qsTr("Off partner")
                            enabled: cell_root.allowOffPartner
                            onTriggered: QmlBridge.offPartner(cell_root.slotNumber)
                        }
                        Action {
                            text: qsTr("Properties...")
                            onTriggered: cell_root.abonentShowPropertiesClicked()
                        }
                    }
                }
            }
        }
    }
}
