pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import desktop.gui

// The modal dialog frame: title strip, content area and up to three standard buttons. The buttons
// are built once, when the instance is complete; a choice closes the frame, then signals. Standard
// texts follow a re-translation; a Yes text given by the user is kept as it was at completion.
Popup {
    id: root

    property int minWidth: 350
    property int minHeight: 150
    property string title: "Title"
    property int standardButtons: Dialog.Yes | Dialog.No
    property color backgroundColor: Style.popupBackgroundColor
    property color borderColor: Style.popupBorderColor
    property string yesText: qsTr("Yes")
    default property alias contents: contentArea.data

    signal accepted()
    signal rejected()
    signal cancelled()

    width: minWidth
    height: minHeight
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose

    onWidthChanged: clampSize()
    onHeightChanged: clampSize()
    Component.onCompleted: {
        clampSize()
        if (standardButtons & Dialog.Yes)
            buttonModel.append({ type: Dialog.Yes, text: yesText === qsTr("Yes") ? "" : yesText })
        if (standardButtons & Dialog.No)
            buttonModel.append({ type: Dialog.No, text: "" })
        if (standardButtons & Dialog.Cancel)
            buttonModel.append({ type: Dialog.Cancel, text: "" })
    }

    function clampSize() {
        if (width < minWidth)
            width = minWidth
        if (height < minHeight)
            height = minHeight
    }

    // A button's text: the one kept at completion, else the standard text in the current language.
    function buttonText(type, kept) {
        if (kept !== "")
            return kept
        return type === Dialog.Yes ? qsTr("Yes") : type === Dialog.No ? qsTr("No") : qsTr("Cancel")
    }

    function choose(type) {
        close()
        if (type === Dialog.Yes)
            accepted()
        else if (type === Dialog.No)
            rejected()
        else if (type === Dialog.Cancel)
            cancelled()
    }

    ListModel {
        id: buttonModel
    }

    background: Rectangle {
        color: root.backgroundColor
        border.width: 1
        border.color: root.borderColor
        radius: 2
    }

    // Into the dialog's own content item, named: children of this file would go to the alias above.
    contentData: ColumnLayout {
        anchors.fill: parent
        spacing: 0

        CommonPopupHeader {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            text: root.title
        }

        Item {
            id: contentArea
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            color: "transparent"

            RowLayout {
                objectName: "footer"
                anchors.fill: parent
                spacing: 3

                Repeater {
                    model: buttonModel

                    CommonButton {
                        // The entry's own roles; a window being torn down may still retranslate its
                        // delegates after the dialog's ids are gone.
                        required property var model
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        Layout.margins: 5
                        Layout.alignment: Qt.AlignCenter
                        text: root ? root.buttonText(model.type, model.text) : ""
                        onClicked: root.choose(model.type)
                    }
                }
            }
        }
    }
}
