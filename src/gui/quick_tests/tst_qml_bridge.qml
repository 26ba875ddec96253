import QtQuick
import QtTest

Item {
    id: root
    width: 200
    height: 100

    Text { id: state_text; text: QmlBridge.connectionState }
    Item { id: validity; property bool ok: QmlBridge.isSettingsValid.isOk }
    Item { id: mute; property bool muted: QmlBridge.outputMuted }

    TestCase {
        name: "QmlBridgeBindings"
        when: windowShown

        function test_connection_state_follows() {
            QmlBridge.setConnectedToServer(true)
            QmlBridge.setEnabled(true)
            compare(state_text.text, "Connected, active")
            QmlBridge.setConnectedToServer(false)
            compare(state_text.text, "Disconnected")
        }

        function test_settings_check_follows() {
            let s = QmlBridge.settings
            s.rows.setValue("layoutColumns", 4)
            s.rows.setValue("layoutRows", 3)
            s.rows.setValue("rtpRecvDelaySize", 50)
            s.rows.setValue("rtpRecvDelayMaxSize", 100)
            s.rows.setValue("rtpAudioDataLength", 20)
            tryCompare(validity, "ok", true)
            s.rows.setValue("rtpAudioDataLength", 30)
            compare(validity.ok, false)
            s.rows.setValue("rtpAudioDataLength", 20)
            tryCompare(validity, "ok", true)
        }

        function test_mute_write_follows_and_is_stored() {
            QmlBridge.outputMuted = true
            compare(mute.muted, true)
            tryVerify(function() { return bridgeProbe.storedOutputMuted() })
            QmlBridge.outputMuted = false
            compare(mute.muted, false)
            tryVerify(function() { return !bridgeProbe.storedOutputMuted() })
        }
    }
}
