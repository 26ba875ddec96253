#pragma once
// The objects C++ makes for an engine's QML singletons (the bridge, the grid model): handed to the
// engine before it loads any QML; the singleton's create function takes its object from there. The
// engine never owns them.
#include <QtCore/QObject>

class QQmlEngine;

namespace CrvDesktop {

void ProvideQmlInstance(QQmlEngine& engine, const char* singleton, QObject* object);
// Null when none was provided or it is not a T.
QObject* ProvidedQmlInstance(QQmlEngine* engine, const char* singleton);
template <class T>
T* ProvidedQmlInstance(QQmlEngine* engine, const char* singleton) {
  return qobject_cast<T*>(ProvidedQmlInstance(engine, singleton));
}

}  // namespace CrvDesktop
