pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import desktop.gui
import corvane_common.gui as CrvCommonUi

// The operator's main screen, the bottom page of the root window's stack view: the header with the
// free channel, the scrollable abonent grid and the footer with the operator's own audio controls.
// It holds the state that spans the screen: the flash timer, the calling list, the gain-edit switch.
Item {
    id: appWindowArea

    required property StackView stackView
    property int headerZ: 2
    property int footerZ: 3
    property var callingAbonents: []
    property bool allowChangeChannelGain: false
    property var dialer_windows: []
    property bool inClosingProcess: false
    property bool passwordProtection: false
    property bool passwordAuthorizedAtStartup: false
    property bool isSettingsButtonPressed: false

    readonly property var rootWindow: Window.window

    // The taskbar entry flashes until the window is activated while partners call unanswered.
    function flashTaskbar() {
        if (callingAbonents.length > 0 && rootWindow)
            rootWindow.alert(0)
    }

    function updateCallingList(partnerId: string, calling: bool) {
        const at = callingAbonents.indexOf(partnerId)
        if (calling && at < 0) {
            callingAbonents = callingAbonents.concat([partnerId])
            flashTaskbar()
        } else if (!calling && at >= 0) {
            const next = callingAbonents.slice()
            next.splice(at, 1)
            callingAbonents = next
        }
    }

    function requestDefaultSipCall(row) {
        const S = CrvCommonUi.Enums.SipStatus
        if (row.sipStatus === S.None || row.sipStatus === S.Disabled || row.sipStatus === S.SipRegError)
            return
        QmlBridge.requestMakeSipCall(row.connectionId, row.sipAbonentId, row.sipDefaultDestAddr)
    }

    function pushSettings() {
        stackView.push(settings_menu, {stackView: stackView})
    }

    function askForLogin(login: string) {
        pasword_change_dialog.needUserAuthorization(login, qsTr("Enter login and password"))
    }

    // Both footers come here. Under protection the screen opens only after a successful login; with
    // no stored login the dialog starts with an empty login field.
    function openSettings() {
        if (!passwordProtection) {
            pushSettings()
            return
        }
        if (isSettingsButtonPressed)
            return
        askForLogin(QmlBridge.hasEverLoggedIn ? QmlBridge.getUserLogin() : "")
        isSettingsButtonPressed = true
    }

    function openDialerWindow(abonent) {
        let flags = Qt.Window | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint | Qt.WindowTitleHint
        if (QmlBridge.settings.rows.value("dialerWindowBehavior") === CrvCommonUi.Enums.WindowBehavior.StaysOnTop)
            flags |= Qt.WindowStaysOnTopHint
        const window = dialer_window_comp.createObject(null, {abonent: abonent, flags: flags})
        if (!window)
            return null
        window.dialerClosed.connect(() => appWindowArea.removeDialerWindow(window))
        window.audioLogsFolderRequested.connect(() => appWindowArea.openAudioLogsSharedFolder())
        dialer_windows = dialer_windows.concat([window])
        window.openPrepare()
        window.show()
        return window
    }

    function showDialerScreen(abonent) {
        stackView.push(dialer_screen_comp, {stackView: stackView, abonent: abonent})
    }

    function removeDialerWindow(window) {
        if (inClosingProcess)
            return
        const at = dialer_windows.indexOf(window)
        if (at < 0)
            return
        const next = dialer_windows.slice()
        next.splice(at, 1)
        dialer_windows = next
        // Freed now rather than by the collector, which would drop the window's context without
        // ending its bindings, so they would run on half-destroyed items.
        window.destroy()
    }

    // The root window is closing: every dialer closes and hangs up itself; the list is kept.
    function closeAllDialerWindows() {
        inClosingProcess = true
        for (const window of dialer_windows)
            window.close()
    }

    // The bridge confines the path and gives an empty URL unless it names an existing folder.
    function openAudioLogsSharedFolder() {
        const url = QmlBridge.getAudioLogShareFolderUrl()
        if (String(url) !== "")
            Qt.openUrlExternally(url)
    }

    function showPartnerProperties(abonent) {
        partner_properties.abonent = abonent
        partner_properties.showControl()
    }
    function openDialerFor(abonent) {
        if (Style.isMobilePlatform)
            showDialerScreen(abonent)
        else
            openDialerWindow(abonent)
    }

    // No anchors: the stack view sizes its pages, and anchors would break its transitions.
    focus: true

    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Control)
            allowChangeChannelGain = !allowChangeChannelGain
    }

    Connections {
        target: QmlBridge
        function onNeedUserAuthorization(usr_login) {
            if (appWindowArea.stackView && appWindowArea.stackView.depth > 1)
                appWindowArea.stackView.pop()
            const policy = QmlBridge.passwordPolicyConfig || {}
            pasword_change_dialog.passwordPolicyShowLastLiteral = policy["ShowLastLiteral"] === true
            pasword_change_dialog.passwordPolicyHideLiterals = policy["HideLiterals"] === true
            appWindowArea.askForLogin(usr_login)
            appWindowArea.passwordProtection = true
        }
        function onUserAuthorizationResult(result, error_msg) {
            if (!result) {
                pasword_change_dialog.showError(error_msg)
                return
            }
            if (appWindowArea.isSettingsButtonPressed) {
                appWindowArea.isSettingsButtonPressed = false
                appWindowArea.pushSettings()
            }
            pasword_change_dialog.closeDialog()
            if (appWindowArea.passwordProtection && !appWindowArea.passwordAuthorizedAtStartup) {
                appWindowArea.passwordAuthorizedAtStartup = true
                AbonentsTableModel.reopenDialerWindows()
            }
        }
        function onChangePassword(usr_login) {
            pasword_change_dialog.changePassword(usr_login,
                                                 qsTr("Your password is expired! Please enter a new password!"))
        }
        function onResetPasswordProtect() {
            appWindowArea.passwordProtection = false
        }
    }

    CrvCommonUi.LoginPasswordDialogWindow {
        id: pasword_change_dialog
        objectName: "loginDialog"
        z: 10
        connectedToServer: QmlBridge.connectedToServer
        onSendLoginAndPassToServer: (login, password) => QmlBridge.sendLoginAndPassToServer(login, password)
        onSendNewPasswordToServer: (login, new_pass, old_pass) => QmlBridge.sendPasswordToServer(login, new_pass,
                                                                                                   old_pass)
        onUserCloseDialog: appWindowArea.isSettingsButtonPressed = false
    }

    Component {
        id: settings_menu
        SettingsWindowArea {
            passwordProtection: appWindowArea.passwordProtection
            onChangePasswordRequested: title => pasword_change_dialog.changePassword(QmlBridge.getUserLogin(), title)
        }
    }

    Component {
        id: dialer_window_comp
        DialerWindow {}
    }

    Component {
        id: dialer_screen_comp
        DialerScreen {}
    }

    Connections {
        target: appWindowArea.rootWindow
        function onVisibilityChanged(visibility) {
            if (visibility === Window.Hidden || visibility === Window.Minimized)
                appWindowArea.flashTaskbar()
        }
        function onActiveChanged() {
            if (!appWindowArea.rootWindow.active)
                appWindowArea.flashTaskbar()
        }
    }

    PartnerPropertiesController {
        id: partner_properties
        objectName: "partnerProperties"
        stackView: appWindowArea.stackView
        propsPopup: partner_properties_popup
        propsScreen: partner_properties_screen
        shouldLoadPopup: !Style.isMobilePlatform
    }

    PartnerPropertiesPopup {
        id: partner_properties_popup
        objectName: "partnerPropertiesPopup"
        parent: Overlay.overlay
        model: partner_properties.propertiesModel
        onClosed: partner_properties.popupLoaded = false
    }

    PartnerPropertiesScreen {
        id: partner_properties_screen
        objectName: "partnerPropertiesScreen"
        visible: false
        stackView: appWindowArea.stackView
        model: partner_properties.propertiesModel
        StackView.onDeactivating: partner_properties.screenLoaded = false
    }

    // Runs only while something speaks, the one case that flashes.
    Timer {
        id: flash_timer
        objectName: "flashTimer"
        property bool lightenUp: false
        interval: 500
        repeat: true
        running: AbonentsTableModel.flashing
        onTriggered: lightenUp = !lightenUp
        onRunningChanged: if (!running) lightenUp = false
    }

    // Calls and dialers of every slot, whether its cell is made or not.
    Connections {
        target: AbonentsTableModel
        function onCallingChanged(partnerId: string, calling: bool) {
            appWindowArea.updateCallingList(partnerId, calling)
        }
        function onDialerRequested(slot: int) {
            if (!Style.isMobilePlatform && (!appWindowArea.passwordProtection || appWindowArea.passwordAuthorizedAtStartup))
                appWindowArea.openDialerWindow(AbonentsTableModel.slotRow(slot))
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Style.backgroundColor

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Style.marginDefault
            spacing: 8

            Item {
                visible: Qt.platform.os === "ios"
                Layout.fillWidth: true
                Layout.preferredHeight: 30
            }

            Rectangle {
                id: header
                objectName: "header"
                z: appWindowArea.headerZ
                color: Style.backgroundColor
                Layout.fillWidth: true
                Layout.preferredHeight: 80

                RowLayout {
                    anchors.fill: parent
                    spacing: 0

                    Item {
                        id: header_item
                        objectName: "headerItem"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 80
                        visible: abonents_view_viewport.width >= 630

                        HoverHandler {
                            id: header_hover
                        }

                        Image {
                            objectName: "logo"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            source: "resources/images/" + (CrvCommonUi.Helper.isQuindle() ? "LogoQuindle.png"
                                                                                            : "LogoAbonent.png")
                        }

                        Image {
                            id: fullscreen_icon
                            objectName: "fullscreenIcon"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: header_hover.hovered && !Style.isMobilePlatform
                            source: appWindowArea.rootWindow && appWindowArea.rootWindow.visibility === Window.FullScreen
                                    ? "resources/images/FullscreenExit36x36.png"
                                    : "resources/images/Fullscreen36x36.png"

                            Rectangle {
                                anchors.centerIn: parent
                                width: parent.width + 5
                                height: width
                                radius: width / 2
                                color: "white"
                                opacity: 0.1
                                visible: fullscreen_area.containsMouse
                            }

                            MouseArea {
                                id: fullscreen_area
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: {
                                    const w = appWindowArea.rootWindow
                                    if (w && typeof w.toggleFullscreen === "function")
                                        w.toggleFullscreen()
                                }
                            }
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 80
                    }

                    FreeChannelArea {
                        id: free_channel
                        objectName: "freeChannel"
                        Layout.fillWidth: true
                        Layout.maximumWidth: Style.abonentCellWidth
                        Layout.preferredWidth: Style.abonentCellWidth
                        Layout.preferredHeight: 80
                        iconFlashTimer: flash_timer
                    }
                }
            }

            Flickable {
                id: abonents_view_viewport
                objectName: "gridViewport"
                Layout.fillWidth: true
                Layout.fillHeight: true
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                interactive: !abonents_view.holdingCell
                contentHeight: abonents_view.gridContentHeight
                contentWidth: Math.max(abonents_view.gridContentWidth, width)

                readonly property int cellWidth: Math.min(QmlBridge.settings.rows.setting("abonentCellWidth").value, width)
                readonly property int cellHeight: QmlBridge.settings.rows.setting("abonentCellHeight").value
                readonly property real drag_scroll_border: 0.1
                readonly property real k1: drag_scroll_border
                readonly property real k2: 1 - drag_scroll_border
                readonly property int drag_scroll_duration: 50
                readonly property bool enabled_drag_scroll: abonents_view.draggedSlot !== undefined
                    && (abonents_view.draggedCellX < k1 * width || abonents_view.draggedCellX > k2 * width
                        || abonents_view.draggedCellY < k1 * height
                        || abonents_view.draggedCellY > k2 * height)

                // A scroll moves the view's window at once; a change of size waits for the other
                // bindings it sets off, so that the view is laid out once, against the final sizes.
                // Only the viewport's own size may lay the grid out at once before it is sized: the
                // content size is bound to the grid's columns and rows, which a layout run inside that
                // binding's update would change under it (a binding loop), and the view changes its
                // columns and rows within its own layout, where none may start.
                onContentXChanged: abonents_view.follow()
                onContentYChanged: abonents_view.follow()
                onWidthChanged: abonents_view.viewportResized()
                onHeightChanged: abonents_view.viewportResized()
                onContentWidthChanged: abonents_view.scheduleLayout()
                onContentHeightChanged: abonents_view.scheduleLayout()
                onCellWidthChanged: abonents_view.scheduleLayout()
                onCellHeightChanged: abonents_view.scheduleLayout()

                // A grid larger than the viewport shows a scroll bar on that side, so the operator sees
                // that, and where, more cells lie; the bars lie in the spacing around the cells.
                ScrollBar.horizontal: ScrollBar {
                    objectName: "gridHorizontalScrollBar"
                    policy: ScrollBar.AlwaysOn
                    visible: size < 1
                }
                ScrollBar.vertical: ScrollBar {
                    objectName: "gridVerticalScrollBar"
                    policy: ScrollBar.AlwaysOn
                    visible: size < 1
                }

                Behavior on contentX {
                    enabled: abonents_view_viewport.enabled_drag_scroll
                    NumberAnimation { duration: abonents_view_viewport.drag_scroll_duration; easing.type: Easing.Linear }
                }
                Behavior on contentY {
                    enabled: abonents_view_viewport.enabled_drag_scroll
                    NumberAnimation { duration: abonents_view_viewport.drag_scroll_duration; easing.type: Easing.Linear }
                }

                Timer {
                    id: drag_scroll_timer
                    interval: abonents_view_viewport.drag_scroll_duration
                    repeat: true
                    running: abonents_view_viewport.enabled_drag_scroll
                    onTriggered: {
                        const v = abonents_view_viewport
                        const step = v.cellWidth / (1000 / v.drag_scroll_duration)
                        const maxY = Math.max(0, v.contentHeight - v.height)
                        const maxX = Math.max(0, v.contentWidth - v.width)
                        let y = v.contentY
                        let x = v.contentX
                        if (abonents_view.draggedCellY < v.k1 * v.height)
                            y = Math.max(0, y - step)
                        else if (abonents_view.draggedCellY > v.k2 * v.height)
                            y = Math.min(maxY, y + step)
                        if (abonents_view.draggedCellX < v.k1 * v.width)
                            x = Math.max(0, x - step)
                        else if (abonents_view.draggedCellX > v.k2 * v.width)
                            x = Math.min(maxX, x + step)
                        v.contentY = y
                        v.contentX = x
                    }
                }

                // The view covers only the part of the grid in the viewport and scrolls its own content
                // along, so it makes cells only for the slots in view and reuses them as they pass.
                TableView {
                    id: abonents_view
                    objectName: "gridView"

                    property var draggedSlot: undefined
                    // A cell is pressed and held (a drag may follow).
                    property bool holdingCell: false
                    // The dragged cell's hot spot in the viewport, where the cell is moved while dragged.
                    property int draggedCellX: 0
                    property int draggedCellY: 0
                    readonly property int cellWidth: abonents_view_viewport.cellWidth
                    readonly property int cellHeight: abonents_view_viewport.cellHeight
                    readonly property int gridContentWidth: columns * cellWidth + (columns > 1 ? Style.gridCellSpacing : 0)
                    readonly property int gridContentHeight: rows * cellHeight + Style.gridCellSpacing

                    // The geometry last laid out: the cells' size and the grid's left edge in the
                    // viewport's content (centred while the grid is narrower than the viewport).
                    property int laidCellWidth: 0
                    property int laidCellHeight: 0
                    property real gridX: 0
                    property real laidContentX: 0
                    property real laidContentY: 0
                    property bool layoutPending: false
                    property bool applyingLayout: false
                    // Laid out once at the viewport's real size. Until then a change of the viewport's
                    // size lays the grid out at once as well: the window's first polish sizes the
                    // viewport, and the first frame then shows the cells in place (laid out a turn later,
                    // that frame showed them piled up at the viewport's corner, at no width).
                    property bool sized: false

                    function viewportResized() {
                        if (!sized && !applyingLayout)
                            applyLayout()
                        scheduleLayout()
                    }

                    function scheduleLayout() {
                        if (layoutPending)
                            return
                        layoutPending = true
                        // Qt 6.4's lint cannot tell that Qt.callLater is a method.
                        Qt.callLater(applyScheduledLayout) // qmllint disable type
                    }

                    function applyScheduledLayout() {
                        applyLayout()
                        if (abonents_view_viewport.width > 0 && abonents_view_viewport.height > 0)
                            sized = true
                    }

                    function follow() {
                        if (!layoutPending)
                            applyLayout()
                    }

                    // One ordered step: the cells' size, the grid's size, the window's size and place,
                    // and last the view's own scroll position, so nothing is laid out against a stale size.
                    function applyLayout() {
                        layoutPending = false
                        applyingLayout = true
                        const v = abonents_view_viewport
                        const resized = laidCellWidth !== cellWidth || laidCellHeight !== cellHeight
                        laidCellWidth = cellWidth
                        laidCellHeight = cellHeight
                        gridX = Math.max(0, (v.contentWidth - gridContentWidth) / 2)
                        // The part of the cells in view, in the grid's own coordinates. The view's content
                        // is the cells alone: it places a row it jumps to by the content's height per row.
                        const cellsWidth = columns * cellWidth
                        const cellsHeight = rows * cellHeight
                        let left = Math.min(cellsWidth, Math.max(0, v.contentX - gridX))
                        let right = Math.max(left, Math.min(cellsWidth, v.contentX - gridX + v.width))
                        let top = Math.min(cellsHeight, Math.max(0, v.contentY))
                        let bottom = Math.max(top, Math.min(cellsHeight, v.contentY + v.height))
                        // A dragged cell is kept however far the grid scrolls under it: it holds the drag.
                        if (draggedSlot !== undefined && columns > 0) {
                            const cellLeft = (draggedSlot % columns) * cellWidth
                            const cellTop = Math.floor(draggedSlot / columns) * cellHeight
                            left = Math.min(left, cellLeft)
                            right = Math.max(right, cellLeft + cellWidth)
                            top = Math.min(top, cellTop)
                            bottom = Math.max(bottom, cellTop + cellHeight)
                        }
                        contentWidth = cellsWidth
                        contentHeight = cellsHeight
                        width = right - left
                        height = bottom - top
                        x = gridX + left
                        y = top
                        if (resized)
                            forceLayout()
                        laidContentX = left
                        laidContentY = top
                        contentX = left
                        contentY = top
                        applyingLayout = false
                    }

                    // The view puts its content back to the start when its model is reset: the window
                    // follows the viewport again.
                    onContentXChanged: if (!applyingLayout && contentX !== laidContentX) scheduleLayout()
                    onContentYChanged: if (!applyingLayout && contentY !== laidContentY) scheduleLayout()
                    onRowsChanged: scheduleLayout()
                    onColumnsChanged: scheduleLayout()
                    onDraggedSlotChanged: scheduleLayout()
                    Component.onCompleted: applyLayout()

                    interactive: false
                    reuseItems: true
                    rowSpacing: 0
                    columnSpacing: 0
                    model: AbonentsTableModel
                    columnWidthProvider: function () { return abonents_view.laidCellWidth }
                    rowHeightProvider: function () { return abonents_view.laidCellHeight }

                    delegate: AbonentCell {
                        id: cell

                        // The roles the cell shows, set by the view by name.
                        required slotNumber
                        required initialized
                        required connectionId
                        required slotName
                        required partnerType
                        required cellType
                        required selfIcomConnState
                        required partnerIcomConnState
                        required partnerNetStatus
                        required partnerCaps
                        required sipAbonentId
                        required partnerDevType
                        required sipDefaultDestAddr
                        required sipStatus
                        required partnerDesktopSystemName
                        required channelInGain
                        required channelOutGain
                        // The whole row, for the default call.
                        required property var model
                        required property int row
                        required property int column

                        implicitWidth: abonents_view.laidCellWidth
                        implicitHeight: abonents_view.laidCellHeight

                        // From the cell's place in the grid, not its position, which the view sets after
                        // making it. Only a dragged cell's slot is made out of view.
                        inView: {
                            const v = abonents_view_viewport
                            const left = abonents_view.gridX + column * abonents_view.laidCellWidth
                            const top = row * abonents_view.laidCellHeight
                            return left + abonents_view.laidCellWidth > v.contentX && left < v.contentX + v.width
                                    && top + abonents_view.laidCellHeight > v.contentY && top < v.contentY + v.height
                        }
                        contentWidth: abonents_view.laidCellWidth - 2 * Style.gridCellSpacing
                        contentHeight: abonents_view.laidCellHeight - 2 * Style.gridCellSpacing
                        isSelected: false
                        hasIncomingCall: false
                        parentModel: AbonentsTableModel
                        parentView: abonents_view
                        iconFlashTimer: flash_timer
                        allowChangeChannelSpeakerGain: appWindowArea.allowChangeChannelGain
                                                       && QmlBridge.allowChannelWiseSpeakerGain
                        allowChangeChannelMicGain: appWindowArea.allowChangeChannelGain && QmlBridge.allowChannelWiseMicGain
                        allowOffPartner: QmlBridge.allowOffPartner

                        TableView.onPooled: cell.resetTransientState()

                        // A dialer and the partner information outlive the cell: they hold the slot's row.
                        onAbonentRequestMakeSipCallDefault: appWindowArea.requestDefaultSipCall(model)
                        onAbonentRequestMakeSipCallManual: appWindowArea.openDialerFor(AbonentsTableModel.slotRow(slotNumber))
                        onAbonentShowPropertiesClicked: appWindowArea.showPartnerProperties(AbonentsTableModel.slotRow(slotNumber))
                    }
                }
            }

            Rectangle {
                id: footer
                objectName: "footer"
                z: appWindowArea.footerZ
                color: Style.backgroundColor
                Layout.fillWidth: true
                Layout.preferredHeight: 70

                BoundLoader {
                    id: footer_loader
                    objectName: "footerLoader"
                    anchors.centerIn: parent
                    width: parent.width
                    height: parent.height
                    sourceComponent: abonents_view_viewport.width >= 750 ? wide_footer : compact_footer
                }
            }
        }
    }

    // The lamp's colour: green only when every part of the operator's road is up.
    readonly property color lampColor: QmlBridge.connectedToServer && QmlBridge.enabled && QmlBridge.abonentEnabled
                                       && QmlBridge.rtpInputStreamActive ? Style.connectionOnColor
                                                                         : !QmlBridge.connectedToServer
                                                                           ? Style.connectionOffColor
                                                                           : Style.enabledOffColor
    readonly property bool gridAtStart: abonents_view_viewport.contentX === 0 && abonents_view_viewport.contentY === 0

    function scrollGridHome() {
        abonents_view_viewport.contentX = 0
        abonents_view_viewport.contentY = 0
    }

    component Lamp: Circle {
        objectName: "lamp"
        width: 24
        height: 24
        color: appWindowArea.lampColor
        onColorChanged: repaint()
    }

    component SpeakerButton: Image {
        objectName: "speakerButton"
        source: QmlBridge.outputMuted ? (speaker_area.containsMouse ? "resources/images/56x56DisableSpeakerHover.png"
                                                                    : "resources/images/56x56DisableSpeaker.png")
                                      : (speaker_area.containsMouse ? "resources/images/56x56ListenONHover.png"
                                                                    : "resources/images/56x56ListenON.png")
        MouseArea {
            id: speaker_area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: QmlBridge.outputMuted = !QmlBridge.outputMuted
        }
    }

    component MicrophoneButton: Image {
        objectName: "microphoneButton"
        source: QmlBridge.inputMuted ? (mic_area.containsMouse ? "resources/images/56x56MuteHover.png"
                                                               : "resources/images/56x56Mute.png")
                                     : (mic_area.containsMouse ? "resources/images/56x56TalkONHover.png"
                                                               : "resources/images/56x56TalkON.png")
        MouseArea {
            id: mic_area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: QmlBridge.inputMuted = !QmlBridge.inputMuted
        }
    }

    component HomeButton: Image {
        objectName: "homeButton"
        source: appWindowArea.gridAtStart ? "resources/images/Home56x56Disabled.png"
                                          : home_area.containsMouse ? "resources/images/Home56x56Hover.png"
                                                                    : "resources/images/Home56x56.png"
        MouseArea {
            id: home_area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: appWindowArea.scrollGridHome()
        }
    }

    // A size field of the cell-size editor: applies its value, clamped, on finishing or on Return.
    component AboCellsResizeText: CommonTextField {
        id: resize_text
        required property string paramName
        readonly property SettingValue setting: QmlBridge.settings.rows.setting(paramName)
        property int from: 120
        property int to: 500

        function recalculateText() {
            if (text === "")
                text = String(from)
            else if (parseInt(text) > to)
                text = String(to)
            else if (parseInt(text) < from)
                text = String(from)
            QmlBridge.settings.rows.setValue(paramName, parseInt(text))
            text = Qt.binding(function () { return String(resize_text.setting.value) })
        }

        // Room for the widest value, whatever the caption beside it takes in the language shown.
        readonly property real fittingWidth: Math.ceil(widest.advanceWidth) + leftPadding + rightPadding

        font.pixelSize: 12
        font.family: "Helvetica"
        validator: IntValidator { bottom: resize_text.from; top: resize_text.to }

        TextMetrics {
            id: widest
            font: resize_text.font
            text: String(resize_text.to)
        }
        text: String(resize_text.setting.value)
        onEditingFinished: recalculateText()
        Keys.onReturnPressed: event => {
            Qt.inputMethod.hide()
            recalculateText()
            event.accepted = true
        }
        Keys.onEnterPressed: event => {
            Qt.inputMethod.hide()
            recalculateText()
            event.accepted = true
        }
    }

    // As wide as its captions and fields need, 130 px at least.
    component AboCellsResizeControl: Item {
        id: resize_control
        property int fieldsHeight: 28

        implicitWidth: Math.max(130, resize_grid.implicitWidth)

        GridLayout {
            id: resize_grid
            anchors.fill: parent
            columns: 2
            rowSpacing: 4
            columnSpacing: 10

            SettingLabel {
                text: qsTr("Width, px")
            }
            AboCellsResizeText {
                objectName: "cellWidthField"
                paramName: "abonentCellWidth"
                from: 210
                to: 500
                Layout.fillWidth: true
                Layout.minimumWidth: fittingWidth
                Layout.preferredHeight: resize_control.fieldsHeight - 4
            }
            SettingLabel {
                text: qsTr("Height, px")
            }
            AboCellsResizeText {
                objectName: "cellHeightField"
                paramName: "abonentCellHeight"
                from: 120
                to: 500
                Layout.fillWidth: true
                Layout.minimumWidth: fittingWidth
                Layout.preferredHeight: resize_control.fieldsHeight - 4
            }
        }
    }

    Component {
        id: wide_footer

        RowLayout {
            objectName: "wideFooter"
            spacing: 0

            Item {
                objectName: "statusPart"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Lamp {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                }

                Text {
                    objectName: "stationName"
                    leftPadding: 40
                    width: parent.width - 40
                    height: font.pixelSize + 2
                    anchors.verticalCenter: parent.verticalCenter
                    text: QmlBridge.settings.rows.setting("abonentName").value
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.capitalization: Font.AllUppercase
                    font.family: Fonts.circle.name
                    color: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            RowLayout {
                objectName: "audioBlock"
                spacing: 4
                Layout.fillHeight: true
                Layout.preferredWidth: Math.min(Style.abonentCellWidth, abonents_view_viewport.width) * 3 / 5
                Layout.maximumWidth: Layout.preferredWidth
                Layout.alignment: Qt.AlignHCenter

                GainSlider {
                    objectName: "outputGainSlider"
                    orientation: Qt.Vertical
                    Layout.preferredHeight: 70
                    from: -12
                    to: 12
                    stepSize: 1
                    value: QmlBridge.outputGain
                    onValueApplied: QmlBridge.sendOutputGain(value)
                }
                SpeakerButton {
                    Layout.preferredWidth: Style.buttonWidth
                    Layout.preferredHeight: 70
                    fillMode: Image.Pad
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 70
                    HomeButton {
                        anchors.centerIn: parent
                        width: 56
                        height: 70
                        fillMode: Image.Pad
                    }
                }
                MicrophoneButton {
                    Layout.preferredWidth: Style.buttonWidth
                    Layout.preferredHeight: 70
                    fillMode: Image.Pad
                }
                GainSlider {
                    objectName: "inputGainSlider"
                    orientation: Qt.Vertical
                    Layout.preferredHeight: 70
                    from: -6
                    to: 6
                    stepSize: 1
                    value: QmlBridge.inputGain
                    onValueApplied: QmlBridge.sendInputGain(value)
                }
            }

            Item {
                id: settings_part
                objectName: "settingsPart"
                Layout.fillWidth: true
                Layout.fillHeight: true
                property bool visibleAboCellsResize: false

                CommonIconButton {
                    id: settings_button
                    objectName: "settingsButton"
                    anchors.right: parent.right
                    width: 56
                    height: 70
                    image: "resources/images/56x56Settings.png"
                    imageHover: "resources/images/56x56SettingsHover.png"
                    function clicked() {
                        appWindowArea.openSettings()
                    }
                }

                CommonIconButton {
                    id: resize_button
                    objectName: "resizeButton"
                    anchors.right: settings_button.left
                    width: 56
                    height: 70
                    image: "resources/images/56x56ButtonResize.png"
                    imageHover: "resources/images/56x56ButtonResizeHover.png"
                    function clicked() {
                        settings_part.visibleAboCellsResize = !settings_part.visibleAboCellsResize
                    }
                }

                AboCellsResizeControl {
                    objectName: "cellSizeEditor"
                    anchors.right: resize_button.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: implicitWidth
                    height: resize_button.iconHeight
                    fieldsHeight: height / 2
                    visible: settings_part.visibleAboCellsResize
                }
            }
        }
    }

    Component {
        id: compact_footer

        RowLayout {
            objectName: "compactFooter"
            spacing: 0

            Item {
                objectName: "statusPart"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Lamp {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: name_tip.open()
                }

                ToolTip {
                    id: name_tip
                    objectName: "stationNameTip"
                    timeout: 5000
                    background: Rectangle {
                        color: Style.tooltipBackgroundColor
                        border.width: 1
                        border.color: Style.tooltipBorderColor
                        radius: 2
                    }
                    contentItem: Text {
                        text: QmlBridge.settings.rows.setting("abonentName").value
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        font.capitalization: Font.AllUppercase
                        font.family: Fonts.circle.name
                        fontSizeMode: Text.Fit
                        wrapMode: Text.WordWrap
                        color: Style.tooltipTextColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            Item {
                objectName: "audioBlock"
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.preferredWidth: abonents_view_viewport.cellWidth * 3 / 5
                Layout.maximumWidth: Layout.preferredWidth

                SpeakerButton {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                }
                HomeButton {
                    anchors.centerIn: parent
                }
                MicrophoneButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Item {
                objectName: "settingsPart"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Image {
                    objectName: "settingsButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    source: compact_settings_area.containsMouse ? "resources/images/56x56SettingsHover.png"
                                                                : "resources/images/56x56Settings.png"
                    MouseArea {
                        id: compact_settings_area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: appWindowArea.openSettings()
                    }
                }
            }
        }
    }
}
