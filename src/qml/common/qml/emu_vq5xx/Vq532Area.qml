import QtQuick
import corvane_common.gui as CrvCommonUi

// The Vq532 panel: so far only its size.
BaseArea {
    width: CrvCommonUi.Style.AreaWidth.VQ532
    height: CrvCommonUi.Style.AreaHeight.VQ532
}
