import QtQuick
import QtTest
import org.orvalis.testkit

// The TestCase of every QML test: fails a test function on any warning it logs. A test file puts its
// own per-test set-up in setUp() (init() is taken).
TestCase {
    when: windowShown

    function setUp() {}

    function init() {
        failOnWarning(/.?/)
        setUp()
    }

    // Qt 6.4's grabImage cuts the window grab at the item's x, y in its parent, so a nested item's picture
    // shows another place of the window. This one cuts at the item's place in the window.
    function grabImage(item) {
        return TestKit.grabItem(item)
    }

    // Qt's waitForRendering waits for the next frame; when nothing changed none comes and the whole
    // timeout (5 s) passes. This one asks the item's window for a frame, so it returns once that is shown.
    function waitForRendering(item, timeout) {
        if (!(item instanceof Item)) {
            fail("waitForRendering needs an Item")
            return false
        }
        return TestKit.waitForFrame(item, timeout === undefined ? 5000 : timeout)
    }

    // Saves a picture of item as <build>/artifacts/screenshots/<name>.png (kept by CI, never compared).
    function saveScreenshot(item, name) {
        let saved = false
        const path = TestKit.screenshotPath(name)
        item.grabToImage(function (result) {
            saved = result.saveToFile(path)
        })
        tryVerify(function () { return saved }, 5000, "screenshot " + name)
        return path
    }
}
