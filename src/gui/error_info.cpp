#include "gui/error_info.h"

namespace CrvDesktop {

void ErrorInfo::set(bool ok, const QString& text) {
  const bool okChanged = ok != ok_;
  const bool textChanged = text != text_;
  ok_ = ok;
  text_ = text;
  if (okChanged) emit isOkChanged();
  if (textChanged) emit errorStringChanged();
}

}  // namespace CrvDesktop
