#pragma once
// A small result object for QML: isOk, errorString and the settings fields at fault.
#include <QObject>
#include <QString>
#include <QStringList>

namespace CrvDesktop {

class ErrorInfo : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isOk READ isOk NOTIFY isOkChanged)
  Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
  // Names of the settings properties whose values are at fault; empty when none is named.
  Q_PROPERTY(QStringList fields READ fields NOTIFY fieldsChanged)

 public:
  explicit ErrorInfo(QObject* parent = nullptr) : QObject(parent) {}
  ErrorInfo(const ErrorInfo& other) : QObject(nullptr), ok_(other.ok_), text_(other.text_), fields_(other.fields_) {}

  bool isOk() const { return ok_; }
  QString errorString() const { return text_; }
  QStringList fields() const { return fields_; }
  // Emits the change signals of the values that changed.
  void set(bool ok, const QString& text, const QStringList& fields = {});

 signals:
  void isOkChanged();
  void errorStringChanged();
  void fieldsChanged();

 private:
  bool ok_ = false;
  QString text_;
  QStringList fields_;
};

}  // namespace CrvDesktop
