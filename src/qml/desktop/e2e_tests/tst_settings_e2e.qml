import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import desktop.gui as DesktopUi

TestHost {
    id: host

    width: 1024
    height: 768

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
    }

    Component {
        id: screenComponent
        DesktopUi.SettingsWindowArea {}
    }

    CrvTestCase {
        name: "SettingsEndToEnd"

        function openNetwork() {
            return open(DesktopUi.SettingsWindowArea.Category.Network)
        }

        function open(which) {
            tryCompare(stack, "busy", false, 5000)
            const screen = stack.push(screenComponent, { stackView: stack, passwordProtection: false },
                                      StackView.Immediate)
            screen.currentCategory = which
            const loader = findChild(screen, "categoryLoader")
            tryVerify(() => loader.item !== null)
            waitForRendering(loader.item)
            return screen
        }

        function portField(screen) {
            const grid = findChild(screen, "categoryLoader").item
            for (let i = 0; i < grid.children.length; ++i) {
                const child = grid.children[i]
                if (child.key === "serverJsonPortA")
                    return findChild(child, "field")
            }
            return null
        }

        function retype(field, text) {
            mouseClick(field)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const ch of text)
                keyClick(ch)
        }

        function dialogButton(dialog, text) {
            const footer = findChild(dialog.contentItem, "footer")
            tryVerify(() => {
                for (let i = 0; i < footer.children.length; ++i)
                    if (footer.children[i].text === text && footer.children[i].x > 0)
                        return true
                return false
            })
            for (let i = 0; i < footer.children.length; ++i)
                if (footer.children[i].text === text)
                    return footer.children[i]
            return null
        }

        // The port as the settings hold it, in their row list.
        function port() {
            return TestKit.bridge.settings.rows.value("serverJsonPortA")
        }

        function test_0_license_text_is_a_resource() {
            const text = TestKit.bridge.thirdPartyLicenseLgplV3()
            verify(text.startsWith("<pre>"))
            verify(text.indexOf("GNU LESSER GENERAL PUBLIC LICENSE") >= 0)
        }

        function test_1_apply_writes_the_record_file() {
            tryVerify(() => port() > 0 && !TestKit.bridge.settingsCheckPending, 5000)
            const screen = openNetwork()
            retype(portField(screen), "2345")
            tryVerify(() => port() === 2345)
            mouseClick(findChild(screen, "applyControl"))
            tryCompare(stack, "depth", 1)
            compare(TestKit.bridge.settings.modified, false)
            tryVerify(() => /"ServerJsonPortA"\s*:\s*2345/.test(storageProbe.desktopConfigFile()), 10000,
                      storageProbe.desktopConfigFile())
        }

        function test_2_back_and_no_reloads_the_stored_value() {
            const screen = openNetwork()
            const field = portField(screen)
            compare(field.text, "2345")
            retype(field, "3456")
            tryVerify(() => port() === 3456)
            mouseClick(findChild(screen, "backControl"))
            tryVerify(() => findChild(screen, "applyUnsavedDialog") !== null)
            const dialog = findChild(screen, "applyUnsavedDialog")
            tryCompare(dialog, "opened", true)
            waitForRendering(dialog.contentItem)
            mouseClick(dialogButton(dialog, "No"))
            tryCompare(stack, "depth", 1)
            tryVerify(() => port() === 2345, 10000)
            tryCompare(TestKit.bridge.settings, "enabled", true)
            verify(!TestKit.bridge.settings.modified)
            verify(/"ServerJsonPortA"\s*:\s*2345/.test(storageProbe.desktopConfigFile()))
        }

        // The check refuses the stored format on two channels: the screen stays, says so and shows
        // the stored one channel; nothing is left unsaved, and the record keeps the format.
        function test_3_a_refused_value_is_told_and_the_stored_one_shown() {
            storageProbe.storeMonoOnlyFormat()
            const rows = TestKit.bridge.settings.rows
            tryVerify(() => rows.value("stereoEnabled") === false && !TestKit.bridge.settingsCheckPending,
                      5000)
            // The record's format: compressed PCM on one channel.
            const oneChannel = /"CodecType"\s*:\s*"CompressedPCM"[^}]*"NumChans"\s*:\s*1\b/
            tryVerify(() => oneChannel.test(storageProbe.desktopConfigFile()), 10000,
                      storageProbe.desktopConfigFile())
            const screen = open(DesktopUi.SettingsWindowArea.Category.Audio)
            const audio = findChild(screen, "categoryLoader").item
            let box = null
            for (let i = 0; i < audio.children.length; ++i)
                if (audio.children[i].key === "stereoEnabled")
                    box = findChild(audio.children[i], "checkBox")
            mouseClick(box)
            tryVerify(() => rows.value("stereoEnabled") === true)
            mouseClick(findChild(screen, "applyControl"))
            tryVerify(() => findChild(screen, "notStoredDialog") !== null, 10000)
            const notice = findChild(screen, "notStoredDialog")
            tryCompare(notice, "opened", true)
            compare(notice.message, notice.defaultMessage + "\n\nStereo: on not stored, off kept")
            verify(!box.checked)
            verify(!TestKit.bridge.settings.modified)
            mouseClick(dialogButton(notice, "OK"))
            tryCompare(notice, "visible", false)
            mouseClick(findChild(screen, "backControl"))
            tryCompare(stack, "depth", 1)
            verify(oneChannel.test(storageProbe.desktopConfigFile()), storageProbe.desktopConfigFile())
        }
    }
}
