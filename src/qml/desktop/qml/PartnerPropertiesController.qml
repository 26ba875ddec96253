pragma ComponentBehavior: Bound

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
    // Every role the entries show: any change of the row rebuilds them.
    readonly property var shownRoles: hasAbonent ? [abonent.partnerAbonentId, abonent.connectionId, abonent.partnerType,
                                                    abonent.slotName, abonent.partnerDevType, abonent.partnerNetStatus,
                                                    abonent.partnerCaps, abonent.partnerDesktopSystemName,
                                                    abonent.sipStatus, abonent.sipDefaultDestAddr,
                                                    abonent.selfIcomConnState, abonent.partnerIcomConnState]
                                                 : []

    // The entries of the row: the values are the bridge's display texts, asked for now, so they are in
    // the language of the moment. Names are kept untranslated; the area translates them.
    function entries() {
        if (abonent === undefined || abonent === null)
            return []
        const list = []
        const add = (name, value, wide) => list.push({name: name, value: value, wide: wide})
        add(QT_TR_NOOP("ID"), abonentId, false)
        add(QT_TR_NOOP("Partner type"), QmlBridge.abonentTypeToLocalizedQStr(abonent.partnerType), false)
        add(QT_TR_NOOP("Name"), abonent.slotName, true)
        add(QT_TR_NOOP("Self state"), QmlBridge.icomConnectionStateLocalizedQStr(abonent.selfIcomConnState), false)
        add(QT_TR_NOOP("Partner state"), QmlBridge.icomConnectionStateLocalizedQStr(abonent.partnerIcomConnState),
            false)
        add(QT_TR_NOOP("Network status"), QmlBridge.intercomNetworkStatusToLocalizedQStr(abonent.partnerNetStatus),
            false)
        add(QT_TR_NOOP("Control capabilities"), QmlBridge.intercomPartnerCapsToLocalizedQStr(abonent.partnerCaps),
            false)
        add(QT_TR_NOOP("Device type"), QmlBridge.deviceTypeToLocalizedQStr(abonent.partnerDevType), false)
        const D = CrvCommonUi.Enums.DeviceType
        if (abonent.partnerDevType === D.Desktop) {
            add(QT_TR_NOOP("Software client OS"), QmlBridge.systemNameToQstr(abonent.partnerDesktopSystemName), false)
        } else if (abonent.partnerDevType === D.SipProxy) {
            add(QT_TR_NOOP("SIP status"), QmlBridge.sipStatusToLocalizedQStr(abonent.sipStatus), false)
            add(QT_TR_NOOP("SIP default address"), abonent.sipDefaultDestAddr, true)
        }
        return list
    }

    // The same entries change their values in place; other entries replace the list.
    function refreshModel() {
        const list = entries()
        let same = list.length === properties_model.count
        for (let i = 0; same && i < list.length; ++i)
            same = properties_model.get(i).name === list[i].name
        if (!same) {
            properties_model.clear()
            for (const entry of list)
                properties_model.append(entry)
            return
        }
        for (let i = 0; i < list.length; ++i) {
            if (properties_model.get(i).value !== list[i].value)
                properties_model.setProperty(i, "value", list[i].value)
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

    Connections {
        target: CrvCommonUi.EnumConvert
        function onLanguageChanged() {
            root.refreshModel()
        }
    }

    onAbonentChanged: refreshModel()
    onShownRolesChanged: refreshModel()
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
