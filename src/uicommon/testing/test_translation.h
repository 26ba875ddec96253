#pragma once
// The small Russian test catalogue of the translation tests, installed for a scope.

#include <QtCore/QTranslator>

namespace testing_support {

// Installs the test catalogue for its lifetime (making the test application first when needed).
class ScopedTestCatalogue {
 public:
  ScopedTestCatalogue();
  ~ScopedTestCatalogue();
  ScopedTestCatalogue(const ScopedTestCatalogue&) = delete;
  ScopedTestCatalogue& operator=(const ScopedTestCatalogue&) = delete;

  bool installed() const { return installed_; }

 private:
  QTranslator translator_;
  bool installed_ = false;
};

}  // namespace testing_support
