/*
 * Loads the test catalogue and installs it in the application, which has to exist first. The
 * destructor removes the translator only if both steps worked.
 */
#include "uicommon_testing/test_translation.h"

#include <QtCore/QCoreApplication>

#include "uicommon_testing/gui_test_app.h"

namespace testing_support {

ScopedTestCatalogue::ScopedTestCatalogue() {
  EnsureGuiApplication();
  installed_ = translator_.load(QStringLiteral("uicommon_test_ru_RU"), QStringLiteral(UICOMMON_TEST_QM_DIR)) &&
               QCoreApplication::installTranslator(&translator_);
}

ScopedTestCatalogue::~ScopedTestCatalogue() {
  if (installed_) QCoreApplication::removeTranslator(&translator_);
}

}  // namespace testing_support
