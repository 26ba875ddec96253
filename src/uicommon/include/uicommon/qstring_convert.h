#pragma once
// Wide text <-> QString for the UI layer; both stop at the first NUL.
#include <QString>
#include <string>

namespace QtCommon {

std::wstring QStringToWString(const QString& text);
QString WStringToQString(const std::wstring& text);

}  // namespace QtCommon
