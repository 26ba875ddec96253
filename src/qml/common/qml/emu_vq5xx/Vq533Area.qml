import QtQuick
import corvane_common.gui as CrvCommonUi

// The Vq533 panel: so far only its size.
BaseArea {
    width: CrvCommonUi.Style.AreaWidth.VQ533
    height: CrvCommonUi.Style.AreaHeight.VQ533
}
