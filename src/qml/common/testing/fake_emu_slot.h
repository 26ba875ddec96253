#pragma once
// A slot object of the emulator's tests: what the screen canvas reads of a channel slot (validity,
// titles, the self intercom abonent and the id). QML sets the id as `slotId` (`id:` names the object).

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace orvqmltest {

class FakeEmuSlot : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString id READ slotId WRITE setSlotId NOTIFY slotIdChanged)
  Q_PROPERTY(QString slotId READ slotId WRITE setSlotId NOTIFY slotIdChanged)
  Q_PROPERTY(bool valid MEMBER valid_ NOTIFY validChanged)
  Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
  Q_PROPERTY(QObject* selfIcomAbonent READ selfIcomAbonent WRITE setSelfIcomAbonent NOTIFY selfIcomAbonentChanged)

 public:
  explicit FakeEmuSlot(QObject* parent = nullptr) : QObject(parent) {}

  QString slotId() const { return slotId_; }
  void setSlotId(const QString& id);
  QObject* selfIcomAbonent() const { return selfIcomAbonent_; }
  void setSelfIcomAbonent(QObject* abonent);

  Q_INVOKABLE QString getTitle() const { return title_; }
  // The title, or the id when the title is empty.
  Q_INVOKABLE QString getTitleOrId() const { return title_.isEmpty() ? slotId_ : title_; }
  Q_INVOKABLE QObject* getSelfIcomAbonentObject() const { return selfIcomAbonent_; }

 signals:
  void slotIdChanged();
  void validChanged();
  void titleChanged();
  void selfIcomAbonentChanged();

 private:
  QString slotId_;
  bool valid_ = true;
  QString title_;
  QPointer<QObject> selfIcomAbonent_;
};

}  // namespace orvqmltest
