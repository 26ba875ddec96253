#pragma once
// The main window area as the dialer views reach it (the name "appWindowArea") until a test hosts
// the real one: it records the windows handed to removeDialerWindow and counts the requests to open
// the audio-log share folder.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

namespace orvqmltest {

class FakeAppWindowArea : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList removedWindows READ removedWindows NOTIFY removedWindowsChanged)
  Q_PROPERTY(int openAudioLogsSharedFolderCalls READ openAudioLogsSharedFolderCalls NOTIFY
                 openAudioLogsSharedFolderCallsChanged)

 public:
  explicit FakeAppWindowArea(QObject* parent = nullptr) : QObject(parent) {}

  QVariantList removedWindows() const;
  int openAudioLogsSharedFolderCalls() const { return openCalls_; }

  Q_INVOKABLE void removeDialerWindow(QObject* window);
  Q_INVOKABLE void openAudioLogsSharedFolder();
  Q_INVOKABLE void clear();

 signals:
  void removedWindowsChanged();
  void openAudioLogsSharedFolderCallsChanged();

 private:
  QList<QPointer<QObject>> removed_;
  int openCalls_ = 0;
};

}  // namespace orvqmltest
