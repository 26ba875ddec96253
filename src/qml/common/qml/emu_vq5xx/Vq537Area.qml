import QtQuick
import corvane_common.gui as CrvCommonUi

// The Vq537 panel: so far only its size.
BaseArea {
    width: CrvCommonUi.Style.AreaWidth.VQ537
    height: CrvCommonUi.Style.AreaHeight.VQ537
}
