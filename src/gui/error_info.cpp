/*
 * Keeps an ok flag, a text and field names, storing all three before signalling just those that
 * differ.
 */
#include "gui/error_info.h"

namespace CrvDesktop {

void ErrorInfo::set(bool ok, const QString& text, const QStringList& fields) {
  const bool okChanged = ok != ok_;
  const bool textChanged = text != text_;
  const bool fieldsChanged = fields != fields_;
  ok_ = ok;
  text_ = text;
  fields_ = fields;
  if (okChanged) emit isOkChanged();
  if (textChanged) emit errorStringChanged();
  // The local bool hides the signal of the same name, hence this->.
  if (fieldsChanged) emit this->fieldsChanged();
}

}  // namespace CrvDesktop
