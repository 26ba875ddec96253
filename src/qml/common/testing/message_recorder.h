#pragma once
// Records the log lines (console.log and the like) written on its own thread while it exists, for
// tests of QML debug output. The debug lines it records are the tests' to read and go no further;
// every other line still reaches the handler installed before it (so warnings still fail a test).
// One at a time: creating a second while one lives is refused with a warning.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

namespace orvqmltest {

class MessageRecorder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList messages READ messages NOTIFY messagesChanged)

 public:
  explicit MessageRecorder(QObject* parent = nullptr);
  ~MessageRecorder() override;

  QStringList messages() const { return messages_; }
  Q_INVOKABLE void clear();

 signals:
  void messagesChanged();

 private:
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

  QStringList messages_;
  bool installed_ = false;
};

}  // namespace orvqmltest
