#pragma once
// What the common QML module registers of the common UI layer: the enum namespace as `Enums` (keys
// only under their enum's name, never creatable), the text validator as a creatable type and four
// singletons, one instance per engine. The classes live in uicommon; qmltyperegistrar generates
// qml_register_types_corvane_common_gui from these declarations.

#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

#include "uicommon/character_byte_limit_validator.h"
#include "uicommon/enum_convert.h"
#include "uicommon/enum_translator.h"
#include "uicommon/helper.h"
#include "uicommon/ui_enums.h"
#include "uicommon/validator.h"

namespace CrvCommonQml {

namespace EnumsForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(CorvaneCommon::Ui)
QML_NAMED_ELEMENT(Enums)
}  // namespace EnumsForeign

struct CharacterByteLimitValidatorForeign {
  Q_GADGET
  QML_FOREIGN(CorvaneCommon::Ui::CharacterByteLimitValidator)
  QML_NAMED_ELEMENT(CharacterByteLimitValidator)
};

// The engine's converter follows the interface language, so the lists that screens show do too.
struct EnumConvertForeign {
  Q_GADGET
  QML_FOREIGN(CorvaneCommon::Ui::EnumConvert)
  QML_NAMED_ELEMENT(EnumConvert)
  QML_SINGLETON

 public:
  static CorvaneCommon::Ui::EnumConvert* create(QQmlEngine*, QJSEngine*) {
    auto* converter = new CorvaneCommon::Ui::EnumConvert;
    converter->followLanguageChanges();
    return converter;
  }
};

struct EnumTranslatorForeign {
  Q_GADGET
  QML_FOREIGN(CorvaneCommon::Ui::EnumTranslator)
  QML_NAMED_ELEMENT(EnumTranslator)
  QML_SINGLETON
};

struct HelperForeign {
  Q_GADGET
  QML_FOREIGN(CorvaneCommon::Ui::Helper)
  QML_NAMED_ELEMENT(Helper)
  QML_SINGLETON
};

struct ValidatorForeign {
  Q_GADGET
  QML_FOREIGN(CorvaneCommon::Ui::Validator)
  QML_NAMED_ELEMENT(Validator)
  QML_SINGLETON
};

}  // namespace CrvCommonQml
