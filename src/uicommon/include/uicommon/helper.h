#pragma once
// The product name for QML, translated, and which edition of the client runs.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace CorvaneCommon::Ui {

class Helper : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "auto")
  Q_CLASSINFO("QML.Singleton", "true")

 public:
  Helper() = default;

  Q_INVOKABLE QString productName() const { return tr("corvane"); }
  Q_INVOKABLE QString ProductName() const { return tr("Corvane"); }
  // This client is never the other edition.
  Q_INVOKABLE bool isQuindle() const { return false; }
};

}  // namespace CorvaneCommon::Ui
