#pragma once
// The main of every Qt Quick Test program: Basic style, the qrc:/qt/qml import path, a fake bridge
// and fake abonent rows as the objects of the desktop module's singletons `QmlBridge` and
// `AbonentsTableModel` in each test file's engine, a recorder instead of the desktop's URL opener,
// and a non-zero exit when any warning escaped the tests (inside a test function CrvTestCase fails
// on it at once).

#include <functional>

class QQmlEngine;

namespace orvqmltest {

// afterFakes runs for each test file's engine after the fakes are set: a program may put real
// objects in their place.
int RunQuickTests(int argc, char** argv, const char* name, const char* sourceDir,
                  std::function<void(QQmlEngine*)> afterFakes = {});

// QML warnings logged outside the test functions so far.
int UnexpectedWarningCount();

}  // namespace orvqmltest
