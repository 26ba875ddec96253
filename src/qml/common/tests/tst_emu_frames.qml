import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: rect
        CrvCommonUi.CommonRect { width: 170; height: 60 }
    }
    Component {
        id: circle
        CrvCommonUi.Circle {}
    }

    CrvTestCase {
        name: "EmuFrames"

        function cleanup() {
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Light
        }

        function test_common_rect_top_line() {
            const r = createTemporaryObject(rect, host)
            const cover = findChild(r, "cover")
            compare(r.radius, 3)
            compare(r.border.width, 1)
            compare(cover.width, 166)
            compare(cover.height, 1)
            compare(cover.x, 2)
            compare(cover.y, 0)
            compare(cover.color, Qt.lighter(r.color, 1.5))
            r.coverHeight = 3
            compare(cover.height, 3)
        }

        function test_common_rect_follows_the_scheme() {
            const r = createTemporaryObject(rect, host)
            const cover = findChild(r, "cover")
            compare(r.color, Qt.color("#EEEEEE"))
            compare(r.border.color, Qt.color("#B6B6B6"))
            CrvCommonUi.Style.colorScheme = CrvCommonUi.Style.Dark
            compare(r.color, Qt.color("#3C3C3C"))
            compare(r.border.color, Qt.color("#646464"))
            compare(cover.color, Qt.lighter(Qt.color("#3C3C3C"), 1.5))
        }

        // The window behind the item is white: a disc pixel is the disc's grey.
        function opaque(img, x, y) {
            return Math.abs(img.pixel(x, y).r - 0.5) < 0.02
        }

        function test_circle_band_and_repaint() {
            const c = createTemporaryObject(circle, host, { width: 40, height: 20 })
            waitForRendering(c)
            let img = grabImage(c)
            compare(img.width, 40)
            compare(img.height, 20)
            // The middle band of a 40 disc: cut at the top and bottom, round at the sides.
            for (const p of [[20, 0], [20, 19], [1, 10], [38, 10], [20, 10]])
                verify(opaque(img, p[0], p[1]), "inside " + p)
            for (const p of [[1, 1], [38, 1], [1, 18], [38, 18]])
                verify(!opaque(img, p[0], p[1]), "outside " + p)
            c.color = "#FF0000"
            tryVerify(function () { return grabImage(c).pixel(20, 10).r > 0.99 }, 5000)
            img = grabImage(c)
            compare(img.pixel(20, 10).g, 0)
        }

        function test_circle_band_of_a_high_item() {
            const c = createTemporaryObject(circle, host, { width: 20, height: 40 })
            waitForRendering(c)
            const img = grabImage(c)
            verify(opaque(img, 10, 20))
            verify(!opaque(img, 10, 2))
            verify(!opaque(img, 10, 37))
        }
    }
}
