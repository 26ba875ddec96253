import QtQuick
import QtQuick.Controls
import QtTest
import org.orvalis.testkit
import corvane_common.gui as CrvCommonUi

TestHost {
    id: host

    Component {
        id: helperUser
        QtObject { property var helper: CrvCommonUi.Helper }
    }
    Component {
        id: limitedField
        TextField {
            width: 200
            focus: true
            validator: CrvCommonUi.CharacterByteLimitValidator { length: 2 }
        }
    }

    CrvTestCase {
        name: "CommonModule"

        function test_enums_are_scoped_under_their_enum() {
            compare(CrvCommonUi.Enums.SipStatus.Online, 3)
            compare(CrvCommonUi.Enums.DeviceType.Omnimed, 24)
            compare(CrvCommonUi.Enums.DeviceType.VQ537, 23)
            verify(CrvCommonUi.Enums.SipStatus.Online === 3)
            compare(CrvCommonUi.Enums.Online, undefined)
        }

        function test_enums_is_not_creatable() {
            let made = null
            try {
                made = Qt.createQmlObject("import corvane_common.gui\nEnums {}", host, "enums")
            } catch (e) {
                verify(String(e.qmlErrors[0].message).length > 0)
            }
            compare(made, null)
        }

        function test_enum_from_a_model_compares_with_its_key() {
            TestKit.rows.setRows([{ sipStatus: 3, partnerDevType: 22 }])
            const status = TestKit.rows.get(0, "sipStatus")
            compare(typeof status, "number")
            verify(status === CrvCommonUi.Enums.SipStatus.Online)
            verify(TestKit.rows.get(0, "partnerDevType") === CrvCommonUi.Enums.DeviceType.DECT)
        }

        function test_singletons_are_one_object_per_engine() {
            const a = createTemporaryObject(helperUser, host)
            const b = createTemporaryObject(helperUser, host)
            verify(a.helper !== null && a.helper !== undefined)
            verify(a.helper === b.helper)
            compare(CrvCommonUi.Helper.isQuindle(), false)
            verify(CrvCommonUi.Validator !== undefined && CrvCommonUi.Validator !== null)
            verify(CrvCommonUi.EnumTranslator !== undefined && CrvCommonUi.EnumTranslator !== null)
        }

        function test_languages_list() {
            const list = CrvCommonUi.EnumConvert.getAllLanguages()
            compare(list.length, 2)
            compare(typeof list[0].number, "number")
            compare(typeof list[0].string, "string")
            compare(list[0].number, 0)
            compare(list[0].string, "English")
            compare(list[1].number, 1)
            compare(list[1].string, "Russian")
        }

        function test_byte_limit_validator_refuses_an_emoji_typed() {
            const field = createTemporaryObject(limitedField, host)
            field.forceActiveFocus()
            verify(field.activeFocus)
            keyClick(Qt.Key_A)
            compare(field.text, "a")
            TestKit.typeText(field, "\u{1F600}")
            compare(field.text, "a")
            TestKit.typeText(field, "\u00e9")
            compare(field.text, "a\u00e9")
        }

        function test_style_singleton_and_pictures_are_in_the_module() {
            compare(CrvCommonUi.Style.abonentCellWidth, 350)
            const img = Qt.createQmlObject("import QtQuick\nImage { source: 'qrc:/qt/qml/corvane_common/gui/qml/resources/images/Logo.png' }", host, "logo")
            tryCompare(img, "status", Image.Ready)
            compare(img.implicitWidth, 256)
            img.destroy()
        }
    }
}
