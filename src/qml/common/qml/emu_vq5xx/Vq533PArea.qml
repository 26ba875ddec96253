import QtQuick
import corvane_common.gui as CrvCommonUi

// The Vq533P panel: so far only its size.
BaseArea {
    width: CrvCommonUi.Style.AreaWidth.VQ533P
    height: CrvCommonUi.Style.AreaHeight.VQ533P
}
