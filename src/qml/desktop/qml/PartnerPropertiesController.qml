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
        // Names are kept untranslated; the area translates them, so a language switch reaches an open list.
        const add = (name, value, wide) => properties_model.append({name: name, value: value, wide: wide})
        add(QT_TR_NOOP("ID"), abonentId, false)
        add(QT_TR_NOOP("Partner type"), abonentType, false)
        add(QT_TR_NOOP("Name"), abonentName, true)
        add(QT_TR_NOOP("Self state"), selfIcomState, false)
        add(QT_TR_NOOP("Partner state"), partnerIcomState, false)
        add(QT_TR_NOOP("Network status"), abonentNetStatus, false)
        add(QT_TR_NOOP("Control capabilities"), abonentCaps, false)
        add(QT_TR_NOOP("Device type"), abonentDevType, false)
        const D = CrvCommonUi.Enums.DeviceType
        if (abonent.partnerDevType === D.Desktop) {
            add(QT_TR_NOOP("Software client OS"), abonentDesktopSystemName, false)
        } else if (abonent.partnerDevType === D.SipProxy) {
            add(QT_TR_NOOP("SIP status"), abonentSipStatus, false)
            add(QT_TR_NOOP("SIP default address"), abonentSipDefaultDestAddr, true)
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
