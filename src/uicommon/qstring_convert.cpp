/*
 * Converts between QString and std::wstring and cuts the text at its first NUL either way, so
 * "ab\0cd" arrives as "ab".
 */
#include "uicommon/qstring_convert.h"

namespace QtCommon {

std::wstring QStringToWString(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return (nul < 0 ? text : text.left(nul)).toStdWString();
}

QString WStringToQString(const std::wstring& text) {
  const size_t nul = text.find(L'\0');
  return QString::fromStdWString(nul == std::wstring::npos ? text : text.substr(0, nul));
}

}  // namespace QtCommon
