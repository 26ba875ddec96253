import QtQuick
import QtTest
import org.orvalis.testkit

// The kit's grabImage: the picture of the item named, wherever it sits in the window.
TestHost {
    id: host

    // Blue where a cut at the red square's x, y in its parent (10, 20) would land in the window.
    Rectangle {
        width: 60
        height: 60
        color: "blue"
    }
    Item {
        x: 100
        y: 50
        width: 200
        height: 200

        Rectangle {
            id: red
            x: 10
            y: 20
            width: 30
            height: 30
            color: "red"

            Rectangle {
                id: corner
                x: 20
                y: 20
                width: 10
                height: 10
                color: "lime"
            }
        }
    }
    Rectangle {
        id: outside
        x: host.width - 10
        y: 0
        width: 20
        height: 20
        color: "black"
    }

    CrvTestCase {
        name: "GrabImage"

        function expectThrow(f, re) {
            let message = ""
            try {
                f()
            } catch (e) {
                message = e.message
            }
            verify(re.test(message), message)
        }

        // No frame to wait for: the grab renders the scene itself (a drawn window gives no next frame).
        function test_nested_item_shows_its_own_pixels() {
            const img = grabImage(red)
            compare(img.width, 30)
            compare(img.height, 30)
            compare(img.size, Qt.size(30, 30))
            verify(Qt.colorEqual(img.pixel(0, 0), "red"))
            verify(Qt.colorEqual(img.pixel(19, 19), "red"))
            verify(Qt.colorEqual(img.pixel(20, 20), "lime"))
            verify(Qt.colorEqual(img.pixel(29, 29), "lime"))
            compare([img.red(5, 5), img.green(5, 5), img.blue(5, 5), img.alpha(5, 5)], [255, 0, 0, 255])
            const inner = grabImage(corner)
            compare(inner.width, 10)
            verify(Qt.colorEqual(inner.pixel(0, 0), "lime"))
            verify(grabImage(red).equals(img))
            verify(!inner.equals(img))
        }

        function test_reads_outside_the_picture_throw() {
            const img = grabImage(red)
            for (const p of [[30, 0], [0, 30], [-1, 0], [0, -1]])
                expectThrow(() => img.red(p[0], p[1]), /outside the 30 x 30 picture/)
        }

        function test_item_reaching_outside_the_window_throws() {
            expectThrow(() => grabImage(outside), /reaches outside its 800 x 600 window/)
            outside.x = host.width - 20
            verify(Qt.colorEqual(grabImage(outside).pixel(19, 19), "black"))
        }
    }
}
