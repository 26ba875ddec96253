import QtQuick
import QtQuick.Controls
import desktop.gui
import corvane_common.gui as CrvCommonUi

// The partner information of one abonent cell: builds the name/value entries from the cell's live
// row and shows them in the popup or on the stack view, swapping the two keeps the partner.
Item {
    id: root

    property StackView stackView: null
    property PartnerPropertiesPopup propsPopup: null
    property PartnerPropertiesScreen propsScreen: null
    property var abonent: undefined
    readonly property alias propertiesModel: properties_model
    property bool shouldLoadPopup: true
    property bool popupLoaded: false
    property bool screenLoaded: false
    property bool switchInProgress: false

    readonly property bool hasAbonent: abonent !== undefined && abonent !== null
    readonly property string abonentId: hasAbonent ? (abonent.partnerAbonentId !== "" ? abonent.partnerAbonentId
                                                                                        : abonent.connectionId) : ""
    readonly property string abonentType: hasAbonent ? QmlBridge.abonentTypeToLocalizedQStr(abonent.partnerType) : ""
    readonly property string abonentName: hasAbonent ? abonent.slotName : ""
    readonly property string abonentDevType: hasAbonent ? QmlBridge.deviceTypeToLocalizedQStr(abonent.partnerDevType) : ""
    readonly property string abonentNetStatus: hasAbonent
                                               ? QmlBridge.intercomNetworkStatusToLocalizedQStr(abonent.partnerNetStatus) : ""
    readonly property string abonentCaps: hasAbonent ? QmlBridge.intercomPartnerCapsToLocalizedQStr(abonent.partnerCaps) : ""
    readonly property string abonentDesktopSystemName: hasAbonent
                                                       ? QmlBridge.systemNameToQstr(abonent.partnerDesktopSystemName) : ""
    readonly property string abonentSipStatus: hasAbonent ? QmlBridge.sipStatusToLocalizedQStr(abonent.sipStatus) : ""
    readonly property string abonentSipDefaultDestAddr: hasAbonent ? abonent.sipDefaultDestAddr : ""
    readonly property string selfIcomState: hasAbonent
                                            ? QmlBridge.icomConnectionStateLocalizedQStr(abonent.selfIcomConnState) : ""
    readonly property string partnerIcomState: hasAbonent
                                               ? QmlBridge.icomConnectionStateLocalizedQStr(abonent.partnerIcomConnState) : ""

    function refreshModel() {
        properties_model.clear()
        // The display strings may not have followed a new abonent yet; their own changes rebuild again.
        if (abonent === undefined || abonent === null)
            return
        const add = (name, value, wide) => properties_model.append({name: name, value: value, wide: wide})
        add(qsTr("ID"), abonentId, false)
        add(qsTr("Partner type"), abonentType, false)
        add(qsTr("Name"), abonentName, true)
        add(qsTr("Self state"), selfIcomState, false)
        add(qsTr("Partner state"), partnerIcomState, false)
        add(qsTr("Network status"), abonentNetStatus, false)
        add(qsTr("Control capabilities"), abonentCaps, false)
        add(qsTr("Device type"), abonentDevType, false)
        const D = CrvCommonUi.Enums.DeviceType
        if (abonent.partnerDevType === D.Desktop) {
            add(qsTr("Software client OS"), abonentDesktopSystemName, false)
        } else if (abonent.partnerDevType === D.SipProxy) {
            add(qsTr("SIP status"), abonentSipStatus, false)
            add(qsTr("SIP default address"), abonentSipDefaultDestAddr, true)
        }
    }

    function checkResetAbonent() {
        if (!switchInProgress && !popupLoaded && !screenLoaded)
            abonent = undefined
    }

    function loadPopup() {
        if (!propsPopup)
            return
        propsPopup.open()
        popupLoaded = true
    }

    function loadScreen() {
        if (!stackView || !propsScreen)
            return
        stackView.push(propsScreen)
        screenLoaded = true
    }

    function showControl() {
        if (shouldLoadPopup)
            loadPopup()
        else
            loadScreen()
    }

    ListModel {
        id: properties_model
    }

    onAbonentChanged: refreshModel()
    onAbonentIdChanged: refreshModel()
    onAbonentTypeChanged: refreshModel()
    onAbonentNameChanged: refreshModel()
    onAbonentDevTypeChanged: refreshModel()
    onAbonentNetStatusChanged: refreshModel()
    onAbonentCapsChanged: refreshModel()
    onAbonentDesktopSystemNameChanged: refreshModel()
    onAbonentSipStatusChanged: refreshModel()
    onAbonentSipDefaultDestAddrChanged: refreshModel()
    onSelfIcomStateChanged: refreshModel()
    onPartnerIcomStateChanged: refreshModel()
    onPopupLoadedChanged: checkResetAbonent()
    onScreenLoadedChanged: checkResetAbonent()

    onShouldLoadPopupChanged: {
        if (!popupLoaded && !screenLoaded)
            return
        if (shouldLoadPopup) {
            if (popupLoaded)
                return
            switchInProgress = true
            stackView.pop()
            loadPopup()
            switchInProgress = false
        } else {
            if (screenLoaded)
                return
            switchInProgress = true
            propsPopup.close()
            loadScreen()
            switchInProgress = false
        }
    }
}
