#pragma once
// The translation context of the settings' validation notices.
#include <QObject>
#include <QString>

namespace CrvDesktop::Ui {

class ValidationNoticeTranslator : public QObject {
  Q_OBJECT

 public:
  // "Must be in interval between <lo> and <hi>", translated.
  static QString intervalNotice(int lo, int hi);
};

}  // namespace CrvDesktop::Ui
