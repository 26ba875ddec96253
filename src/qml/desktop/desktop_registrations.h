#pragma once
// What the desktop QML module registers of the GUI layer: the bridge and the abonent grid as
// singletons whose objects C++ makes and hands to the engine (gui/qml_instances.h), and the types
// of the bridge's object properties, none creatable in QML. qmltyperegistrar writes their QML types
// from these declarations, so the QML lint checks each use against the C++ classes.

#include <QtQml/qqml.h>

#include "gui/abonents_model_interface.h"
#include "gui/error_info.h"
#include "gui/qml_bridge_interface.h"
#include "gui/qml_instances.h"
#include "gui/settings.h"

namespace CrvDesktopQml {

struct QmlBridgeForeign {
  Q_GADGET
  QML_FOREIGN(CrvDesktop::QmlBridgeInterface)
  QML_NAMED_ELEMENT(QmlBridge)
  QML_SINGLETON

 public:
  static CrvDesktop::QmlBridgeInterface* create(QQmlEngine* engine, QJSEngine*) {
    return CrvDesktop::ProvidedQmlInstance<CrvDesktop::QmlBridgeInterface>(engine, "QmlBridge");
  }
};

struct AbonentsTableModelForeign {
  Q_GADGET
  QML_FOREIGN(CrvDesktop::AbonentsModelInterface)
  QML_NAMED_ELEMENT(AbonentsTableModel)
  QML_SINGLETON

 public:
  static CrvDesktop::AbonentsModelInterface* create(QQmlEngine* engine, QJSEngine*) {
    return CrvDesktop::ProvidedQmlInstance<CrvDesktop::AbonentsModelInterface>(engine, "AbonentsTableModel");
  }
};

struct SettingsForeign {
  Q_GADGET
  QML_FOREIGN(CrvDesktop::Ui::Settings)
  QML_NAMED_ELEMENT(Settings)
  QML_UNCREATABLE("The bridge holds the settings.")
};

struct SettingsListModelForeign {
  Q_GADGET
  QML_FOREIGN(CrvDesktop::Ui::SettingsListModel)
  QML_NAMED_ELEMENT(SettingsListModel)
  QML_UNCREATABLE("The settings hold their rows.")
};

struct SettingValueForeign {
  Q_GADGET
  QML_FOREIGN(CrvDesktop::Ui::SettingValue)
  QML_NAMED_ELEMENT(SettingValue)
  QML_UNCREATABLE("The settings' rows hold their values.")
};

struct ErrorInfoForeign {
  Q_GADGET
  QML_FOREIGN(CrvDesktop::ErrorInfo)
  QML_NAMED_ELEMENT(ErrorInfo)
  QML_UNCREATABLE("The bridge holds the check's outcome.")
};

}  // namespace CrvDesktopQml
