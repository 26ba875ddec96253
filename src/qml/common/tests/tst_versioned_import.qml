import QtQuick
import QtTest
import org.orvalis.testkit
import corvane_common.gui 1.0

TestHost {
    CrvTestCase {
        name: "VersionedImport"

        function test_versioned_import_gives_every_registration() {
            compare(Enums.SipStatus.Online, 3)
            compare(Enums.Online, undefined)
            compare(Style.backgroundColor, Qt.color("#EEEEEE"))
            verify(Helper !== undefined && EnumConvert !== undefined)
            verify(EnumTranslator !== undefined && Validator !== undefined)
            const v = Qt.createQmlObject("import corvane_common.gui 1.0\nCharacterByteLimitValidator {}", parent, "v")
            compare(v.length, 2)
            v.destroy()
        }
    }
}
