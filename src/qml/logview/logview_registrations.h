#pragma once
// The log model the view shows, as a QML type the view's property is declared with; made by C++.

#include <QtQml/qqml.h>

#include "uicommon/ui_debug_logger.h"

namespace QtCommonQml {

struct UiDebugLoggerForeign {
  Q_GADGET
  QML_FOREIGN(QtCommon::UiDebugLogger)
  QML_NAMED_ELEMENT(UiDebugLogger)
  QML_UNCREATABLE("The log model is made by C++.")
};

}  // namespace QtCommonQml
