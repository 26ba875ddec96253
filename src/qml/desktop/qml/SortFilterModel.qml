pragma ComponentBehavior: Bound

import QtQuick
import QtQml.Models

// A delegate model that presents the rows accepted by filterAcceptsItem, ordered by lessThan, as
// its group "visible". update() rebuilds the group: on a change of the row count, of either
// function, or when a user calls it.
DelegateModel {
    id: sortFilterModel

    property var lessThan: function (left, right) { return true }
    property var filterAcceptsItem: function (item) { return true }

    signal updated()

    function update() {
        if (items.count > 0)
            items.setGroups(0, items.count, "items")
        const accepted = []
        for (let i = 0; i < items.count; ++i) {
            const item = items.get(i)
            if (filterAcceptsItem(item))
                accepted.push(item)
        }
        accepted.sort((a, b) => lessThan(a, b) ? 1 : -1)
        for (let i = 0; i < accepted.length; ++i) {
            const item = accepted[i]
            item.inVisible = true
            if (item.visibleIndex !== i)
                visibleItems.move(item.visibleIndex, i, 1)
        }
        updated()
    }

    onLessThanChanged: update()
    onFilterAcceptsItemChanged: update()

    readonly property Connections rowCountWatcher: Connections {
        target: sortFilterModel.items
        function onCountChanged() {
            sortFilterModel.update()
        }
    }

    groups: DelegateModelGroup {
        id: visibleItems
        name: "visible"
        includeByDefault: false
    }
    filterOnGroup: "visible"
}
