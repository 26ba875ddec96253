import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: window_component

        // Stands in for the root window: records the taskbar alerts the area asks for.
        Window {
            id: test_window
            property var alerts: []
            readonly property Item area: stack_view.currentItem
            readonly property StackView stack: stack_view
            function alert(msec) {
                alerts = alerts.concat([msec])
            }
            width: 1200
            height: 800
            visible: true
            color: DesktopUi.Style.backgroundColor

            StackView {
                id: stack_view
                anchors.fill: parent
                initialItem: DesktopUi.ApplicationWindowArea {
                    stackView: stack_view
                }
            }
        }
    }

    Component {
        id: root_window_component
        DesktopUi.DesktopApplication {}
    }

    // The root window at its first frame: the first cell's place and size in the window.
    Component {
        id: watched_root_component
        DesktopUi.DesktopApplication {
            id: watched
            property var atFirstFrame: null
            function find(item, name) {
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = find(item.children[i], name)
                    if (found)
                        return found
                }
                return null
            }
            onFrameSwapped: {
                if (atFirstFrame !== null)
                    return
                const view = find(watched.contentItem, "gridView")
                const cell = view ? view.itemAtCell(Qt.point(0, 0)) : null
                atFirstFrame = cell ? cell.mapToItem(null, 0, 0, cell.width, cell.height) : Qt.rect(0, 0, 0, 0)
                TestKit.saveWindowScreenshot(watched, "main_window_first_frame")
            }
        }
    }

    Component {
        id: settings_component
        DesktopUi.SettingsWindowArea {}
    }

    CrvTestCase {
        id: test_case
        name: "MainWindow"

        property int nextMsgId: 100

        function conv(id, slot, extra) {
            const c = {
                ConnectionId: id,
                PartnerInfo: {Ref: {Type: "Abonent", Id: "p-" + id}, Name: "Name " + id, CellType: "Regular"},
                PartnerStatus: "NetConnected",
                SelfIntercomState: {ConnectState: "Off", OperationMode: "OffListenDialog",
                                    StateControlMode: "Classic"},
                PartnerIntercomState: {ConnectState: "Off", OperationMode: "Any"},
                PageSlot: {SlotType: "Slot", Slots: [slot]}
            }
            for (const key in extra)
                c[key] = extra[key]
            return c
        }

        function partnerInfo(id, extra) {
            const p = {Ref: {Type: "Abonent", Id: "p-" + id}, Name: "Name " + id, CellType: "Regular"}
            for (const key in extra)
                p[key] = extra[key]
            return p
        }

        function sendList(list) {
            verify(server.send(JSON.stringify({msg: "conversations-list", msg_id: nextMsgId++, Conversations: list})))
        }

        function sendUpdate(list) {
            verify(server.send(JSON.stringify({msg: "conversations-list-update", msg_id: nextMsgId++,
                                               Conversations: list, DeletedConversations: []})))
        }

        function grid(w) {
            return findChild(w.area, "gridView")
        }

        function viewport(w) {
            return findChild(w.area, "gridViewport")
        }

        function cellAt(w, slot) {
            const view = grid(w)
            return view.itemAtCell(Qt.point(slot % view.columns, Math.floor(slot / view.columns)))
        }

        // A window over the standard list: slots 0, 2 (PreAssigned) and 5 filled on 4 x 3.
        function makeWindow(list) {
            sendList(list !== undefined ? list : standardList())
            const w = createTemporaryObject(window_component, null)
            verify(w)
            tryCompare(w, "visible", true)
            const expected = list !== undefined ? list : standardList()
            const last = expected.length > 0 ? expected[expected.length - 1].PageSlot.Slots[0] : -1
            // The last slot may lie out of view, where no cell is made: its row tells.
            if (last >= 0)
                tryVerify(function () {
                    const r = DesktopUi.AbonentsTableModel.slotRow(last)
                    return r.initialized && r.connectionId === expected[expected.length - 1].ConnectionId
                })
            tryVerify(function () { return cellAt(w, 0) !== null }, 5000, "the first cell")
            waitForRendering(w.contentItem)
            return w
        }

        // The slots whose cells the viewport shows, from the grid's geometry alone.
        function slotsInView(w) {
            const view = grid(w)
            const port = viewport(w)
            const left = (port.contentWidth - view.gridContentWidth) / 2
            const slots = []
            for (let row = 0; row < view.rows; ++row)
                for (let column = 0; column < view.columns; ++column) {
                    const x = left + column * port.cellWidth
                    const y = row * port.cellHeight
                    if (x + port.cellWidth > port.contentX && x < port.contentX + port.width
                            && y + port.cellHeight > port.contentY && y < port.contentY + port.height)
                        slots.push(row * view.columns + column)
                }
            return slots
        }

        // Every cell the view holds, shown or kept for reuse.
        function madeCells(w) {
            const cells = []
            const children = grid(w).contentItem.children
            for (let i = 0; i < children.length; ++i)
                if (children[i].slotName !== undefined)
                    cells.push(children[i])
            return cells
        }

        function standardList() {
            return [conv("a", 0), conv("b", 2, {PartnerInfo: partnerInfo("b", {CellType: "PreAssigned"})}),
                    conv("c", 5)]
        }

        // Waits until the server has received count messages of that name since the mark.
        function waitReceived(name, count) {
            tryVerify(function () { return server.received(name).length >= count }, 10000, name)
            compare(server.received(name).length, count)
        }

        function actions(text) {
            return JSON.parse(text).Actions
        }

        function initTestCase() {
            tryVerify(function () { return server.loggedIn() }, 20000, "login at the fake server")
        }

        function setUp() {
            TestKit.bridge.settings.rows.setValue("abonentCellWidth", 350)
            TestKit.bridge.settings.rows.setValue("abonentCellHeight", 150)
            TestKit.bridge.settings.rows.setValue("useAboCellAsButton", false)
            TestKit.bridge.outputMuted = false
            TestKit.bridge.inputMuted = false
            server.setLayout(4, 3)
            server.mark()
        }

        function test_grid_shows_the_servers_list() {
            const w = makeWindow()
            for (const slot of [0, 2, 5]) {
                const cell = cellAt(w, slot)
                verify(cell.initialized)
                compare(findChild(cell, "slotLabel").text, String(slot + 1))
                compare(findChild(cell, "nameLabel").font.capitalization, Font.AllUppercase)
                compare(findChild(cell, "nameLabel").text, "Name " + ["a", "", "b", "", "", "c"][slot])
            }
            compare(findChild(cellAt(w, 0), "cellRect").color, Qt.rgba(68 / 255, 68 / 255, 68 / 255, 1))
            compare(findChild(cellAt(w, 2), "cellRect").color, Qt.rgba(87 / 255, 64 / 255, 64 / 255, 1))
            for (const slot of [1, 3, 4, 6, 11]) {
                const empty = cellAt(w, slot)
                verify(!empty.initialized)
                compare(findChild(empty, "slotLabel").text, String(slot + 1))
                compare(findChild(empty, "cellRect"), null)
            }
            // A name from the server is plain text, never markup.
            sendUpdate([conv("c", 5, {PartnerInfo: partnerInfo("c", {Name: "<b>bold</b>"})})])
            tryCompare(findChild(cellAt(w, 5), "nameLabel"), "text", "<b>bold</b>")
            compare(findChild(cellAt(w, 5), "nameLabel").textFormat, Text.PlainText)
        }

        function test_grid_geometry_follows_the_layout_and_the_cell_size() {
            server.setLayout(3, 4)
            const w = makeWindow([conv("a", 0)])
            const view = grid(w)
            tryCompare(view, "columns", 3)
            tryCompare(view, "rows", 4)
            const port = viewport(w)
            compare(port.contentWidth, Math.max(1058, port.width))
            compare(port.contentHeight, 608)
            compare(view.gridContentWidth, 1058)

            // A cell is never wider than the viewport.
            TestKit.bridge.settings.rows.setValue("abonentCellWidth", 500)
            w.width = 420 + 16
            tryCompare(port, "width", 420)
            compare(port.cellWidth, 420)
            tryCompare(cellAt(w, 0), "width", 420)
            w.width = 600 + 16
            tryCompare(port, "cellWidth", 500)
            tryCompare(cellAt(w, 0), "width", 500)

            // The header item (logo) shows from 630 px of viewport on; the free channel always.
            const header = findChild(w.area, "headerItem")
            w.width = 629 + 16
            tryCompare(port, "width", 629)
            compare(header.visible, false)
            verify(findChild(w.area, "freeChannel").visible)
            w.width = 630 + 16
            tryCompare(port, "width", 630)
            compare(header.visible, true)
        }

        // The default window (1200 x 800, 350 px cells) does not hold the fourth column: a scroll bar
        // says so and reaches it, and one appears below when the rows do not fit either; a grid that
        // fits has none.
        function test_a_grid_larger_than_the_viewport_shows_its_scroll_bars_data() {
            return [
                { tag: "4x3 default", columns: 4, rows: 3, horizontal: true, vertical: false },
                { tag: "4x5", columns: 4, rows: 5, horizontal: true, vertical: true },
                { tag: "3x3", columns: 3, rows: 3, horizontal: false, vertical: false },
                { tag: "2x6", columns: 2, rows: 6, horizontal: false, vertical: true }
            ]
        }
        function test_a_grid_larger_than_the_viewport_shows_its_scroll_bars(data) {
            server.setLayout(data.columns, data.rows)
            const w = makeWindow([conv("a", 0), conv("z", data.columns * data.rows - 1)])
            const view = grid(w)
            tryCompare(view, "columns", data.columns)
            tryCompare(view, "rows", data.rows)
            const port = viewport(w)
            const across = findChild(port, "gridHorizontalScrollBar")
            const down = findChild(port, "gridVerticalScrollBar")
            tryCompare(across, "visible", data.horizontal)
            compare(down.visible, data.vertical)
            if (data.horizontal)
                verify(across.size < 1)
            // Scrolled to its end, the last cell stands whole in the viewport, clear of the scroll bars.
            port.contentX = port.contentWidth + port.rightMargin - port.width
            port.contentY = port.contentHeight + port.bottomMargin - port.height
            waitForRendering(w.contentItem)
            const last = cellAt(w, data.columns * data.rows - 1)
            const corner = last.mapToItem(port, last.width - DesktopUi.Style.gridCellSpacing,
                                        last.height - DesktopUi.Style.gridCellSpacing)
            const clearWidth = port.width - (down.visible ? down.width : 0)
            const clearHeight = port.height - (across.visible ? across.height : 0)
            verify(corner.x <= clearWidth, "right edge " + corner.x + " of " + clearWidth)
            verify(corner.y <= clearHeight, "bottom edge " + corner.y + " of " + clearHeight)
            if (data.tag === "4x3 default")
                verify(TestKit.saveWindowScreenshot(w, "main_window_fourth_column") !== "")
        }

        function test_presses_reach_the_server() {
            const w = makeWindow()
            mouseClick(findChild(cellAt(w, 0), "listenButton"))
            waitReceived("intercom-gui-actions", 1)
            const a = actions(server.received("intercom-gui-actions")[0])
            compare(a.length, 1)
            compare(a[0].SelfState, "Listen")
            compare(a[0].ConnectionId, "a")

            // A PreAssigned cell sends nothing; a body click only with useAboCellAsButton.
            server.mark()
            mouseClick(findChild(cellAt(w, 2), "listenButton"))
            mouseClick(findChild(cellAt(w, 2), "speakButton"))
            mouseClick(findChild(cellAt(w, 5), "cellRect"), 100, 20)
            TestKit.bridge.settings.rows.setValue("useAboCellAsButton", true)
            mouseClick(findChild(cellAt(w, 5), "cellRect"), 100, 20)
            waitReceived("intercom-gui-actions", 1)
            const speak = actions(server.received("intercom-gui-actions")[0])
            compare(speak[0].ConnectionId, "c")
            verify(["Speak", "Dialog"].indexOf(speak[0].SelfState) >= 0, speak[0].SelfState)
        }

        function holdAndDrag(w, cell, points) {
            const rect = findChild(cell, "cellRect")
            const start = rect.mapToItem(w.contentItem, 100, 40)
            mousePress(w.contentItem, start.x, start.y)
            tryCompare(grid(w), "holdingCell", true, 5000, "press and hold")
            let x = start.x
            let y = start.y
            for (const p of points) {
                const steps = 8
                for (let i = 1; i <= steps; ++i)
                    mouseMove(w.contentItem, x + (p.x - x) * i / steps, y + (p.y - y) * i / steps, -1, Qt.LeftButton)
                x = p.x
                y = p.y
            }
            return rect
        }

        function test_a_held_cell_dropped_on_an_empty_slot_moves_there() {
            const w = makeWindow()
            w.width = 1440
            tryVerify(function () { return viewport(w).width >= grid(w).gridContentWidth })
            const target = findChild(cellAt(w, 7), "content")
            const drop = target.mapToItem(w.contentItem, target.width / 2, target.height / 2)
            const rect = holdAndDrag(w, cellAt(w, 0), [drop])
            compare(rect.border.color, Qt.color("red"))
            compare(grid(w).draggedSlot, 0)
            compare(findChild(cellAt(w, 0), "placeholder").color, Qt.darker(DesktopUi.Style.cellRegularBackgroundColor))
            // The drop areas learn of the move from a posted event.
            tryCompare(findChild(cellAt(w, 7), "placeholder"), "color",
                       Qt.lighter(DesktopUi.Style.cellRegularBackgroundColor, 1.5))
            compare(findChild(cellAt(w, 7), "placeholder").border.width, 3)
            mouseRelease(w.contentItem, drop.x, drop.y)
            compare(grid(w).draggedSlot, undefined)
            waitReceived("intercom-gui-actions", 1)
            const a = actions(server.received("intercom-gui-actions")[0])
            compare(a.length, 1)
            compare(a[0].Slot.Slots, [7])
            // The cell waits for the server: it is back in its slot.
            compare(rect.parent.parent, findChild(cellAt(w, 0), "filled"))

            // A drop outside the grid moves nothing.
            server.mark()
            const header = findChild(w.area, "header")
            const outside = header.mapToItem(w.contentItem, 200, 40)
            holdAndDrag(w, cellAt(w, 0), [outside])
            mouseRelease(w.contentItem, outside.x, outside.y)
            compare(grid(w).draggedSlot, undefined)
            // A later request shows that nothing went before it.
            mouseClick(findChild(cellAt(w, 5), "listenButton"))
            waitReceived("intercom-gui-actions", 1)
            compare(actions(server.received("intercom-gui-actions")[0])[0].ConnectionId, "c")
        }

        function test_dragging_near_the_edge_scrolls_until_the_end() {
            const w = makeWindow()
            const port = viewport(w)
            verify(port.contentWidth > port.width)
            const edge = port.mapToItem(w.contentItem, port.width - 20, port.height / 3)
            holdAndDrag(w, cellAt(w, 0), [edge])
            tryCompare(port, "contentX", port.contentWidth - port.width, 10000)
            compare(port.contentY, 0)  // the grid is lower than the viewport
            mouseRelease(w.contentItem, edge.x, edge.y)
            compare(port.enabled_drag_scroll, false)
        }

        function test_a_partner_speaking_unanswered_flashes_and_asks_for_attention() {
            const w = makeWindow()
            sendUpdate([conv("a", 0, {PartnerIntercomState: {ConnectState: "Speak", OperationMode: "Any"}})])
            const cell = cellAt(w, 0)
            tryCompare(cell, "missing_call", true)
            compare(w.area.callingAbonents, ["p-a"])
            const timer = findChild(w.area, "flashTimer")
            compare(timer.interval, 500)
            const listen = findChild(cell, "listenButton")
            const rect = findChild(cell, "cellRect")
            for (let i = 0; i < 3; ++i) {
                const phase = timer.lightenUp
                tryVerify(function () { return timer.lightenUp !== phase }, 2000)
                const lit = timer.lightenUp
                verify(String(listen.source).endsWith(lit ? "56x56ListenON.png" : "56x56ListenOFF.png"), listen.source)
                compare(rect.border.width, lit ? 3 : 0)
                compare(rect.border.color, Qt.color("white"))
            }
            TestKit.saveWindowScreenshot(w, "main_window_calling")

            const before = w.alerts.length
            w.showMinimized()
            tryVerify(function () { return w.alerts.length > before }, 5000, "alert when minimised")
            compare(w.alerts[w.alerts.length - 1], 0)
            w.showNormal()

            sendUpdate([conv("a", 0, {PartnerIntercomState: {ConnectState: "Off", OperationMode: "Any"}})])
            tryCompare(cell, "missing_call", false)
            compare(w.area.callingAbonents, [])
        }

        function test_ctrl_shows_the_allowed_gain_sliders_and_a_rested_change_is_sent_once() {
            const w = makeWindow()
            w.requestActivate()
            tryCompare(w, "active", true)
            w.area.forceActiveFocus()
            const cell = cellAt(w, 0)
            compare(findChild(cell, "outGainSlider"), null)  // made when first allowed
            keyClick(Qt.Key_Control)
            tryVerify(function () { return findChild(cell, "outGainSlider") !== null })
            const out = findChild(cell, "outGainSlider")
            tryCompare(out, "visible", true)
            compare(findChild(cell, "inGainSlider"), null)  // the bridge allows only the speaker gain

            mouseMove(out, out.width / 2, out.height / 2)
            tryCompare(out, "hovered", true)
            mouseClick(out, out.width / 2, 4)
            verify(out.value > 0)
            const changed = Date.now()
            tryVerify(function () { return server.received("intercom-gui-actions").length === 1 }, 5000)
            verify(Date.now() - changed >= 1400, "sent only after the change rested")
            const a = actions(server.received("intercom-gui-actions")[0])
            compare(a[0].AbonentOutGain, out.value)
            wait(out.applyDelay + 200)
            compare(server.received("intercom-gui-actions").length, 1)

            keyClick(Qt.Key_Control)
            tryCompare(out, "visible", false)
        }

        function test_cell_menu_entries_reach_the_server() {
            const list = [conv("a", 0, {
                PartnerInfo: partnerInfo("a", {DevType: "SipProxy"}),
                SipNumbers: [{Number: "sip:100@pbx", IsDefault: true}],
                SipAbonent: {AbonentId: "sip-a", Status: "Online"}
            })]
            const w = makeWindow(list)
            const cell = cellAt(w, 0)
            tryCompare(cell, "sipStatus", CrvCommonUi.Enums.SipStatus.Online)
            mouseMove(findChild(cell, "cellRect"), 100, 20)
            const button = findChild(cell, "settingsButton")
            tryCompare(button, "visible", true)
            mouseClick(button)
            const menu = findChild(cell, "settingsMenu")
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
            compare(menu.itemAt(0).text, "Call default SIP abonent: sip:100@pbx")
            verify(menu.itemAt(0).visible)
            compare(menu.itemAt(2).text, "Off partner")
            mouseClick(menu.itemAt(0))
            tryCompare(menu, "opened", false)
            waitReceived("req-make-sip-call", 1)

            mouseClick(button)
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
            mouseClick(menu.itemAt(2))
            waitReceived("off-partners-request", 1)
            verify(server.received("off-partners-request")[0].indexOf("p-a") >= 0)
        }

        function test_properties_from_the_cell_menu_follow_the_row() {
            const list = [conv("a", 0, {
                PartnerInfo: partnerInfo("a", {DevType: "SipProxy"}),
                SipNumbers: [{Number: "sip:100@pbx", IsDefault: true}],
                SipAbonent: {AbonentId: "sip-a", Status: "Online"}
            }), conv("c", 5)]
            const w = makeWindow(list)
            const cell = cellAt(w, 0)
            tryCompare(cell, "sipStatus", CrvCommonUi.Enums.SipStatus.Online)
            mouseMove(findChild(cell, "cellRect"), 100, 20)
            const button = findChild(cell, "settingsButton")
            tryCompare(button, "visible", true)
            mouseClick(button)
            const menu = findChild(cell, "settingsMenu")
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
            compare(menu.itemAt(3).text, "Properties...")
            mouseClick(menu.itemAt(3))
            const popup = findChild(w.area, "partnerPropertiesPopup")
            const controller = findChild(w.area, "partnerProperties")
            tryCompare(popup, "opened", true)
            const model = controller.propertiesModel
            compare(model.count, 10)
            compare(model.get(0).value, "p-a")
            compare(model.get(9).name, "SIP default address")
            compare(model.get(9).value, "sip:100@pbx")
            const connected = model.get(5).value

            // The server reports the partner gone from the network: the open list follows.
            sendUpdate([conv("a", 0, {
                PartnerInfo: partnerInfo("a", {DevType: "SipProxy"}), PartnerStatus: "NetDisconnected",
                SipNumbers: [{Number: "sip:100@pbx", IsDefault: true}],
                SipAbonent: {AbonentId: "sip-a", Status: "Online"}
            })])
            tryVerify(function () { return model.count === 10 && model.get(5).value !== connected }, 5000)
            verify(popup.opened)

            mouseClick(findChild(popup.contentItem, "closeButton"))
            tryCompare(popup, "visible", false)
            compare(model.count, 0)

            const other = cellAt(w, 5)
            mouseMove(findChild(other, "cellRect"), 100, 20)
            const other_button = findChild(other, "settingsButton")
            tryCompare(other_button, "visible", true)
            mouseClick(other_button)
            const other_menu = findChild(other, "settingsMenu")
            tryCompare(other_menu, "opened", true)
            waitForItemPolished(other_menu.contentItem)
            mouseClick(other_menu.itemAt(3))
            tryCompare(popup, "opened", true)
            compare(model.count, 8)
            compare(model.get(0).value, "p-c")
            mouseClick(findChild(popup.contentItem, "closeButton"))
            tryCompare(popup, "visible", false)
        }

        function test_menu_in_russian() {
            verify(TestKit.setLanguage("ru_RU") >= 1)
            const w = makeWindow()
            const cell = cellAt(w, 0)
            mouseMove(findChild(cell, "cellRect"), 100, 20)
            const button = findChild(cell, "settingsButton")
            tryCompare(button, "visible", true)
            mouseClick(button)
            const menu = findChild(cell, "settingsMenu")
            tryCompare(menu, "opened", true)
            compare(menu.itemAt(3).text, "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430...")
            compare(menu.itemAt(2).text, "\u041e\u0442\u043a\u043b\u044e\u0447\u0438\u0442\u044c "
                    + "\u0441\u043e\u0431\u0435\u0441\u0435\u0434\u043d\u0438\u043a\u0430")
            TestKit.setLanguage("en_US")
            compare(menu.itemAt(3).text, "Properties...")
        }

        function test_lamp_follows_the_bridge() {
            const w = makeWindow()
            const lamp = findChild(w.area, "lamp")
            TestKit.bridge.setConnectedToServer(true)
            TestKit.bridge.setEnabled(true)
            TestKit.bridge.setAbonentEnabled(true)
            TestKit.bridge.setRtpInputStreamActive(true)
            compare(lamp.color, Qt.rgba(70 / 255, 219 / 255, 0, 1))
            TestKit.bridge.setRtpInputStreamActive(false)
            compare(lamp.color, Qt.rgba(1, 184 / 255, 0, 1))
            TestKit.bridge.setRtpInputStreamActive(true)
            TestKit.bridge.setConnectedToServer(false)
            compare(lamp.color, Qt.rgba(1, 81 / 255, 81 / 255, 1))
        }

        function test_footer_form_follows_the_width() {
            const w = makeWindow()
            const port = viewport(w)
            w.width = 749 + 16
            tryCompare(port, "width", 749)
            verify(findChild(w.area, "compactFooter"))
            compare(findChild(w.area, "wideFooter"), null)
            compare(findChild(w.area, "outputGainSlider"), null)
            verify(findChild(w.area, "homeButton"))
            w.width = 750 + 16
            tryCompare(port, "width", 750)
            verify(findChild(w.area, "wideFooter"))
            compare(findChild(w.area, "compactFooter"), null)
            compare(findChild(w.area, "audioBlock").width, 210)
        }

        function typeInto(field, text) {
            mouseClick(field)
            tryCompare(field, "activeFocus", true)
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const ch of text)
                keyClick(ch)
            keyClick(Qt.Key_Return)
        }

        function test_cell_size_editor_clamps_on_return() {
            const w = makeWindow()
            const editor = findChild(w.area, "cellSizeEditor")
            compare(editor.visible, false)
            mouseClick(findChild(findChild(w.area, "resizeButton"), "icon"))
            tryCompare(editor, "visible", true)
            const height = findChild(editor, "cellHeightField")
            const width = findChild(editor, "cellWidthField")
            compare(height.text, "150")
            typeInto(height, "99")
            compare(TestKit.bridge.settings.rows.value("abonentCellHeight"), 120)
            compare(height.text, "120")
            tryCompare(cellAt(w, 0), "height", 120)
            typeInto(width, "")
            compare(TestKit.bridge.settings.rows.value("abonentCellWidth"), 210)
            compare(width.text, "210")
            typeInto(width, "480")
            compare(TestKit.bridge.settings.rows.value("abonentCellWidth"), 480)
            tryCompare(cellAt(w, 0), "width", 480)
        }

        function test_home_button_and_own_audio_buttons() {
            const w = makeWindow()
            const home = findChild(w.area, "homeButton")
            verify(String(home.source).endsWith("Home56x56Disabled.png"))
            const port = viewport(w)
            port.contentX = 100
            verify(String(home.source).endsWith("Home56x56.png"))
            mouseClick(home)
            compare(port.contentX, 0)
            verify(String(home.source).endsWith("Home56x56Disabled.png"))

            const speaker = findChild(w.area, "speakerButton")
            const mic = findChild(w.area, "microphoneButton")
            mouseClick(speaker)
            compare(TestKit.bridge.outputMuted, true)
            verify(/56x56DisableSpeaker(Hover)?\.png$/.test(speaker.source), speaker.source)
            mouseClick(mic)
            compare(TestKit.bridge.inputMuted, true)
            verify(/56x56Mute(Hover)?\.png$/.test(mic.source), mic.source)
            mouseClick(speaker)
            mouseClick(mic)
            compare(TestKit.bridge.outputMuted, false)
            compare(TestKit.bridge.inputMuted, false)
        }

        function test_own_gain_sliders_send_one_setup_each() {
            const w = makeWindow()
            for (const c of [{name: "outputGainSlider", key: "gain-out-0", top: 12},
                             {name: "inputGainSlider", key: "gain-in-0", top: 6}]) {
                server.mark()
                const slider = findChild(w.area, c.name)
                compare(slider.from, -c.top)
                compare(slider.to, c.top)
                mouseMove(slider, slider.width / 2, slider.height / 2)
                tryCompare(slider, "hovered", true)
                mouseClick(slider, slider.width / 2, 6)
                verify(slider.value > 0)
                waitReceived("setup", 1)
                compare(JSON.parse(server.received("setup")[0])[c.key], slider.value)
                wait(slider.applyDelay + 200)
                compare(server.received("setup").length, 1)
                mouseMove(w.contentItem, 1, 1)
            }
        }

        function test_free_channel_shows_the_placeholder() {
            const w = makeWindow()
            const fc = findChild(w.area, "freeChannel")
            const name = findChild(fc, "nameLabel")
            compare(fc.slotName, "Reply")
            compare(name.font.capitalization, Font.AllUppercase)
            compare(fc.connectionId, "")
        }

        // The partner of a slot speaks to the operator and stops: it becomes the free channel's current entry.
        function speakAndStop(w, id, slot, extra) {
            const speaking = {PartnerIntercomState: {ConnectState: "Speak", OperationMode: "Any"}}
            const silent = {PartnerIntercomState: {ConnectState: "Off", OperationMode: "Any"}}
            for (const key in extra) {
                speaking[key] = extra[key]
                silent[key] = extra[key]
            }
            sendUpdate([conv(id, slot, speaking)])
            tryCompare(cellAt(w, slot), "missing_call", true)
            sendUpdate([conv(id, slot, silent)])
            tryCompare(findChild(w.area, "freeChannel"), "slotName", "Name " + id)
        }

        function test_free_channel_follows_partners_who_stopped_speaking() {
            const w = makeWindow()
            const fc = findChild(w.area, "freeChannel")
            compare(fc.slotName, "Reply")
            speakAndStop(w, "a", 0)
            compare(fc.connectionId, "a")
            compare(findChild(fc, "nameLabel").color, DesktopUi.Style.cellSilentAbonentNameColor)
            speakAndStop(w, "c", 5)
            mouseClick(findChild(findChild(fc, "leftArrow"), "icon"))
            tryCompare(fc, "slotName", "Name a")
            mouseClick(findChild(findChild(fc, "rightArrow"), "icon"))
            tryCompare(fc, "slotName", "Name c")

            mouseClick(findChild(fc, "listenButton"))
            waitReceived("intercom-gui-actions", 1)
            const a = actions(server.received("intercom-gui-actions")[0])
            compare(a[0].ConnectionId, "c")
            compare(a[0].SelfState, "Listen")

            // A PreAssigned free-channel abonent ignores both buttons: only the later request arrives.
            speakAndStop(w, "b", 2, {PartnerInfo: partnerInfo("b", {CellType: "PreAssigned"})})
            server.mark()
            mouseClick(findChild(fc, "listenButton"))
            mouseClick(findChild(fc, "talkButton"))
            mouseClick(findChild(cellAt(w, 0), "listenButton"))
            waitReceived("intercom-gui-actions", 1)
            compare(actions(server.received("intercom-gui-actions")[0])[0].ConnectionId, "a")
        }

        function test_a_cell_dropped_on_its_own_slot_moves_nothing() {
            const w = makeWindow()
            const own = findChild(cellAt(w, 5), "content")
            const start = own.mapToItem(w.contentItem, 100, 40)
            // Away and back, so the drag is active when it ends over its own slot.
            const rect = holdAndDrag(w, cellAt(w, 5), [Qt.point(start.x + 60, start.y + 30),
                                                       Qt.point(start.x + 10, start.y + 5)])
            compare(rect.border.color, Qt.color("red"))
            tryVerify(function () { return rect.Drag.target && rect.Drag.target.cellRoot.slotNumber === 5 })
            mouseRelease(w.contentItem, start.x + 10, start.y + 5)
            compare(grid(w).draggedSlot, undefined)
            // The bridge has nothing to move: a later request is the only one to arrive.
            mouseClick(findChild(cellAt(w, 0), "listenButton"))
            waitReceived("intercom-gui-actions", 1)
            compare(actions(server.received("intercom-gui-actions")[0])[0].ConnectionId, "a")
        }

        // 200 abonents, or 199 with a free slot.
        function largeLayout(free) {
            server.setLayout(4, 50)
            const list = []
            for (let slot = 0; slot < 200; ++slot)
                if (slot !== free)
                    list.push(conv("n" + slot, slot))
            sendList(list)
            const w = createTemporaryObject(window_component, null)
            verify(w)
            tryCompare(w, "visible", true)
            tryCompare(grid(w), "rows", 50)
            tryVerify(function () {
                const c = cellAt(w, 1)
                return c && c.initialized && c.slotName === "Name n1"
            })
            waitForRendering(w.contentItem)
            return w
        }

        function openProperties(w, slot) {
            const cell = cellAt(w, slot)
            mouseMove(findChild(cell, "cellRect"), 100, 20)
            const button = findChild(cell, "settingsButton")
            tryCompare(button, "visible", true)
            mouseClick(button)
            const menu = findChild(cell, "settingsMenu")
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
            mouseClick(menu.itemAt(3))
            const popup = findChild(w.area, "partnerPropertiesPopup")
            tryCompare(popup, "opened", true)
            return popup
        }

        // 200 abonents in a 4 x 50 layout: each slot shows its own abonent when scrolled to. What
        // outlives a cell (the partner information, the calling list) follows its slot wherever the
        // viewport is.
        function test_a_large_layout_follows_every_slot() {
            const w = largeLayout()
            const port = viewport(w)

            const popup = openProperties(w, 1)
            const properties = findChild(w.area, "partnerProperties").propertiesModel
            compare(properties.get(0).value, "p-n1")
            const range = port.contentHeight - port.height
            for (let y = 0; y < range + 150; y += 150) {
                port.contentY = Math.min(y, range)
                waitForRendering(w.contentItem)
                const row = Math.min(49, Math.floor((port.contentY + port.height / 2) / port.cellHeight))
                const cell = cellAt(w, row * 4 + 1)
                verify(cell && cell.visible, "row " + row)
                compare(cell.slotName, "Name n" + (row * 4 + 1))
            }
            verify(popup.opened)
            sendUpdate([conv("n1", 1, {PartnerInfo: partnerInfo("n1", {Name: "Renamed"}),
                                       PartnerIntercomState: {ConnectState: "Speak", OperationMode: "Any"}})])
            tryVerify(function () { return properties.get(2).value === "Renamed" }, 5000)
            tryCompare(w.area, "callingAbonents", ["p-n1"])
            verify(findChild(w.area, "flashTimer").running)
            mouseClick(findChild(popup.contentItem, "closeButton"))
            tryCompare(popup, "visible", false)

            sendUpdate([conv("n1", 1)])
            tryCompare(w.area, "callingAbonents", [])
            tryCompare(findChild(w.area, "flashTimer"), "running", false)
        }

        // 200 abonents in a 4 x 50 layout make cells only for the slots in view, shown with their own
        // abonents, at the start and scrolled to the end; the cells that leave the view are reused.
        function test_a_large_layout_makes_cells_only_for_the_slots_in_view() {
            const w = largeLayout()
            const port = viewport(w)
            for (const end of [false, true]) {
                if (end) {
                    port.contentX = port.contentWidth - port.width
                    port.contentY = port.contentHeight - port.height
                }
                waitForRendering(w.contentItem)
                const slots = slotsInView(w)
                verify(slots.length >= 4 && slots.length <= 24, "slots in view: " + slots)
                compare(slots.indexOf(199) >= 0, end)
                for (const slot of slots) {
                    const cell = cellAt(w, slot)
                    verify(cell && cell.visible, "slot " + slot)
                    compare(cell.slotNumber, slot)
                    compare(findChild(cell, "nameLabel").text, "Name n" + slot)
                }
                const shown = madeCells(w).filter(function (c) { return c.visible })
                compare(shown.map(function (c) { return c.slotNumber }).sort(function (a, b) { return a - b }), slots)
                const made = madeCells(w).length
                verify(made < slots.length + 2 * grid(w).columns, made + " cells for " + slots.length + " in view")
            }
            const last = cellAt(w, 199)
            compare(last.slotName, "Name n199")
            compare(findChild(last, "slotLabel").text, "200")
        }

        // A cell scrolled out of view is reused for a slot that comes into view: the menu opened on
        // the slot that left closes, and the cell shows its new slot's abonent.
        function test_a_reused_cell_leaves_its_menu_behind() {
            const w = largeLayout()
            const cell = cellAt(w, 1)
            mouseMove(findChild(cell, "cellRect"), 100, 20)
            const button = findChild(cell, "settingsButton")
            tryCompare(button, "visible", true)
            mouseClick(button)
            const menu = findChild(cell, "settingsMenu")
            tryCompare(menu, "opened", true)
            const port = viewport(w)
            port.contentY = port.contentHeight - port.height
            tryCompare(menu, "opened", false)
            waitForRendering(w.contentItem)
            compare(cellAt(w, 1), null)
            verify(cell.visible, "reused at the end")
            verify(slotsInView(w).indexOf(cell.slotNumber) >= 0, "slot " + cell.slotNumber)
            compare(findChild(cell, "nameLabel").text, "Name n" + cell.slotNumber)
        }

        // A gain change still resting when its cell leaves the view goes to the cell's slot at once;
        // the slot that reuses the cell sends nothing.
        function test_a_resting_gain_change_goes_to_the_slot_that_left() {
            const w = largeLayout()
            w.requestActivate()
            tryCompare(w, "active", true)
            w.area.forceActiveFocus()
            keyClick(Qt.Key_Control)
            const cell = cellAt(w, 0)
            tryVerify(function () { return findChild(cell, "outGainSlider") !== null })
            const out = findChild(cell, "outGainSlider")
            tryCompare(out, "visible", true)
            mouseMove(out, out.width / 2, out.height / 2)
            tryCompare(out, "hovered", true)
            mouseClick(out, out.width / 2, 4)
            const value = out.value
            const delay = out.applyDelay
            verify(value > 0)
            const port = viewport(w)
            port.contentY = port.contentHeight - port.height
            waitForRendering(w.contentItem)
            compare(cellAt(w, 0), null)
            waitReceived("intercom-gui-actions", 1)
            const a = actions(server.received("intercom-gui-actions")[0])
            compare(a[0].ConnectionId, "n0")
            compare(a[0].AbonentOutGain, value)
            wait(delay + 200)
            compare(server.received("intercom-gui-actions").length, 1)
            keyClick(Qt.Key_Control)
        }

        // A cell dragged from the top of the 4 x 50 layout to its bottom edge scrolls the grid to its
        // end and drops on a free slot there; the cell, carried out of the view's part, comes back.
        function test_a_cell_dragged_across_the_large_layout() {
            TestKit.bridge.settings.rows.setValue("abonentCellHeight", 120)
            const w = largeLayout(197)
            const port = viewport(w)
            const edge = port.mapToItem(w.contentItem, port.width / 3, port.height - 10)
            const rect = holdAndDrag(w, cellAt(w, 0), [edge])
            tryCompare(port, "contentY", port.contentHeight - port.height, 60000)
            const target = findChild(cellAt(w, 197), "content")
            const drop = target.mapToItem(w.contentItem, target.width / 2, target.height / 2)
            mouseMove(w.contentItem, drop.x, drop.y, -1, Qt.LeftButton)
            tryVerify(function () { return findChild(cellAt(w, 197), "placeholder").border.width === 3 })
            mouseRelease(w.contentItem, drop.x, drop.y)
            compare(grid(w).draggedSlot, undefined)
            compare(rect.parent.parent.objectName, "filled")
            waitReceived("intercom-gui-actions", 1)
            const a = actions(server.received("intercom-gui-actions")[0])
            compare(a.length, 1)
            compare(a[0].ConnectionId, "n0")
            compare(a[0].Slot.Slots, [197])
        }

        function test_the_root_window_shows_the_servers_grid() {
            sendList(standardList())
            const w = createTemporaryObject(root_window_component, null)
            tryCompare(w, "visible", true)
            const view = findChild(w.contentItem, "gridView")
            verify(view)
            tryVerify(function () {
                const c = view.itemAtCell(Qt.point(1, 1))
                return c && c.initialized && c.slotName === "Name c"
            })
            mouseClick(findChild(view.itemAtCell(Qt.point(1, 1)), "listenButton"))
            waitReceived("intercom-gui-actions", 1)
            compare(actions(server.received("intercom-gui-actions")[0])[0].ConnectionId, "c")
        }

        // The first frame shows the grid's cells in place: the first cell where it stays, at its width
        // (it was drawn once at no width, its keys piled up at the grid's corner).
        function test_the_first_frame_shows_the_cells_in_place() {
            sendList(standardList())
            tryVerify(function () { return DesktopUi.AbonentsTableModel.slotRow(5).initialized })
            const w = createTemporaryObject(watched_root_component, null)
            tryVerify(function () { return w.atFirstFrame !== null }, 5000, "a first frame")
            const view = findChild(w.contentItem, "gridView")
            tryVerify(function () {
                const c = view.itemAtCell(Qt.point(0, 0))
                return c && c.width > 300
            }, 5000, "the first cell at its width")
            wait(200)
            waitForRendering(w.contentItem)
            const cell = view.itemAtCell(Qt.point(0, 0))
            const settled = cell.mapToItem(null, 0, 0, cell.width, cell.height)
            compare(w.atFirstFrame, settled)
            verify(TestKit.saveWindowScreenshot(w, "main_window_settled") !== "")
        }

        // ---- what the operator reads, in both languages

        // Texts of every object under the item: "text", "title", "message" and "displayText".
        function textsUnder(object, out, seen) {
            if (!object || seen.has(object))
                return out
            seen.add(object)
            for (const name of ["text", "title", "message", "displayText"]) {
                if (typeof object[name] === "string" && object[name] !== "")
                    out.push(object[name])
            }
            for (const name of ["contentItem", "item"]) {
                if (object[name] && typeof object[name] === "object")
                    textsUnder(object[name], out, seen)
            }
            const data = object.data !== undefined ? object.data : object.children
            if (data) {
                for (let i = 0; i < data.length; ++i)
                    textsUnder(data[i], out, seen)
            }
            return out
        }

        // Texts holding an English phrase: two Latin words in a row ("RTP", "OK" and addresses alone are not).
        function english(list) {
            return list.filter(t => /[A-Za-z]{2,}[ ,:]+[A-Za-z]{2,}/.test(t))
        }

        function openSettings(w) {
            const screen = w.stack.push(settings_component, { stackView: w.stack, passwordProtection: false },
                                        StackView.Immediate)
            verify(screen)
            waitForRendering(screen)
            return screen
        }

        function test_invalid_layout_states_the_rule_in_the_window_language_data() {
            return [
                { tag: "en_US one column", language: "en_US", columns: 1,
                  reason: "The layout must keep room for the conversation in row 1, column 3." },
                { tag: "ru_RU one column", language: "ru_RU", columns: 1 }
            ]
        }

        // The standard list holds slots 0, 2 and 5 of the 4 x 3 grid: one column leaves no room for slot 2.
        function test_invalid_layout_states_the_rule_in_the_window_language(data) {
            if (data.language !== "en_US")
                verify(TestKit.setLanguage(data.language) >= 1)
            const w = makeWindow()
            const screen = openSettings(w)
            const rows = TestKit.bridge.settings.rows
            rows.setValue("layoutColumns", data.columns)
            mouseClick(findChild(screen, "applyControl"))
            tryVerify(() => findChild(screen, "invalidChangesDialog") !== null)
            const dialog = findChild(screen, "invalidChangesDialog")
            tryCompare(dialog, "opened", true)
            waitForRendering(dialog.contentItem)
            verify(TestKit.saveWindowScreenshot(w, "invalid_layout_" + data.language + "_" + data.columns) !== "")
            const message = dialog.message
            dialog.close()
            tryCompare(dialog, "visible", false)
            rows.setValue("layoutColumns", 4)
            TestKit.setLanguage("en_US")
            verify(!message.includes("Connection"), message)
            verify(!message.includes("slot"), message)
            if (data.language === "en_US") {
                compare(message, dialog.defaultMessage + "\n\nLayout columns\n" + data.reason)
            } else {
                compare(english(message.split("\n")), [], message)
                verify(message.includes("3"), message)
            }
        }

        function test_status_page_and_free_channel_follow_the_language_data() {
            return [{ tag: "en_US", language: "en_US" }, { tag: "ru_RU", language: "ru_RU" }]
        }

        // An engine error reaches the Status page as a summary in the window's language; the free
        // channel's placeholder follows the language too.
        function test_status_page_and_free_channel_follow_the_language(data) {
            if (data.language !== "en_US")
                verify(TestKit.setLanguage(data.language) >= 1)
            server.setDeviceError(true, "InitCapture error: capture device does not support any of the requested "
                                  + "formats. Try using custom format in the config file.")
            server.setDeviceError(false, "Start() failed: Device or resource busy")
            const w = makeWindow([])
            const name = findChild(findChild(w.area, "freeChannel"), "nameLabel")
            const reply = name.text
            const screen = openSettings(w)
            const page = findChild(screen, "categoryLoader")
            tryVerify(() => page.item !== null)
            waitForRendering(page.item)
            verify(TestKit.saveWindowScreenshot(w, "status_page_" + data.language) !== "")
            const texts = textsUnder(page.item, [], new Set())
            const devices = TestKit.bridge.audioDevicesState
            TestKit.setLanguage("en_US")
            server.setDeviceError(true, "")
            server.setDeviceError(false, "")
            verify(texts.includes(devices), devices)
            verify(!devices.includes("InitCapture"), devices)
            verify(!devices.includes("busy"), devices)
            if (data.language === "en_US") {
                compare(reply, "Reply")
                compare(devices, "Capture: error: the device does not support the audio format (details in the log)\n"
                        + "Playback: error: the device does not work (details in the log)")
            } else {
                compare(reply, "\u041e\u0442\u0432\u0435\u0442")
                compare(english(texts), [], texts.join(" | "))
            }
        }

        function test_screenshot_of_the_main_window() {
            const w = makeWindow([conv("a", 0, {PartnerIntercomState: {ConnectState: "Speak", OperationMode: "Any"}}),
                                  conv("b", 2, {PartnerInfo: partnerInfo("b", {CellType: "PreAssigned"})}),
                                  conv("c", 5, {SelfIntercomState: {ConnectState: "Dialog", OperationMode: "Any"},
                                                PartnerIntercomState: {ConnectState: "Listen", OperationMode: "Any"}})])
            tryCompare(cellAt(w, 0), "missing_call", true)
            waitForRendering(w.contentItem)
            verify(TestKit.saveWindowScreenshot(w, "main_window") !== "")
        }
    }
}
