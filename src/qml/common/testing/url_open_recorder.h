#pragma once
// Stands in for the desktop's URL opener in QML tests: Qt.openUrlExternally lands here.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace orvqmltest {

class UrlOpenRecorder : public QObject {
  Q_OBJECT
 public:
  static UrlOpenRecorder& instance();
  QStringList opened() const { return opened_; }
  void clear() { opened_.clear(); }

 public slots:
  void openUrl(const QUrl& url) { opened_.append(url.toString()); }

 private:
  QStringList opened_;
};

}  // namespace orvqmltest
