pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import qt_common_gui 1.0 as QtCommonUi
import desktop.gui

// The settings screen: a category panel, the scrolled rows of the chosen category and Back and
// Apply. Rows edit QmlBridge.settings in place; Apply stores it, discarding reloads it. The screen
// never waits on the core: while a settings check is pending, Back and Apply act on its result, and
// while a save runs, the screen closes when it is back, or stays to say what it did not store.
Item {
    id: root

    enum SettingType {
        Label,
        TextAreaReadOnly,
        TextFieldString,
        TextFieldInt,
        CheckBox,
        Spacer,
        Chooser
    }
    enum Orientation {
        Horizontal,
        Vertical
    }
    enum Category {
        Status,
        Network,
        Audio
    }
    // What a press waits for while the settings check is pending.
    enum PendingAction {
        None,
        Back,
        Apply
    }

    property StackView stackView: null
    required property bool passwordProtection
    readonly property bool enabledSecondNetwork: QmlBridge.isEnabledSecondNetworkSettings()
    readonly property bool enabledAudioSources: QmlBridge.isEnabledAudioSources()
    readonly property int orientation: width > height ? SettingsWindowArea.Orientation.Horizontal
                                                       : SettingsWindowArea.Orientation.Vertical
    property int currentCategory: SettingsWindowArea.Category.Status
    property int flickableMargins: 20
    readonly property bool hasUnsavedChanges: QmlBridge.settings.modified
    property int pendingAction: SettingsWindowArea.PendingAction.None
    // A save was asked for and is not back yet.
    property bool saving: false

    readonly property bool wide: orientation === SettingsWindowArea.Orientation.Horizontal

    // The objects the rows read, as plain objects: a list model keeps a row's object only when it is
    // handed over as one (the typed singleton and its settings would reach it as other types).
    readonly property QtObject rowsBridge: QmlBridge
    readonly property QtObject rowsSettings: QmlBridge.settings

    // The change-password button: the host asks for the new password under this title.
    signal changePasswordRequested(string title)

    // Stores the settings and closes the screen once the save is back, unless the save did not store
    // every value as it was sent.
    function applyUnsavedChanges() {
        saving = true
        QmlBridge.writeSettingsToStorage()
    }
    function resetUnsavedChanges() {
        QmlBridge.resetSettingsFromStorage()
    }
    function popFromStackView() {
        if (stackView)
            stackView.pop()
    }
    function goBack() {
        request(SettingsWindowArea.PendingAction.Back)
    }
    function applyButtonClick() {
        request(SettingsWindowArea.PendingAction.Apply)
    }

    function openLogs() {
        logs_popup.open()
    }

    // Acts now, or on the pending check's result; presses while one waits, or a save runs, are ignored.
    function request(action) {
        if (saving || pendingAction !== SettingsWindowArea.PendingAction.None)
            return
        if (QmlBridge.settingsCheckPending) {
            pendingAction = action
            return
        }
        act(action)
    }
    function act(action) {
        const check = QmlBridge.isSettingsValid
        if (!check.isOk) {
            console.log(check.errorString)
            invalid_changes_dialog.open(faultText(check.fields, check.errorString))
        } else if (action === SettingsWindowArea.PendingAction.Apply) {
            applyUnsavedChanges()
        } else if (hasUnsavedChanges) {
            apply_unsaved_dialog.open()
        } else {
            popFromStackView()
        }
    }

    // One line per field at fault (its label, and its notice when it has one), then the first line
    // of the check's reason (the layout rule broken, in the window's language).
    function faultText(fields, reason) {
        const lines = []
        for (let f = 0; f < fields.length; ++f) {
            let line = fields[f]
            const rows = QmlBridge.settings.rows
            if (rows.label(fields[f]) !== "") {
                line = qsTranslate("SettingsWindowArea", rows.label(fields[f]))
                if (rows.notice(fields[f]))
                    line += ": " + rows.notice(fields[f])
            }
            lines.push(line)
        }
        if (reason)
            lines.push(reason.split("\n")[0].trim())
        return lines.join("\n")
    }

    // One line per value a save did not store as it was sent: the row's label, the value sent and the
    // value kept.
    function notStoredText(changed) {
        const rows = QmlBridge.settings.rows
        const shown = value => typeof value === "boolean" ? (value ? qsTr("on") : qsTr("off")) : String(value)
        const lines = []
        for (const c of changed) {
            const source = rows.label(c.key)
            const label = source !== "" ? qsTranslate("SettingsWindowArea", source) : c.key
            lines.push(qsTr("%1: %2 not stored, %3 kept").arg(label).arg(shown(c.sent)).arg(shown(c.kept)))
        }
        return lines.join("\n")
    }

    // The rows hold their labels untranslated (SettingChooser translates them), so that a language
    // switch while the screen is open reaches them. The layout and names between them are rows of the
    // row list.
    function fillStatusModels() {
        const S = SettingsWindowArea.SettingType
        const bridge = root.rowsBridge
        const settings = root.rowsSettings
        const statusRows = [
            [QT_TR_NOOP("Connection state"), S.Label, bridge, "connectionState"],
            [QT_TR_NOOP("Active server"), S.Label, bridge, "activeServer"],
            [QT_TR_NOOP("Audio devices state"), S.TextAreaReadOnly, bridge, "audioDevicesState"],
            [QT_TR_NOOP("RTP stream state"), S.Label, bridge, "rtpStreamState"],
            [QT_TR_NOOP("Voice address"), S.Label, bridge, "voiceAddress"]
        ]
        const buildRows = [
            [QT_TR_NOOP("Build release"), S.Label, settings, "buildRelease"],
            [QT_TR_NOOP("Build date"), S.Label, settings, "buildDate"],
            [QT_TR_NOOP("Build full info"), S.TextAreaReadOnly, settings, "buildFullInfo"],
            null
        ]
        for (const [model, rows] of [[settings_status_model, statusRows], [settings_build_model, buildRows]]) {
            for (const r of rows) {
                if (r === null)
                    model.append({ type: S.Spacer, visible: true, settingField: "" })
                else
                    model.append({ label: r[0], enabled: true, visible: true, settingsObject: r[2],
                                   settingField: r[3], type: r[1], settingValidationField: "" })
            }
        }
    }

    Component.onCompleted: {
        fillStatusModels()
        // The row states the screen takes as it opens.
        const rows = QmlBridge.settings.rows
        rows.setCondition("connected", QmlBridge.connectedToServer)
        rows.setCondition("secondNetwork", root.enabledSecondNetwork)
        rows.setCondition("autoGainControl", !QmlBridge.disableAutoGainControl)
        rows.setCondition("audioSources", root.enabledAudioSources)
    }

    ListModel {
        id: settings_status_model
    }
    ListModel {
        id: settings_build_model
    }

    Connections {
        target: QmlBridge
        function onIsSettingsValidChanged() {
            const action = root.pendingAction
            if (action === SettingsWindowArea.PendingAction.None)
                return
            root.pendingAction = SettingsWindowArea.PendingAction.None
            root.act(action)
        }
        function onSettingsSaved(changed) {
            if (!root.saving)
                return
            root.saving = false
            if (changed.length === 0)
                root.popFromStackView()
            else
                not_stored_dialog.open(root.notStoredText(changed))
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Style.backgroundColor

        ColumnLayout {
            anchors.fill: parent

            RowLayout {
                Image {
                    source: "resources/images/SettingsGrey48x48.png"
                    sourceSize.width: 48
                    sourceSize.height: 48
                    Layout.alignment: Qt.AlignVCenter
                }
                Label {
                    text: qsTr("Settings")
                    color: Style.labelColor
                    font.pixelSize: Style.titleLabelPixelSize
                    font.family: Fonts.circleLight.name
                    Layout.alignment: Qt.AlignVCenter
                }
            }

            GridLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                columnSpacing: 10
                rowSpacing: 10
                flow: root.wide ? GridLayout.LeftToRight : GridLayout.TopToBottom
                columns: root.wide ? 3 : 1

                BoundLoader {
                    objectName: "categoryPanel"
                    Layout.alignment: root.wide ? Qt.AlignTop : Qt.AlignHCenter
                    Layout.fillWidth: !root.wide
                    sourceComponent: root.wide ? leftPanel : topPanel
                }

                Rectangle {
                    objectName: "categoryArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: 5
                    color: Style.cellRegularBackgroundColor

                    Flickable {
                        id: flickable
                        objectName: "categoryFlickable"
                        anchors.fill: parent
                        anchors.margins: root.flickableMargins
                        clip: true
                        flickableDirection: Flickable.VerticalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        contentWidth: width
                        contentHeight: categoryLoader.height

                        ScrollBar.vertical: ScrollBar {
                            id: scrollBar
                            policy: flickable.contentHeight > flickable.height ? ScrollBar.AlwaysOn
                                                                               : ScrollBar.AsNeeded
                        }

                        BoundLoader {
                            id: categoryLoader
                            objectName: "categoryLoader"
                            width: flickable.width - scrollBar.width - 10
                            sourceComponent: root.currentCategory === SettingsWindowArea.Category.Status
                                             ? statusCategory
                                             : root.currentCategory === SettingsWindowArea.Category.Network
                                               ? networkCategory : audioCategory
                            // Each category opens at its top, not at the scroll position of the one before.
                            onLoaded: flickable.contentY = 0
                        }
                    }
                }

                Item {
                    Layout.preferredWidth: root.wide ? 100 : 0
                    Layout.preferredHeight: 0
                }
            }

            BoundLoader {
                objectName: "footer"
                Layout.fillWidth: true
                Layout.margins: root.wide ? 20 : 10
                sourceComponent: root.wide ? wideFooter : narrowFooter
            }
        }
    }

    component CategoryButton: Item {
        id: button

        required property int category
        required property string title
        required property string iconName
        required property bool vertical
        readonly property bool current: root.currentCategory === category

        objectName: "category" + iconName
        implicitWidth: vertical ? verticalContent.implicitWidth : horizontalContent.implicitWidth
        implicitHeight: vertical ? verticalContent.implicitHeight : horizontalContent.implicitHeight

        RowLayout {
            id: horizontalContent
            visible: !button.vertical
            anchors.fill: parent

            Item {
                Layout.preferredWidth: 30
            }
            Image {
                source: "resources/images/" + button.iconName + "64x64" + (button.current ? "On" : "Off") + ".png"
                sourceSize.width: 64
                sourceSize.height: 64
                Layout.alignment: Qt.AlignVCenter
            }
            Label {
                objectName: "label"
                text: button.title
                color: button.current ? Style.selectedLabelColor : Style.labelColor
                font.pixelSize: Style.leftSetingsCategoryPixelSize
                font.family: Fonts.circleLight.name
                Layout.alignment: Qt.AlignVCenter
            }
        }
        ColumnLayout {
            id: verticalContent
            visible: button.vertical
            anchors.fill: parent
            spacing: 0

            Image {
                objectName: "icon"
                source: "resources/images/" + button.iconName + "32x32" + (button.current ? "On" : "Off") + ".png"
                sourceSize.width: 32
                sourceSize.height: 32
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "label"
                text: button.title
                color: button.current ? Style.selectedLabelColor : Style.labelColor
                font.pixelSize: Style.topSetingsCategoryPixelSize
                font.family: Fonts.circleLight.name
                Layout.alignment: Qt.AlignHCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.currentCategory = button.category
        }
    }

    Component {
        id: leftPanel

        ColumnLayout {
            objectName: "leftPanel"
            spacing: 30

            Item {
                Layout.preferredWidth: 250
                Layout.preferredHeight: 50
            }
            CategoryButton {
                category: SettingsWindowArea.Category.Status
                title: qsTr("Status")
                iconName: "Status"
                vertical: false
            }
            CategoryButton {
                category: SettingsWindowArea.Category.Network
                title: qsTr("Network")
                iconName: "Network"
                vertical: false
            }
            CategoryButton {
                category: SettingsWindowArea.Category.Audio
                title: qsTr("Audio")
                iconName: "Audio"
                vertical: false
            }
        }
    }

    Component {
        id: topPanel

        RowLayout {
            objectName: "topPanel"
            spacing: 10

            CategoryButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                category: SettingsWindowArea.Category.Status
                title: qsTr("Status")
                iconName: "Status"
                vertical: true
            }
            CategoryButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                category: SettingsWindowArea.Category.Network
                title: qsTr("Network")
                iconName: "Network"
                vertical: true
            }
            CategoryButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                category: SettingsWindowArea.Category.Audio
                title: qsTr("Audio")
                iconName: "Audio"
                vertical: true
            }
        }
    }

    component FooterControl: Item {
        id: control

        required property string title
        required property string iconName
        required property bool vertical
        signal activated()

        implicitWidth: vertical ? verticalLayout.implicitWidth : horizontalLayout.implicitWidth
        implicitHeight: vertical ? verticalLayout.implicitHeight : horizontalLayout.implicitHeight

        ColumnLayout {
            id: verticalLayout
            visible: control.vertical
            anchors.fill: parent

            Image {
                source: "resources/images/" + control.iconName + "48x48.png"
                sourceSize.width: 48
                sourceSize.height: 48
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: control.title
                color: Style.settingTextColor
                font.pixelSize: Style.settingTextPixelSize
                font.family: Fonts.circle.name
                Layout.alignment: Qt.AlignHCenter
            }
        }
        RowLayout {
            id: horizontalLayout
            visible: !control.vertical
            anchors.fill: parent

            Image {
                source: "resources/images/" + control.iconName + "32x32.png"
                sourceSize.width: 32
                sourceSize.height: 32
                Layout.alignment: Qt.AlignVCenter
            }
            Label {
                text: control.title
                color: Style.settingTextColor
                font.pixelSize: Style.settingTextPixelSize
                font.family: Fonts.circle.name
                Layout.alignment: Qt.AlignVCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: control.activated()
        }
    }

    Component {
        id: wideFooter

        // Back stands at the right of its half and Apply at the left of its own: the pair is centred.
        RowLayout {
            spacing: 100

            Item {
                Layout.fillWidth: true
                implicitHeight: wideBack.implicitHeight

                FooterControl {
                    id: wideBack
                    objectName: "backControl"
                    anchors.right: parent.right
                    title: qsTr("Back")
                    iconName: "Back"
                    vertical: true
                    onActivated: root.goBack()
                }
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: wideApply.implicitHeight

                FooterControl {
                    id: wideApply
                    objectName: "applyControl"
                    anchors.left: parent.left
                    title: qsTr("Apply")
                    iconName: "Apply"
                    vertical: true
                    onActivated: root.applyButtonClick()
                }
            }
        }
    }

    Component {
        id: narrowFooter

        RowLayout {
            Item {
                Layout.fillWidth: true
                implicitHeight: narrowBack.implicitHeight

                FooterControl {
                    id: narrowBack
                    objectName: "backControl"
                    anchors.horizontalCenter: parent.horizontalCenter
                    title: qsTr("Back")
                    iconName: "Back"
                    vertical: false
                    onActivated: root.goBack()
                }
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: narrowApply.implicitHeight

                FooterControl {
                    id: narrowApply
                    objectName: "applyControl"
                    anchors.horizontalCenter: parent.horizontalCenter
                    title: qsTr("Apply")
                    iconName: "Apply"
                    vertical: false
                    onActivated: root.applyButtonClick()
                }
            }
        }
    }

    Component {
        id: statusCategory

        Column {
            id: statusColumn
            objectName: "statusCategory"

            readonly property int itemWidth: Math.min(width, 350)

            spacing: 16

            Repeater {
                model: QmlBridge.settings.rows.group("Language")
                delegate: SettingRow {
                    rows: QmlBridge.settings.rows
                    itemWidth: statusColumn.itemWidth
                    chooserSpacing: statusColumn.spacing
                }
            }
            Repeater {
                model: settings_status_model
                delegate: SettingChooser {
                    allDisabled: !QmlBridge.settings.enabled
                    itemWidth: statusColumn.itemWidth
                }
            }
            Repeater {
                model: QmlBridge.settings.rows.group("Status")
                delegate: SettingRow {
                    rows: QmlBridge.settings.rows
                    allDisabled: !QmlBridge.settings.enabled
                    itemWidth: statusColumn.itemWidth
                }
            }
            Repeater {
                model: settings_build_model
                delegate: SettingChooser {
                    allDisabled: !QmlBridge.settings.enabled
                    itemWidth: statusColumn.itemWidth
                }
            }
            Repeater {
                model: QmlBridge.settings.rows.group("Dialer")
                delegate: SettingRow {
                    rows: QmlBridge.settings.rows
                    allDisabled: !QmlBridge.settings.enabled
                    itemWidth: statusColumn.itemWidth
                    chooserSpacing: statusColumn.spacing
                }
            }
            SettingLabel {
                objectName: "licensesLink"
                text: qsTr("Third-party licenses")
                font.underline: true

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: licenses_popup.open()
                }
            }
            SettingLabel {
                objectName: "logsLink"
                text: qsTr("Logs")
                font.underline: true

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.openLogs()
                }
            }
            CommonButton {
                objectName: "changePasswordButton"
                visible: root.passwordProtection
                width: statusColumn.itemWidth
                height: 40
                font.pixelSize: 24
                text: qsTr("Change password")
                onClicked: root.changePasswordRequested(qsTr("Change password"))
            }
        }
    }

    Component {
        id: networkCategory

        Grid {
            id: networkGrid
            objectName: "networkCategory"

            readonly property real cellWidth: (width - (columns - 1) * spacing) / columns
            readonly property int itemWidth: Math.min(cellWidth, 250)

            columns: 2
            spacing: 16
            verticalItemAlignment: Grid.AlignBottom

            Repeater {
                model: QmlBridge.settings.rows.group("Network")
                delegate: SettingRow {
                    rows: QmlBridge.settings.rows
                    allDisabled: !QmlBridge.settings.enabled
                    itemWidth: networkGrid.itemWidth
                }
            }
        }
    }

    Component {
        id: audioCategory

        Column {
            id: audioColumn
            objectName: "audioCategory"

            readonly property int itemWidth: Math.min(width, 250)
            readonly property int chooserWidth: Math.min(width, 500)

            spacing: 16

            SettingLabel {
                text: qsTr("Local audio settings")
                font.pixelSize: 20
            }
            Repeater {
                model: QmlBridge.settings.rows.group("Audio")
                delegate: SettingRow {
                    rows: QmlBridge.settings.rows
                    allDisabled: !QmlBridge.settings.enabled
                    itemWidth: audioColumn.itemWidth
                    chooserWidth: audioColumn.chooserWidth
                }
            }
        }
    }

    ListModel {
        id: licenses_model

        Component.onCompleted: append({
            title: "Qt (" + QmlBridge.qtVersionDetails() + ")",
            licenseTitle: "LGPLv3",
            licenseText: QmlBridge.thirdPartyLicenseLgplV3(),
            sourceUrl: "https://www.qt.io/download-open-source"
        })
    }

    // The frame of the licences and log popups: centred in the window's overlay, modal, closed by
    // Escape or a press outside.
    component SettingsPopup: Popup {
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(root.width, 2 * Style.abonentCellWidth) - 2 * root.flickableMargins
        height: root.height - 2 * root.flickableMargins
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    }

    SettingsPopup {
        id: logs_popup
        objectName: "logsPopup"

        QtCommonUi.DebugLogArea {
            objectName: "debugLogArea"
            anchors.fill: parent
            debugLogger: QmlBridge.debugLogger
            onCloseRequested: logs_popup.close()
        }
    }

    SettingsPopup {
        id: licenses_popup
        objectName: "licensesPopup"

        ColumnLayout {
            anchors.fill: parent

            RowLayout {
                Layout.fillWidth: true

                Label {
                    Layout.fillWidth: true
                    text: qsTr("Third-party licenses")
                    font.pixelSize: Style.settingLabelPixelSize
                }
                Button {
                    objectName: "closeButton"
                    Layout.alignment: Qt.AlignRight
                    text: qsTr("Close")
                    onPressed: licenses_popup.close()
                }
            }

            Flickable {
                id: licensesFlickable
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: licensesColumn.width
                contentHeight: licensesColumn.height

                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: licensesColumn
                    spacing: 10

                    Repeater {
                        model: licenses_model

                        Rectangle {
                            id: licenseEntry

                            required property string title
                            required property string licenseTitle
                            required property string licenseText
                            required property string sourceUrl
                            readonly property int textWidth: licensesFlickable.width - 10

                            objectName: "licenseEntry"
                            width: licensesFlickable.width
                            height: entryColumn.height
                            color: "ghostwhite"
                            border.color: "lightgray"

                            Column {
                                id: entryColumn
                                spacing: 5

                                Text {
                                    objectName: "title"
                                    width: licenseEntry.textWidth
                                    wrapMode: Text.WordWrap
                                    text: licenseEntry.title
                                }
                                Text {
                                    objectName: "licenseToggle"
                                    text: qsTr("License: ") + licenseEntry.licenseTitle
                                          + (license_text.visible ? qsTr(" <hide>") : qsTr(" <show>"))
                                    font.underline: true

                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: license_text.visible = !license_text.visible
                                    }
                                }
                                Text {
                                    id: sourceLink
                                    objectName: "sourceLink"
                                    textFormat: Text.RichText
                                    text: "<a href=\"" + licenseEntry.sourceUrl + "\">" + qsTr("Download source") + "</a>"
                                    onLinkActivated: link => Qt.openUrlExternally(link)

                                    MouseArea {
                                        anchors.fill: parent
                                        acceptedButtons: Qt.NoButton
                                        cursorShape: sourceLink.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    }
                                }
                                TextArea {
                                    id: license_text
                                    objectName: "license_text"
                                    width: licenseEntry.textWidth
                                    visible: false
                                    readOnly: true
                                    textFormat: TextEdit.RichText
                                    wrapMode: TextEdit.WordWrap
                                    text: licenseEntry.licenseText
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The two questions are made on first use: they are most of the cost of opening the screen.
    QtObject {
        id: apply_unsaved_dialog

        property AlertDialog dialog: null

        function open() {
            const self = apply_unsaved_dialog
            if (!self.dialog)
                self.dialog = apply_unsaved_question.createObject(root) as AlertDialog
            self.dialog.open()
        }
    }

    Component {
        id: apply_unsaved_question

        AlertDialog {
            objectName: "applyUnsavedDialog"
            title: qsTr("Warning")
            message: qsTr("Apply unsaved changes?")
            standardButtons: Dialog.Yes | Dialog.No | Dialog.Cancel
            onAccepted: root.applyUnsavedChanges()
            onRejected: {
                root.resetUnsavedChanges()
                root.popFromStackView()
            }
        }
    }

    QtObject {
        id: invalid_changes_dialog

        property AlertDialog dialog: null
        // What is at fault, shown under the question.
        property string details: ""

        function open(details: string) {
            const self = invalid_changes_dialog
            self.details = details
            if (!self.dialog)
                self.dialog = invalid_changes_question.createObject(root) as AlertDialog
            self.dialog.open()
        }
    }

    Component {
        id: invalid_changes_question

        AlertDialog {
            objectName: "invalidChangesDialog"

            readonly property string defaultMessage: qsTr("There are invalid changes, would you like to reset all changes?")
            readonly property string details: invalid_changes_dialog.details

            title: qsTr("Warning")
            message: details ? defaultMessage + "\n\n" + details : defaultMessage
            minWidth: details ? 480 : 350
            minHeight: details ? 240 : 150
            // The reason may name connections the server sent.
            messageTextFormat: Text.PlainText
            standardButtons: Dialog.Yes | Dialog.Cancel
            onAccepted: {
                root.resetUnsavedChanges()
                root.popFromStackView()
            }
        }
    }

    // What a save did not store, under a notice that the rows now show what is stored.
    QtObject {
        id: not_stored_dialog

        property AlertDialog dialog: null
        property string details: ""

        function open(details: string) {
            const self = not_stored_dialog
            self.details = details
            if (!self.dialog)
                self.dialog = not_stored_notice.createObject(root) as AlertDialog
            self.dialog.open()
        }
    }

    Component {
        id: not_stored_notice

        AlertDialog {
            objectName: "notStoredDialog"

            readonly property string defaultMessage:
                qsTr("Not every value was stored as entered. The settings show what is stored.")

            title: qsTr("Warning")
            message: defaultMessage + "\n\n" + not_stored_dialog.details
            minWidth: 480
            minHeight: 240
            messageTextFormat: Text.PlainText
            standardButtons: Dialog.Yes
            yesText: qsTr("OK")
        }
    }
}
