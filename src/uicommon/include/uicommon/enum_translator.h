#pragma once
// Choice lists of five UI enums whose entries carry a fixed key text, "role", beside the number and the
// display text: the core's name of the value (device types, free-channel slot types, commutation types)
// or a role of its own table (combined variable types, audit actions).

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QVariant>

#include "uicommon/ui_enums.h"

namespace CorvaneCommon::Ui {

class EnumTranslator : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "auto")
  Q_CLASSINFO("QML.Singleton", "true")

 public:
  EnumTranslator();
  ~EnumTranslator() override;

  // Built at each call, in the language current at the call.
  Q_INVOKABLE QVariantList getAllIntercomCommutationType() const;
  // Built at construction: without the connection-wide variables, Unknown and ServerOperationState.
  Q_INVOKABLE QVariantList getAllCombinedVariableType() const { return combinedVariableTypeList_; }
  // Built at construction: without NotAuditEvent.
  Q_INVOKABLE QVariantList getAllAuditActionsType() const { return auditActionTypeList_; }
  Q_INVOKABLE QVariantList getFreeChannelSlotTypesExcept(
      const QList<CorvaneCommon::Ui::EFreeChannelSlotType>& exclude_types) const;
  Q_INVOKABLE QVariantList getDeviceTypesSortedExcept(
      const QList<CorvaneCommon::Ui::DeviceType>& exclude_devices = {}) const;

 private:
  QMap<int, QString> combinedVariableRoles_;
  QVariantList combinedVariableTypeList_;
  QMap<int, QString> auditActionRoles_;
  QVariantList auditActionTypeList_;
};

}  // namespace CorvaneCommon::Ui
