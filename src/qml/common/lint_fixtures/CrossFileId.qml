import QtQuick

// A component that reaches an object of another file by its id, which the lint must reject.
Item {
    width: appWindowArea.width
}
