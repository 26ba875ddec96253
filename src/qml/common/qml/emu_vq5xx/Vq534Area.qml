import QtQuick
import corvane_common.gui as CrvCommonUi

// The Vq534 panel: so far only its size.
BaseArea {
    width: CrvCommonUi.Style.AreaWidth.VQ534
    height: CrvCommonUi.Style.AreaHeight.VQ534
}
