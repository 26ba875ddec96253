import QtQuick
import corvane_common.gui as CrvCommonUi

// A property that the module's type does not have: rejected only when the lint resolves the module.
CrvCommonUi.CommonLabel {
    noSuchProperty: 1
}
