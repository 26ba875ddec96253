import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: device
        FakeEmuDevice { deviceId: "dev-3"; currentFreeChannelAbonentId: "ab-1" }
    }
    Component {
        id: abonent
        FakeEmuAbonent {}
    }
    Component {
        id: slotObject
        FakeEmuSlot {}
    }

    CrvTestCase {
        name: "EmuDoubles"

        function test_device_abonent_and_slots() {
            const d = createTemporaryObject(device, host)
            compare(d.id, "dev-3")
            compare(d.getAbonentObject(), null)
            const a = createTemporaryObject(abonent, host)
            d.abonent = a
            verify(d.getAbonentObject() === a)
            const named = createTemporaryObject(slotObject, host, { slotId: "s-1", title: "Desk" })
            const bare = createTemporaryObject(slotObject, host, { slotId: "s-2" })
            compare(named.id, "s-1")
            compare(named.getTitle(), "Desk")
            compare(named.getTitleOrId(), "Desk")
            compare(bare.getTitleOrId(), "s-2")
            verify(bare.valid)
            compare(bare.getSelfIcomAbonentObject(), null)
            bare.selfIcomAbonent = a
            verify(bare.getSelfIcomAbonentObject() === a)
            a.setChannelSlot(6, named)
            a.setFreeChannelSlot(d.currentFreeChannelAbonentId, bare)
            verify(a.getChannelSlot(6) === named)
            compare(a.getChannelSlot(7), null)
            verify(a.getFreeChannelSlot("ab-1") === bare)
            compare(a.lookups, ["channel:6", "channel:7", "free:ab-1"])
        }

        function test_drag_host() {
            verify(CrvCommonUi.DragHost)
            compare(CrvCommonUi.DragHost.globalDragParentItem, null)
            CrvCommonUi.DragHost.globalDragParentItem = host
            verify(CrvCommonUi.DragHost.globalDragParentItem === host)
            CrvCommonUi.DragHost.globalDraggedObjects = ["x"]
            compare(CrvCommonUi.DragHost.globalDraggedObjects, ["x"])
            CrvCommonUi.DragHost.globalDragParentItem = null
            CrvCommonUi.DragHost.globalDraggedObjects = []
        }
    }
}
