/*
 * Stores an object pointer per engine as a dynamic property and reads it back by the same name.
 */
#include "gui/qml_instances.h"

#include <QtCore/QByteArray>
#include <QtQml/QQmlEngine>

namespace CrvDesktop {

namespace {
QByteArray PropertyName(const char* singleton) { return QByteArray("orvalisInstance_") + singleton; }
}  // namespace

void ProvideQmlInstance(QQmlEngine& engine, const char* singleton, QObject* object) {
  // CppOwnership keeps the QML engine from deleting an object that C++ code still owns.
  if (object) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  engine.setProperty(PropertyName(singleton).constData(), QVariant::fromValue(object));
}

QObject* ProvidedQmlInstance(QQmlEngine* engine, const char* singleton) {
  return engine ? engine->property(PropertyName(singleton).constData()).value<QObject*>() : nullptr;
}

}  // namespace CrvDesktop
