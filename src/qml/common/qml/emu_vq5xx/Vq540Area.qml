import QtQuick
import corvane_common.gui as CrvCommonUi

// The Vq540 panel: so far only its size.
BaseArea {
    width: CrvCommonUi.Style.AreaWidth.VQ540
    height: CrvCommonUi.Style.AreaHeight.VQ540
}
