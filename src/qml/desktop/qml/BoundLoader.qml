pragma ComponentBehavior: Bound

import QtQuick

// A Loader for the components of a file with bound components: Qt 6.4's Loader gives its item a
// context of its own, which a bound component refuses, so the item is made by createObject in the
// component's own context. Like a Loader it makes the item while active, remakes it when the
// component changes, takes the item's implicit size, makes the item fill it and, being a focus scope,
// passes the focus on to it.
FocusScope {
    id: root

    property Component sourceComponent: null
    property bool active: true
    // The item made, or null.
    property Item item: null

    // Set once complete: the handlers then remake the item, not the first assignments.
    property bool completed: false

    signal loaded()

    implicitWidth: root.item ? root.item.implicitWidth : 0
    implicitHeight: root.item ? root.item.implicitHeight : 0

    // The component the item was made from: assigning it again keeps the item, as a Loader does.
    property Component madeFrom: null

    function remake() {
        const wanted = root.active ? root.sourceComponent : null
        if (wanted === root.madeFrom && (root.item !== null) === (wanted !== null))
            return
        const old = root.item
        root.item = null
        root.madeFrom = null
        if (old) {
            // Out of the tree at once, as a Loader does; deleted later, as it may be the sender.
            old.visible = false
            old.parent = null
            old.destroy()
        }
        if (!wanted)
            return
        const made = wanted.createObject(root, { width: Qt.binding(() => root.width),
                                                  height: Qt.binding(() => root.height) })
        root.item = made
        root.madeFrom = wanted
        if (made)
            root.loaded()
    }

    onSourceComponentChanged: if (root.completed) root.remake()
    onActiveChanged: if (root.completed) root.remake()
    Component.onCompleted: {
        root.completed = true
        root.remake()
    }
}
