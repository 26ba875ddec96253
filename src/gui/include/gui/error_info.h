#pragma once
// A small result object for QML: isOk and errorString.
#include <QObject>
#include <QString>

namespace CrvDesktop {

class ErrorInfo : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isOk READ isOk NOTIFY isOkChanged)
  Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)

 public:
  explicit ErrorInfo(QObject* parent = nullptr) : QObject(parent) {}
  ErrorInfo(const ErrorInfo& other) : QObject(nullptr), ok_(other.ok_), text_(other.text_) {}

  bool isOk() const { return ok_; }
  QString errorString() const { return text_; }
  // Emits the change signals of the values that changed.
  void set(bool ok, const QString& text);

 signals:
  void isOkChanged();
  void errorStringChanged();

 private:
  bool ok_ = false;
  QString text_;
};

}  // namespace CrvDesktop
